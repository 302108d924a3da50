/*
 * Shows media sessions on the D-Bus session bus as an MPRIS player. Create opens one connection,
 * which the service shares with the backends it makes. An active session publishes an object and a
 * bus name; its state and metadata are kept even while inactive and go out as signals when
 * published. Calls from the bus reach the object, which passes them to its backend, and from there
 * they become Dispatch calls on the session. The player's answer comes back separately, as a later
 * state update.
 */
#include "platform/media/MprisMediaSessions.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>

#include "core/logging/Logger.h"
#include "platform/Platform.h"

namespace Tavro::Platform {

namespace {

constexpr const char* PropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* TrackPathBase = "/org/tavro/MediaPlayer2/Track/";

Core::Logger Log() { return Core::LoggerFactory::Default()->CreateLogger("Mpris"); }

// This text only describes the object. A method or property changed here needs the matching change
// in Handle or Properties, with the same D-Bus type.
const char* const IntrospectionXml = R"(  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition"><arg direction="in" name="TrackId" type="o"/><arg direction="in" name="Position" type="x"/></method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
)";

// One connection to the session bus, closed when the last session and the service are gone.
struct Bus {
    QString ConnectionName;
    // QDBusConnection has no default constructor, so this starts as an unconnected placeholder
    // until Create assigns the real connection.
    QDBusConnection Connection{QString()};
    std::string Name;
    std::string Identity;
    std::string DesktopEntry;

    // Connections are closed by name, not when a QDBusConnection copy goes away. The backends and
    // the service hold this struct through shared pointers, so that happens only after the last of
    // them lets go.
    ~Bus() { QDBusConnection::disconnectFromBus(ConnectionName); }
};

class MprisBackend;

// The object at /org/mpris/MediaPlayer2; calls arrive on the thread it was made on (the main one).
class MprisObject final : public QDBusVirtualObject {
public:
    explicit MprisObject(MprisBackend& backend) : m_backend(&backend) {}
    // Cuts the link to the backend, since the object outlives it until its deferred deletion runs.
    void Detach() { m_backend = nullptr; }
    QString introspect(const QString&) const override { return QString::fromLatin1(IntrospectionXml); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    MprisBackend* m_backend;
};

// Keeps its own copies of state and metadata, so that bus queries are answered without asking the
// session. Must be owned by a shared_ptr, because Handle calls shared_from_this.
class MprisBackend final : public MediaSessionBackend, public std::enable_shared_from_this<MprisBackend> {
public:
    MprisBackend(std::shared_ptr<Bus> bus, MediaSessionCompat& session) : m_bus(std::move(bus)), m_session(&session) {}
    // Also covers a backend dropped without OnReleased; after a release there is nothing left to
    // take down.
    ~MprisBackend() override { Unpublish(); }

    void OnActiveChanged(bool active) override {
        if (active) {
            Publish();
        } else {
            Unpublish();
        }
    }

    // Stores the state, then sends Seeked if a bus request asked for a seek, and PropertiesChanged
    // if the status text differs. Going from playing to buffering sends no status change, as both
    // read "Playing".
    void OnPlaybackState(const PlaybackStateCompat& state) override {
        const QString before = Status();
        m_state = state;
        if (m_seekRequested) {
            // Cleared even when nothing is published, so an old request cannot cause a Seeked
            // signal after a later activation.
            m_seekRequested = false;
            if (m_object) {
                QDBusMessage seeked = QDBusMessage::createSignal(QString::fromLatin1(MprisMediaSessions::ObjectPath),
                                                                 QString::fromLatin1(MprisMediaSessions::PlayerInterface),
                                                                 QStringLiteral("Seeked"));
                seeked << static_cast<qlonglong>(PositionMicros());
                m_bus->Connection.send(seeked);
            }
        }
        if (Status() != before) EmitChanged({{QStringLiteral("PlaybackStatus"), Status()}});
    }

    void OnMetadata(const MediaMetadataCompat& metadata) override {
        const auto title = metadata.GetString(MediaMetadataCompat::MetadataKeyTitle);
        // A new title, or the first metadata, starts a new track: the first one gets number 1. An
        // update that only adds a duration or picture keeps the number, so a SetPosition call
        // carrying the current track path still matches.
        if (!m_metadata || m_metadata->GetString(MediaMetadataCompat::MetadataKeyTitle) != title) ++m_track;
        m_metadata = metadata;
        EmitChanged({{QStringLiteral("Metadata"), Metadata()}});
    }

    void OnReleased() override {
        Unpublish();
        // A call still running in Handle can see this null and stop before it dispatches.
        m_session = nullptr;
    }

