/*
 * Runs MediaSessionController against the MPRIS session service on a private D-Bus and looks at it
 * as a desktop client would. Controller updates travel out as properties and signals, read through
 * a second connection; method calls from that connection travel back through the session to the
 * fake engine. Times are milliseconds on the controller side and microseconds on the bus. The
 * service must be installed before a controller is made, and events must be pumped while waiting
 * for replies or signals. The last test covers running with no session bus address at all.
 */
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <unistd.h>

#include <memory>
#include <optional>

#include "app/tvhome/MediaSessionController.h"
#include "core/playback/PlaybackEngineState.h"
#include "core/testing/FakePlaybackEngine.h"
#include "platform/Platform.h"
#include "platform/app/Context.h"
#include "platform/media/MprisMediaSessions.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/testing/PrivateSessionBus.h"

namespace Tavro::App::Tests {
namespace {

using namespace std::chrono_literals;
using Core::PlaybackEngineState;
using Platform::Testing::PumpEventsUntil;

// The last part has to match the name given to MprisMediaSessions::Create in SetUp, or calls from
// the client go to a name nobody owns.
constexpr const char* BusName = "org.mpris.MediaPlayer2.tavrotest";
constexpr const char* Path = "/org/mpris/MediaPlayer2";
constexpr const char* Player = "org.mpris.MediaPlayer2.Player";

// Records the player's signals as the desktop sees them.
class SignalLog : public QObject {
    Q_OBJECT
public:
    int PropertiesChanged = 0;
    // Replaced by each signal, not merged, so it holds only the keys of the latest one.
    QVariantMap LastChanged;
    // Positions in microseconds, in order of arrival.
    std::vector<qlonglong> Seeked;

public Q_SLOTS:
    void OnPropertiesChanged(const QString&, const QVariantMap& changed, const QStringList&) {
        ++PropertiesChanged;
        LastChanged = changed;
    }
    void OnSeeked(qlonglong position) { Seeked.push_back(position); }
};

// Members are destroyed in reverse order, so the bus, declared first, outlives the connection and
// everything that talks over it.
class MprisTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs an application object to deliver D-Bus replies and signals through the event
        // loop.
        Platform::Testing::PlatformHarness::EnsureQtApplication();
        // Skipping returns from SetUp at once and leaves harness null, which is why TearDown
        // checks it.
        if (bus.Address.empty()) GTEST_SKIP() << "dbus-daemon is not available";
        harness = std::make_unique<Platform::Testing::PlatformHarness>();
        // Installed before any controller exists, so sessions created later are published on the
        // bus.
        harness->GetPlatform().SetMediaSessionService(Platform::MprisMediaSessions::Create("tavrotest", "Tavro", "tavro"));
        // A connection of its own under a separate name, so the calls really cross the bus as
        // those of another client would.
        client = QDBusConnection::connectToBus(QString::fromStdString(bus.Address), QStringLiteral("mpris-test-client"));
        ASSERT_TRUE(client.isConnected());
    }
    void TearDown() override {
        // The controller goes first, while the service that supplied its session is still
        // installed.
        controller.reset();
        if (harness) harness->GetPlatform().SetMediaSessionService(nullptr);
        QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test-client"));
    }

    QDBusMessage Call(const QString& interface, const QString& member, const QVariantList& args = {},
                      const QString& service = QString::fromLatin1(BusName)) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(Path), interface, member);
        call.setArguments(args);
        // The player that answers lives in this same process, so a blocking call could hold up its
        // own reply. The call is sent asynchronously and events are pumped until it finishes;
        // after 3000 ms without an answer it finishes with an error.
        QDBusPendingCall pending = client.asyncCall(call, 3000);
        EXPECT_TRUE(PumpEventsUntil([&] { return pending.isFinished(); }));
        return pending.reply();
    }
    // Unwraps the variant that Get returns. An error reply gives an invalid QVariant, which Make
    // uses as its sign that the player is not there yet.
    QVariant Property(const QString& name) {
        const auto reply = Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                {QString::fromLatin1(Player), name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant();
    }
    QVariantMap Metadata() {
        const auto reply = Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                {QString::fromLatin1(Player), QStringLiteral("Metadata")});
        QVariantMap map;
        if (reply.arguments().isEmpty()) return map;
        // A dictionary inside a variant arrives still marshalled as a QDBusArgument, so it has to
        // be streamed into the map instead of converted directly.
        const QDBusArgument argument = qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant().value<QDBusArgument>();
        argument >> map;
        return map;
    }
    void Make() {
        controller = std::make_unique<MediaSessionController>(&context, engine);
        // Waits until the player answers under its well-known name, so tests can call it straight
        // away.
        ASSERT_TRUE(PumpEventsUntil([&] { return Property(QStringLiteral("PlaybackStatus")).isValid(); }));
    }

    Platform::Testing::PrivateSessionBus bus;
    std::unique_ptr<Platform::Testing::PlatformHarness> harness;
    // QDBusConnection has no default constructor, so this is an unconnected placeholder until
    // SetUp assigns the real one.
    QDBusConnection client{QString()};
    Platform::Context context;
    std::shared_ptr<Core::Testing::FakePlaybackEngine> engine = std::make_shared<Core::Testing::FakePlaybackEngine>();
    std::unique_ptr<MediaSessionController> controller;
};

