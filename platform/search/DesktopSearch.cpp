/*
 * Answers desktop searches over D-Bus in two dialects, GNOME Shell's search provider and
 * KRunner's, from one search function and one activate function. Start opens its own connection to
 * the session bus and registers two SearchObjects, which pass their calls to one shared SearchBus
 * along with the dialect. Searches run on a pool thread, which stores the results and sends the
 * delayed reply; later requests for result details are answered from that store by id. Activations
 * are acknowledged first and then posted to the main looper.
 */
#include "platform/search/DesktopSearch.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>

#include "core/async/ThreadPool.h"
#include "core/logging/Logger.h"
#include "platform/Platform.h"
#include "platform/os/Looper.h"

namespace Tavro::Platform {

namespace {

Core::Logger Log() { return Core::LoggerFactory::Default()->CreateLogger("DesktopSearch"); }

// One KRunner match: id, text, icon name, type, relevance, properties.
struct RunnerMatch {
    QString Id;
    QString Text;
    QString Icon;
    int Type = 0;
    double Relevance = 0;
    QVariantMap Properties;
};

// One KRunner action: id, text, icon name.
struct RunnerAction {
    QString Id;
    QString Text;
    QString Icon;
};

}  // namespace

}  // namespace Tavro::Platform

// The macro has to stand at global scope, so the namespaces are closed here and opened again
// below. It must come before the types are registered or put into a QVariant.
Q_DECLARE_METATYPE(Tavro::Platform::RunnerMatch)
Q_DECLARE_METATYPE(Tavro::Platform::RunnerAction)

namespace Tavro::Platform {

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const RunnerMatch& match) {
    argument.beginStructure();
    // The order of the fields is the wire format, (sssida{sv}). It has to agree with the reading
    // operator below and with the Match signature in KRunnerXml.
    argument << match.Id << match.Text << match.Icon << match.Type << match.Relevance << match.Properties;
    argument.endStructure();
    return argument;
}
// Nothing here reads a match from the bus, but qDBusRegisterMetaType needs both directions.
const QDBusArgument& operator>>(const QDBusArgument& argument, RunnerMatch& match) {
    argument.beginStructure();
    argument >> match.Id >> match.Text >> match.Icon >> match.Type >> match.Relevance >> match.Properties;
    argument.endStructure();
    return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const RunnerAction& action) {
    argument.beginStructure();
    // Three strings, the (sss) of the Actions reply.
    argument << action.Id << action.Text << action.Icon;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, RunnerAction& action) {
    argument.beginStructure();
    argument >> action.Id >> action.Text >> action.Icon;
    argument.endStructure();
    return argument;
}

// Qt can only marshal custom types it has been told of, so Start calls this before anything can be
// answered. The list types are registered as well because the replies carry lists; call_once lets
// several providers start without repeating it.
void RegisterTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<RunnerMatch>();
        qDBusRegisterMetaType<QList<RunnerMatch>>();
        qDBusRegisterMetaType<RunnerAction>();
        qDBusRegisterMetaType<QList<RunnerAction>>();
        qDBusRegisterMetaType<QList<QVariantMap>>();
    });
}

QString Joined(const QStringList& terms) { return terms.join(QLatin1Char(' ')); }

// This text only describes the interface to callers that introspect it. Calls are dispatched by
// the member names and argument counts in HandleGnome, so a change to one needs the same change in
// the other.
const char* const GnomeXml = R"XML(  <interface name="org.gnome.Shell.SearchProvider2">
    <method name="GetInitialResultSet"><arg type="as" name="terms" direction="in"/><arg type="as" name="results" direction="out"/></method>
    <method name="GetSubsearchResultSet"><arg type="as" name="previous_results" direction="in"/><arg type="as" name="terms" direction="in"/><arg type="as" name="results" direction="out"/></method>
    <method name="GetResultMetas"><arg type="as" name="identifiers" direction="in"/><arg type="aa{sv}" name="metas" direction="out"/></method>
    <method name="ActivateResult"><arg type="s" name="identifier" direction="in"/><arg type="as" name="terms" direction="in"/><arg type="u" name="timestamp" direction="in"/></method>
    <method name="LaunchSearch"><arg type="as" name="terms" direction="in"/><arg type="u" name="timestamp" direction="in"/></method>
  </interface>
)XML";