    // ---- the bus's side ----
    bool Handle(const QDBusMessage& message, const QDBusConnection& connection) {
        auto keep = shared_from_this();  // a transport request may release the session meanwhile
        try {
            const QString interface = message.interface();
            const QString member = message.member();
            const auto args = message.arguments();
            if (interface == QLatin1String(PropertiesInterface)) return HandleProperties(message, connection);
            if (interface == QLatin1String(MprisMediaSessions::RootInterface)) {
                if (member == QLatin1String("Raise") || member == QLatin1String("Quit")) {
                    // Answered without any effect, in line with CanRaise and CanQuit being false.
                    connection.send(message.createReply());
                    return true;
                }
                return false;
            }
            // D-Bus allows a method call to leave out its interface; such a call is taken as one
            // for the player.
            if (!interface.isEmpty() && interface != QLatin1String(MprisMediaSessions::PlayerInterface)) return false;
            // Has to come before the general reply below, since a call gets one answer and this
            // one is an error.
            if (member == QLatin1String("OpenUri")) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                                         QStringLiteral("Opening addresses is not supported")));
                return true;
            }
            // Answered first: the request may take the session away.
            connection.send(message.createReply());
            if (!m_session) return true;
            if (member == QLatin1String("Play")) {
                m_session->DispatchPlay();
            } else if (member == QLatin1String("Pause")) {
                m_session->DispatchPause();
            } else if (member == QLatin1String("PlayPause")) {
                // Toggled by the last state the desktop saw: playing (or buffering) pauses.
                if (Status() == QLatin1String("Playing")) {
                    // DispatchPlayPause would not do here: it sends play while buffering, although
                    // the desktop is shown "Playing".
                    m_session->DispatchPause();
                } else {
                    m_session->DispatchPlay();
                }
            } else if (member == QLatin1String("Stop")) {
                m_session->DispatchStop();
            } else if (member == QLatin1String("Seek") && args.size() == 1) {
                // Only the sign of the offset is used. An offset of 10000000 microseconds makes
                // one fast-forward request, and how far that goes is up to the callback; zero
                // requests nothing.
                const qlonglong offset = args[0].toLongLong();
                // Set before the dispatch, because the callback may report its new state from
                // inside that call, and OnPlaybackState must find the flag by then.
                m_seekRequested = offset != 0;
                if (offset > 0) m_session->DispatchFastForward();
                if (offset < 0) m_session->DispatchRewind();
            } else if (member == QLatin1String("SetPosition") && args.size() == 2) {
                const QString track = qvariant_cast<QDBusObjectPath>(args[0]).path();
                const qlonglong position = args[1].toLongLong();
                // A request for another track, or past the end, is ignored (as the desktop expects).
                if (track != TrackPath() || position < 0) return true;
                // The upper limit applies only when a duration is known; a position exactly at the
                // end is accepted.
                const auto length = LengthMicros();
                if (length && position > *length) return true;
                m_seekRequested = true;
                // The bus counts in microseconds and the session in milliseconds; the division
                // drops the rest, so 1500999 becomes 1500.
                m_session->DispatchSeekTo(position / 1000);
            }
            // Next and Previous: there is no next or previous item.
            return true;
        } catch (...) {
            // Keeps exceptions from escaping into QtDBus. A failing player request was already
            // answered, so the failure goes to the platform instead of the bus caller.
            Platform::ReportFailure(std::current_exception(), FailureSource::Callback);
            return true;
        }
    }