TEST_F(MprisTest, StatesMapToPlaybackStatus) {
    Make();
    struct Case {
        PlaybackEngineState state;
        const char* status;
    };
    // MPRIS knows only three statuses. Opening and Buffering count as Playing, while Ended and
    // Error count as Stopped.
    const std::vector<Case> cases = {
        {PlaybackEngineState::Playing, "Playing"},   {PlaybackEngineState::Buffering, "Playing"},
        {PlaybackEngineState::Opening, "Playing"},   {PlaybackEngineState::Paused, "Paused"},
        {PlaybackEngineState::Ended, "Stopped"},     {PlaybackEngineState::Error, "Stopped"},
    };
    for (const auto& c : cases) {
        controller->UpdatePlaybackState(c.state, 2500ms);
        EXPECT_EQ(Property(QStringLiteral("PlaybackStatus")).toString().toStdString(), c.status)
            << static_cast<int>(c.state);
    }
    // The last row pushed 2500 ms, which reads back as 2500 * 1000 = 2500000 microseconds.
    EXPECT_EQ(Property(QStringLiteral("Position")).toLongLong(), 2500000);
    EXPECT_FALSE(Property(QStringLiteral("CanGoNext")).toBool());
    EXPECT_FALSE(Property(QStringLiteral("CanGoPrevious")).toBool());
    EXPECT_TRUE(Property(QStringLiteral("CanSeek")).toBool());
}

TEST_F(MprisTest, MetadataCarriesTitleSubtitleLengthAndArtworkAndChangesAreSignalled) {
    Make();
    SignalLog log;
    // Subscribed before the update, since a signal sent earlier would be missed. The text in SLOT
    // must match the slot's parameter types, because Qt looks it up by name at run time.
    ASSERT_TRUE(client.connect(QString::fromLatin1(BusName), QString::fromLatin1(Path),
                               QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), &log,
                               SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList))));
    controller->UpdateMetadata(std::string("Big Film"), std::string("Season 2"), 5400123ms,
                               std::string("file:///tmp/poster.jpg"));
    ASSERT_TRUE(PumpEventsUntil([&] { return log.PropertiesChanged >= 1; }));
    const auto map = Metadata();
    EXPECT_EQ(map.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Big Film"));
    // The subtitle travels as the artist, which MPRIS defines as a list of strings, so it arrives
    // as a list of one.
    EXPECT_EQ(map.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QStringLiteral("Season 2")});
    // 5400123 ms times 1000.
    EXPECT_EQ(map.value(QStringLiteral("mpris:length")).toLongLong(), 5400123000LL);
    EXPECT_EQ(map.value(QStringLiteral("mpris:artUrl")).toString(), QStringLiteral("file:///tmp/poster.jpg"));
    EXPECT_TRUE(map.contains(QStringLiteral("mpris:trackid")));

    controller->UpdatePlaybackState(PlaybackEngineState::Paused, 1s);
    // Waits for the key and not for a count, as the latest signal may still be one about metadata.
    ASSERT_TRUE(PumpEventsUntil([&] { return log.LastChanged.contains(QStringLiteral("PlaybackStatus")); }));
    EXPECT_EQ(log.LastChanged.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
}