// The counterpart for HandleKRunner; the signatures here must also match the streaming operators
// of RunnerMatch and RunnerAction.
const char* const KRunnerXml = R"XML(  <interface name="org.kde.krunner1">
    <method name="Actions"><arg name="matches" type="a(sss)" direction="out"/></method>
    <method name="Match"><arg name="query" type="s" direction="in"/><arg name="matches" type="a(sssida{sv})" direction="out"/></method>
    <method name="Run"><arg name="matchId" type="s" direction="in"/><arg name="actionId" type="s" direction="in"/></method>
  </interface>
)XML";

// Declared ahead because the two classes refer to each other: SearchObject::handleMessage is
// defined after SearchBus, where the full type is known.
class SearchBus;

// The object behind one bus path, with the flag that says which dialect is spoken there. It holds
// its owner weakly because the SearchBus owns it; a strong pointer would keep both alive for ever.
class SearchObject final : public QDBusVirtualObject {
public:
    SearchObject(std::weak_ptr<SearchBus> owner, bool gnome) : m_owner(std::move(owner)), m_gnome(gnome) {}
    QString introspect(const QString&) const override { return QString::fromLatin1(m_gnome ? GnomeXml : KRunnerXml); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    std::weak_ptr<SearchBus> m_owner;
    bool m_gnome;
};

// Has to be owned by a shared_ptr, as Register and SearchLater both hand out weak_from_this().
class SearchBus final : public DesktopSearch, public std::enable_shared_from_this<SearchBus> {
public:
    SearchBus(SearchFunction search, ActivateFunction activate, QString connectionName, QDBusConnection bus)
        : m_search(std::move(search)),
          m_activate(std::move(activate)),
          m_connectionName(std::move(connectionName)),
          m_bus(std::move(bus)) {}

    ~SearchBus() override {
        // The name is empty when Register never obtained it, and then there is none to give back.
        if (!m_serviceName.isEmpty()) m_bus.unregisterService(m_serviceName);
        // The connection holds plain pointers to the two search objects, so both paths are taken
        // off it here, before the members that own the objects are destroyed.
        m_bus.unregisterObject(QString::fromLatin1(GnomePath));
        m_bus.unregisterObject(QString::fromLatin1(KRunnerPath));
        QDBusConnection::disconnectFromBus(m_connectionName);
    }

    // Separate from the constructor because weak_from_this() is still empty there. When this
    // returns false, the destructor undoes whatever was already registered.
    bool Register(const QString& busName) {
        m_gnome = std::make_unique<SearchObject>(weak_from_this(), true);
        m_krunner = std::make_unique<SearchObject>(weak_from_this(), false);
        if (!m_bus.registerVirtualObject(QString::fromLatin1(GnomePath), m_gnome.get()) ||
            !m_bus.registerVirtualObject(QString::fromLatin1(KRunnerPath), m_krunner.get())) {
            return false;
        }
        // The name is claimed last, so that a caller who sees it on the bus finds both paths
        // already in place.
        if (!m_bus.registerService(busName)) return false;
        m_serviceName = busName;
        return true;
    }

    // Returns true when the message has been dealt with and false to leave it to Qt. An exception
    // is reported and turned into an error reply, so that it does not escape into Qt's dispatch
    // and the caller is not left waiting for a timeout.
    bool Handle(const QDBusMessage& message, const QDBusConnection& connection, bool gnome) {
        try {
            return gnome ? HandleGnome(message, connection) : HandleKRunner(message, connection);
        } catch (...) {
            Platform::ReportFailure(std::current_exception(), FailureSource::Callback);
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                     QStringLiteral("The search failed")));
            return true;
        }
    }