private:
    // Answers Get, GetAll and Set from a freshly built map. An unknown interface gives an empty
    // map, so Get replies with an error while GetAll replies with no entries.
    bool HandleProperties(const QDBusMessage& message, const QDBusConnection& connection) {
        const auto args = message.arguments();
        const QString member = message.member();
        if (member == QLatin1String("Get") && args.size() == 2) {
            const QVariantMap all = Properties(args[0].toString());
            const auto it = all.find(args[1].toString());
            if (it == all.end()) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                         QStringLiteral("No such property")));
            } else {
                // Get must return a D-Bus variant, so the value is wrapped in QDBusVariant; a bare
                // value would go out with its own type.
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*it))));
            }
            return true;
        }
        if (member == QLatin1String("GetAll") && args.size() == 1) {
            connection.send(message.createReply(QVariant(Properties(args[0].toString()))));
            return true;
        }
        if (member == QLatin1String("Set")) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                                     QStringLiteral("The property is read-only")));
            return true;
        }
        return false;
    }

    // Built anew for each request, so Position is the one last reported by the session and does
    // not advance between state updates.
    QVariantMap Properties(const QString& interface) const {
        QVariantMap map;
        if (interface == QLatin1String(MprisMediaSessions::RootInterface)) {
            map[QStringLiteral("CanQuit")] = false;
            map[QStringLiteral("CanRaise")] = false;
            map[QStringLiteral("HasTrackList")] = false;
            map[QStringLiteral("Identity")] = QString::fromStdString(m_bus->Identity);
            map[QStringLiteral("DesktopEntry")] = QString::fromStdString(m_bus->DesktopEntry);
            map[QStringLiteral("SupportedUriSchemes")] = QStringList();
            map[QStringLiteral("SupportedMimeTypes")] = QStringList();
        } else if (interface == QLatin1String(MprisMediaSessions::PlayerInterface)) {
            map[QStringLiteral("PlaybackStatus")] = Status();
            map[QStringLiteral("Rate")] = 1.0;
            map[QStringLiteral("Metadata")] = Metadata();
            map[QStringLiteral("Volume")] = 1.0;
            // On 64-bit Linux std::int64_t is long, which QVariant has no constructor for;
            // qlonglong is sent as the D-Bus type x that the introspection declares.
            map[QStringLiteral("Position")] = static_cast<qlonglong>(PositionMicros());
            // Both limits equal Rate, which leaves one possible speed.
            map[QStringLiteral("MinimumRate")] = 1.0;
            map[QStringLiteral("MaximumRate")] = 1.0;
            map[QStringLiteral("CanGoNext")] = false;
            map[QStringLiteral("CanGoPrevious")] = false;
            map[QStringLiteral("CanPlay")] = true;
            map[QStringLiteral("CanPause")] = true;
            map[QStringLiteral("CanSeek")] = true;
            map[QStringLiteral("CanControl")] = true;
        }
        return map;
    }

    // Maps the session's states to the three MPRIS words. Buffering counts as playing; no state
    // yet, stopped and error all give "Stopped".
    QString Status() const {
        const int state = m_state ? m_state->GetState() : PlaybackStateCompat::StateNone;
        if (state == PlaybackStateCompat::StatePlaying || state == PlaybackStateCompat::StateBuffering) {
            return QStringLiteral("Playing");
        }
        if (state == PlaybackStateCompat::StatePaused) return QStringLiteral("Paused");
        return QStringLiteral("Stopped");
    }

    // Milliseconds to microseconds: 5000 becomes 5000000. Without a state the position is 0.
    std::int64_t PositionMicros() const { return m_state ? m_state->GetPosition() * 1000 : 0; }

    std::optional<std::int64_t> LengthMicros() const {
        // GetLong gives 0 for a missing key, so presence is checked first to tell an unknown
        // length from a stored one.
        if (!m_metadata || !m_metadata->ContainsKey(MediaMetadataCompat::MetadataKeyDuration)) return std::nullopt;
        return m_metadata->GetLong(MediaMetadataCompat::MetadataKeyDuration) * 1000;
    }

    QString TrackPath() const { return QString::fromLatin1(TrackPathBase) + QString::number(m_track); }

    QVariantMap Metadata() const {
        QVariantMap map;
        // Present even before any metadata arrives, when the path ends in 0. The other entries are
        // left out when the session has no value for them.
        map[QStringLiteral("mpris:trackid")] = QVariant::fromValue(QDBusObjectPath(TrackPath()));
        if (!m_metadata) return map;
        if (auto title = m_metadata->GetString(MediaMetadataCompat::MetadataKeyDisplayTitle)) {
            map[QStringLiteral("xesam:title")] = QString::fromStdString(*title);
        }
        if (auto subtitle = m_metadata->GetString(MediaMetadataCompat::MetadataKeyDisplaySubtitle)) {
            // MPRIS defines the artist as a list of strings, so the one subtitle is wrapped in a
            // list.
            map[QStringLiteral("xesam:artist")] = QStringList{QString::fromStdString(*subtitle)};
        }
        if (auto length = LengthMicros()) map[QStringLiteral("mpris:length")] = static_cast<qlonglong>(*length);
        if (auto art = m_metadata->GetString(MediaMetadataCompat::MetadataKeyArtUri)) {
            map[QStringLiteral("mpris:artUrl")] = QString::fromStdString(*art);
        }
        return map;
    }

    // Sends the new values themselves, with an empty list of invalidated names. Nothing is sent
    // while unpublished; the stored values can be read once the object is there.
    void EmitChanged(const QVariantMap& changed) {
        if (!m_object) return;
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(MprisMediaSessions::ObjectPath),
                                                         QString::fromLatin1(PropertiesInterface),
                                                         QStringLiteral("PropertiesChanged"));
        signal << QString::fromLatin1(MprisMediaSessions::PlayerInterface) << changed << QStringList();
        m_bus->Connection.send(signal);
    }

    // Puts the object on the bus before asking for the name, so that a client that notices the
    // name finds the object in place. Sessions of one service share a connection and thus the
    // object path, so only one can be shown at a time; a refused session stays unpublished and
    // tries again at its next activation.
    void Publish() {
        if (m_object) return;
        auto object = new MprisObject(*this);
        if (!m_bus->Connection.registerVirtualObject(QString::fromLatin1(MprisMediaSessions::ObjectPath), object)) {
            Log().Warning("The media player could not be shown on the session bus (its path is taken)");
            // The connection did not take the object, so it has to be deleted here.
            delete object;
            return;
        }
        m_object = object;
        const QString wanted = QStringLiteral("org.mpris.MediaPlayer2.") + QString::fromStdString(m_bus->Name);
        if (m_bus->Connection.registerService(wanted)) {
            m_serviceName = wanted;
        } else {
            // Used when another program holds the plain name: "demo" in process 1234 becomes
            // org.mpris.MediaPlayer2.demo.instance1234.
            const QString instance = wanted + QStringLiteral(".instance") + QString::number(::getpid());
            if (m_bus->Connection.registerService(instance)) {
                m_serviceName = instance;
            } else {
                // The object stays registered, and m_serviceName stays empty so that Unpublish
                // gives back no name.
                Log().Warning("The media player's bus name could not be taken");
            }
        }
    }

    // Reverses Publish: the name goes first, then the object. Clearing m_object at the end makes
    // repeated calls harmless, such as the destructor's after OnReleased.
    void Unpublish() {
        if (!m_object) return;
        if (!m_serviceName.isEmpty()) m_bus->Connection.unregisterService(m_serviceName);
        m_serviceName.clear();
        m_bus->Connection.unregisterObject(QString::fromLatin1(MprisMediaSessions::ObjectPath));
        // Deletion waits for the event loop, and the backend may be gone by then, so the pointer
        // back to it must be cut now.
        m_object->Detach();
        m_object->deleteLater();  // it may be inside its own call right now
        m_object.clear();
    }

    std::shared_ptr<Bus> m_bus;
    MediaSessionCompat* m_session;
    // Also serves as the published flag: null means that nothing is on the bus.
    QPointer<MprisObject> m_object;
    QString m_serviceName;
    std::optional<PlaybackStateCompat> m_state;
    std::optional<MediaMetadataCompat> m_metadata;
    int m_track = 0;
    // Set by a seek request from the bus and used up by the next OnPlaybackState.
    bool m_seekRequested = false;
};