TEST_F(MprisTest, TransportCallsReachTheEngine) {
    Make();
    // Metadata and engine both give 60 s, so the 61 s position requested below lies past the end
    // by either.
    controller->UpdateMetadata(std::string("Film"), std::nullopt, 60s, std::nullopt);
    engine->SetDuration(60s);
    SignalLog log;
    ASSERT_TRUE(client.connect(QString::fromLatin1(BusName), QString::fromLatin1(Path), QString::fromLatin1(Player),
                               QStringLiteral("Seeked"), &log, SLOT(OnSeeked(qlonglong))));

    // PlayPause picks its action from the state last pushed: Playing leads to Pause, Paused leads
    // to Play. The state is therefore pushed again before the second call.
    controller->UpdatePlaybackState(PlaybackEngineState::Playing, 20s);
    Call(QString::fromLatin1(Player), QStringLiteral("PlayPause"));
    controller->UpdatePlaybackState(PlaybackEngineState::Paused, 20s);
    Call(QString::fromLatin1(Player), QStringLiteral("PlayPause"));
    EXPECT_EQ(engine->Calls(), (std::vector<std::string>{"Pause", "Play"}));

    // Puts the engine at 20 s. This call is recorded too, so the count is taken after it and the
    // comparison below starts there.
    engine->SeekTo(20s);
    const auto before = engine->Calls().size();
    // Only the direction of the offset matters here. +5 s causes one 10 s step from 20000 to
    // 30000, and -5 s causes one step back from there to 20000.
    Call(QString::fromLatin1(Player), QStringLiteral("Seek"), {QVariant::fromValue(qlonglong(5000000))});
    Call(QString::fromLatin1(Player), QStringLiteral("Seek"), {QVariant::fromValue(qlonglong(-5000000))});
    // SetPosition names the track it is meant for, so the current id is read from the metadata
    // first.
    const QString track = Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
    Call(QString::fromLatin1(Player), QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath(track)), QVariant::fromValue(qlonglong(42000000))});
    // Another track's position, and one past the end, are ignored.
    Call(QString::fromLatin1(Player), QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/other/track"))), QVariant::fromValue(qlonglong(1000000))});
    Call(QString::fromLatin1(Player), QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath(track)), QVariant::fromValue(qlonglong(61000000))});
    Call(QString::fromLatin1(Player), QStringLiteral("Stop"));
    // Adds no engine call, in line with CanGoNext being false.
    Call(QString::fromLatin1(Player), QStringLiteral("Next"));
    const auto calls = engine->Calls();
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(before), calls.end()),
              (std::vector<std::string>{"SeekTo:30000", "SeekTo:20000", "SeekTo:42000", "Stop"}));

    // The last pushed position was 20 s, so 42 s is a jump and is announced through Seeked, in
    // microseconds.
    controller->UpdatePlaybackState(PlaybackEngineState::Playing, 42s);
    ASSERT_TRUE(PumpEventsUntil([&] { return !log.Seeked.empty(); }));
    EXPECT_EQ(log.Seeked.back(), 42000000);
}

TEST_F(MprisTest, TheNameIsHeldWhileActiveAndATakenNameGetsAnInstanceName) {
    // Takes the plain name before the controller exists, which forces the session onto its
    // fallback name.
    auto other = QDBusConnection::connectToBus(QString::fromStdString(bus.Address), QStringLiteral("mpris-test-holder"));
    ASSERT_TRUE(other.registerService(QString::fromLatin1(BusName)));
    // Make is not used here because it polls the plain name, which now belongs to the other
    // connection.
    controller = std::make_unique<MediaSessionController>(&context, engine);
    // The fallback is the plain name followed by .instance and the process id, so it differs
    // between running processes.
    const QString instance = QString::fromLatin1(BusName) + QStringLiteral(".instance") + QString::number(::getpid());
    auto status = [&] {
        const auto reply = Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                {QString::fromLatin1(Player), QStringLiteral("PlaybackStatus")}, instance);
        return reply.type() == QDBusMessage::ReplyMessage;
    };
    EXPECT_TRUE(PumpEventsUntil(status));
    controller->Release();
    // Once released, the instance name no longer answers, so the call ends in an error reply and
    // not a property value.
    EXPECT_FALSE(status());
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test-holder"));
}

TEST(MprisOffTest, WithoutASessionBusSessionsOnlyKeepTheirState) {
    Platform::Testing::PlatformHarness harness;
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied into a string because the pointer from getenv may not survive unsetenv. The optional
    // keeps an unset variable apart from an empty one.
    const std::optional<std::string> keep = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    harness.GetPlatform().SetMediaSessionService(Platform::MprisMediaSessions::Create("tavrotest", "Tavro", "tavro"));
    // The variable is missing only while the service is created, and is put back at once so later
    // tests see the environment they expect.
    if (keep) ::setenv("DBUS_SESSION_BUS_ADDRESS", keep->c_str(), 1);
    Platform::Context context;
    auto engine = std::make_shared<Core::Testing::FakePlaybackEngine>();
    MediaSessionController controller(&context, engine);
    controller.UpdatePlaybackState(PlaybackEngineState::Playing, 1s);
    // Without a bus the session still has its callback, so a local request reaches the engine as
    // usual.
    controller.Session()->DispatchPause();
    EXPECT_EQ(engine->Calls(), std::vector<std::string>{"Pause"});
    harness.GetPlatform().SetMediaSessionService(nullptr);
}

}  // namespace
}  // namespace Tavro::App::Tests

#include "MprisTests.moc"