private:
    bool HandleGnome(const QDBusMessage& message, const QDBusConnection& connection) {
        const auto args = message.arguments();
        const QString member = message.member();
        // The count is checked before args[0] is touched, here and in the branches below.
        if (member == QLatin1String("GetInitialResultSet") && args.size() == 1) {
            SearchLater(message, connection, Joined(args[0].toStringList()), false);
            return true;
        }
        if (member == QLatin1String("GetSubsearchResultSet") && args.size() == 2) {
            // The previous results in args[0] are not used; the full list of terms is searched
            // afresh.
            SearchLater(message, connection, Joined(args[1].toStringList()), false);
            return true;
        }
        if (member == QLatin1String("GetResultMetas") && args.size() == 1) {
            QList<QVariantMap> metas;
            for (const QString& id : args[0].toStringList()) {
                const auto result = Remembered(id.toStdString());
                // An id that is no longer remembered is left out, so the reply may hold fewer
                // entries than were asked for.
                if (!result) continue;
                QVariantMap meta;
                meta[QStringLiteral("id")] = id;
                meta[QStringLiteral("name")] = QString::fromStdString(result->Name);
                meta[QStringLiteral("description")] = QString::fromStdString(result->Description);
                if (result->IconFile) meta[QStringLiteral("gicon")] = QString::fromStdString(*result->IconFile);
                metas.push_back(meta);
            }
            QDBusMessage reply = message.createReply();
            // Sent as QList<QVariantMap>, which gives the signature aa{sv} even when the list is
            // empty.
            reply << QVariant::fromValue(metas);
            connection.send(reply);
            return true;
        }
        if (member == QLatin1String("ActivateResult") && args.size() >= 1) {
            // The acknowledgement goes out first, so the desktop does not wait for the activation
            // or see its outcome.
            connection.send(message.createReply());
            Activate(args[0].toString().toStdString());
            return true;
        }
        if (member == QLatin1String("LaunchSearch")) {
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

    bool HandleKRunner(const QDBusMessage& message, const QDBusConnection& connection) {
        const auto args = message.arguments();
        const QString member = message.member();
        if (member == QLatin1String("Match") && args.size() == 1) {
            // KRunner sends the query as one string, so there are no terms to join.
            SearchLater(message, connection, args[0].toString(), true);
            return true;
        }
        if (member == QLatin1String("Actions")) {
            QDBusMessage reply = message.createReply();
            // The empty list still has to be of the registered type, or the reply would lack its
            // a(sss) signature.
            reply << QVariant::fromValue(QList<RunnerAction>());
            connection.send(reply);
            return true;
        }
        if (member == QLatin1String("Run") && args.size() >= 1) {
            connection.send(message.createReply());
            // The action id in the second argument is not read, as Actions offers none.
            Activate(args[0].toString().toStdString());
            return true;
        }
        return false;
    }

    // The reply is sent from a pool thread once the search is done; the main loop goes on.
    void SearchLater(const QDBusMessage& message, const QDBusConnection& connection, const QString& text, bool runner) {
        // Tells Qt that the answer will come later; this has to be set before the handler returns.
        message.setDelayedReply(true);
        // Weak, so that a running search does not keep the provider and its bus name alive. The
        // job works on copies of the request, the connection and the search function, and so needs
        // nothing of this object that may be gone by then.
        std::weak_ptr<SearchBus> weak = weak_from_this();
        QDBusMessage request = message;
        QDBusConnection bus = connection;
        const std::string query = text.toStdString();
        auto search = m_search;
        Core::ThreadPool::Post([weak, request, bus, query, search, runner]() mutable {
            std::vector<DesktopSearchResult> results;
            try {
                // Runs on the pool thread, so the search function must not rely on being on the
                // main thread.
                results = search(query);
            } catch (...) {
                Platform::ReportFailure(std::current_exception(), FailureSource::UnobservedTask);
                bus.send(request.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                  QStringLiteral("The search failed")));
                // The error reply has already answered the request; nothing is remembered from a
                // failed search.
                return;
            }
            // Stored before the reply is sent, because the desktop may ask for the details as soon
            // as it has the ids. If the provider has ended, only this step is skipped.
            if (auto self = weak.lock()) self->Remember(results);
            QDBusMessage reply = request.createReply();
            if (runner) {
                QList<RunnerMatch> matches;
                // Keeps the search's own order in KRunner's ranking: the results get 1.0, 0.95,
                // 0.90 and so on, down to 0.1 at about the nineteenth, where the value stays for
                // the rest.
                double relevance = 1.0;
                for (const auto& result : results) {
                    RunnerMatch match;
                    match.Id = QString::fromStdString(result.Id);
                    match.Text = QString::fromStdString(result.Name);
                    // Without an icon file, the themed icon name for a generic video is used.
                    match.Icon = QString::fromStdString(result.IconFile.value_or("video-x-generic"));
                    match.Type = 100;  // an exact match
                    match.Relevance = relevance;
                    match.Properties[QStringLiteral("subtext")] = QString::fromStdString(result.Description);
                    matches.push_back(match);
                    relevance = std::max(0.1, relevance - 0.05);
                }
                reply << QVariant::fromValue(matches);
            } else {
                // GNOME Shell gets the ids alone and fetches names and icons with GetResultMetas.
                QStringList ids;
                for (const auto& result : results) ids << QString::fromStdString(result.Id);
                reply << ids;
            }
            bus.send(reply);
        });
    }

    void Activate(const std::string& id) {
        auto activate = m_activate;
        // An empty activate function is allowed; activations are then acknowledged and ignored.
        if (!activate) return;
        // Holds copies rather than this, so a posted activation still works after the provider has
        // gone. It catches its own exceptions, so they go to ReportFailure and not to the looper's
        // handler.
        auto run = [activate, id] {
            try {
                activate(id);
            } catch (...) {
                Platform::ReportFailure(std::current_exception(), FailureSource::Callback);
            }
        };
        if (auto looper = Looper::Main()) {
            looper->Post(run);
        } else {
            run();
        }
    }

    void Remember(const std::vector<DesktopSearchResult>& results) {
        // Pool threads write here while bus calls read through Remembered, so both take the lock.
        std::lock_guard lock(m_mutex);
        // A newer result replaces an older one with the same id.
        for (const auto& result : results) m_results[result.Id] = result;
        // A bounded memory of what the desktop may ask metas for.
        while (m_results.size() > 500) m_results.erase(m_results.begin());
    }

    std::optional<DesktopSearchResult> Remembered(const std::string& id) const {
        std::lock_guard lock(m_mutex);
        auto it = m_results.find(id);
        if (it == m_results.end()) return std::nullopt;
        // Returns a copy, which stays valid after the lock is released even if the entry is then
        // replaced or erased.
        return it->second;
    }

    SearchFunction m_search;
    ActivateFunction m_activate;
    QString m_connectionName;
    QDBusConnection m_bus;
    // Set only once the name is ours; the destructor relies on that.
    QString m_serviceName;
    std::unique_ptr<SearchObject> m_gnome;
    std::unique_ptr<SearchObject> m_krunner;
    mutable std::mutex m_mutex;
    std::map<std::string, DesktopSearchResult> m_results;
};