bool MprisObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    // Covers calls that arrive between Detach and the deferred deletion.
    if (!m_backend) return false;
    return m_backend->Handle(message, connection);
}

class MprisService final : public MediaSessionService {
public:
    explicit MprisService(std::shared_ptr<Bus> bus) : m_bus(std::move(bus)) {}
    std::shared_ptr<MediaSessionBackend> Open(MediaSessionCompat& session) override {
        // Without a bus the session gets no backend and simply keeps its state to itself.
        if (!m_bus) return nullptr;
        return std::make_shared<MprisBackend>(m_bus, session);
    }

private:
    std::shared_ptr<Bus> m_bus;
};

}  // namespace

std::shared_ptr<MediaSessionService> MprisMediaSessions::Create(std::string name, std::string identity,
                                                                std::string desktopEntry) {
    // QtDBus looks connections up by name, and reusing a name would hand back the existing
    // connection, so each call gets its own number.
    static std::atomic<int> connections{0};
    std::shared_ptr<Bus> bus;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // An unset and an empty variable both mean no session bus.
    if (address && *address) {
        auto made = std::make_shared<Bus>();
        made->ConnectionName = QStringLiteral("tavro-mpris-") + QString::number(++connections);
        made->Connection = QDBusConnection::connectToBus(QString::fromUtf8(address), made->ConnectionName);
        made->Name = std::move(name);
        made->Identity = std::move(identity);
        made->DesktopEntry = std::move(desktopEntry);
        // If the connection failed, made keeps the struct and destroys it at the end of this
        // block, which also removes the named connection.
        if (made->Connection.isConnected()) bus = std::move(made);
    }
    if (!bus) Log().Information("No session bus: the media player is not shown to the desktop (MPRIS off)");
    // A service is returned even without a bus, so callers need no special case.
    return std::make_shared<MprisService>(std::move(bus));
}

}  // namespace Tavro::Platform