bool SearchObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    // The strong reference lasts for the whole call, so the provider cannot be destroyed while it
    // handles the message. Once the provider has gone, the message is left to Qt.
    auto owner = m_owner.lock();
    if (!owner) return false;
    return owner->Handle(message, connection, m_gnome);
}

}  // namespace

// Returns null when the search cannot be offered, which callers must expect. The caller has to
// keep the returned pointer, as dropping the last reference takes the provider off the bus.
std::shared_ptr<DesktopSearch> DesktopSearch::Start(SearchFunction search, ActivateFunction activate, std::string busName) {
    // Numbers the connections, "tavro-search-1", "tavro-search-2" and so on. Qt hands back the
    // existing connection when a name is reused, and then one provider's destructor would close
    // the other's.
    static std::atomic<int> connections{0};
    RegisterTypes();
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) {
        Log().Information("No session bus: the desktop search is not answered");
        return nullptr;
    }
    const QString name = QStringLiteral("tavro-search-") + QString::number(++connections);
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), name);
    if (!bus.isConnected()) {
        // Qt keeps a named connection on its list even when connecting failed, so it is removed
        // here.
        QDBusConnection::disconnectFromBus(name);
        Log().Information("The session bus is not reachable: the desktop search is not answered");
        return nullptr;
    }
    // From here on the provider answers for the connection: if Register fails, returning drops the
    // only reference and the destructor disconnects.
    auto provider = std::make_shared<SearchBus>(std::move(search), std::move(activate), name, bus);
    if (!provider->Register(QString::fromStdString(busName))) {
        Log().Warning("The desktop search name {Name} is taken; the search is not answered", busName);
        return nullptr;
    }
    return provider;
}

}  // namespace Tavro::Platform
