/*
 * Tests broadcast delivery and pending intents by recording what receivers hear. A test registers
 * receivers or names a declared one, sends through a context, the harness or a pending intent,
 * lets the main loop run, and then reads the shared log. Delivery is posted, so after a direct
 * send RunUntilIdle must come before the log is read; after harness.SendBroadcast the tests read
 * it at once. The log and the instance counter are static and outlive a test, so SetUp resets
 * them. Filter matching is tested on its own, without the fixture.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/Errors.h"
#include "platform/app/Application.h"
#include "platform/app/BroadcastManager.h"
#include "platform/app/BroadcastReceiver.h"
#include "platform/app/PendingIntent.h"
#include "platform/os/Build.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/tests/TestActivities.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

constexpr const char* ActionPing = "app.tavro.tv.action.PING";
constexpr const char* ActionOther = "app.tavro.tv.action.OTHER";

// One delivery as the receiver saw it. The strings are copies and stay valid after the intent is
// gone; From is kept just to compare which context was passed.
struct Heard {
    std::string Receiver;
    std::optional<std::string> Action;
    std::optional<std::string> Text;
    Context* From = nullptr;
    std::thread::id Thread;
};

// Shared by all receivers, because the platform makes declared receivers itself and a test has no
// handle on those objects.
std::vector<Heard>& Log() {
    static std::vector<Heard> log;
    return log;
}

class NamedReceiver : public BroadcastReceiver {
public:
    explicit NamedReceiver(std::string name) : m_name(std::move(name)) {}
    // The entry is written before the hook runs, so a receiver whose hook throws or unregisters
    // others is still in the log. A null intent is recorded as a delivery without action or text.
    void OnReceive(Context* context, const Intent* intent) override {
        Log().push_back({m_name, intent ? intent->GetAction() : std::nullopt,
                         intent ? intent->GetStringExtra("text") : std::nullopt, context, std::this_thread::get_id()});
        if (OnHeard) OnHeard();
    }
    std::function<void()> OnHeard;

private:
    std::string m_name;
};

// Registered by type under a name, so it needs a constructor without arguments. The counter shows
// how many instances the platform has made.
class DeclaredReceiver : public NamedReceiver {
public:
    DeclaredReceiver() : NamedReceiver("declared") { ++Made; }
    static inline int Made = 0;
};

class BroadcastTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log().clear();
        DeclaredReceiver::Made = 0;
        // Receivers and activities are found by string name, so both are registered before a test
        // sends anything.
        ActivityRegistry::Instance().RegisterReceiver<DeclaredReceiver>("DeclaredReceiver");
        RegisterRecording({"A"});
        RecordingActivity::OnCreated = nullptr;
    }
    // Creates the application on the first call and returns the same one afterwards. It is not
    // made in SetUp, so that a test can also send while there is no application.
    Context* App() {
        if (!harness.GetPlatform().GetApplication()) harness.GetPlatform().SetApplication(std::make_shared<Application>());
        return harness.GetPlatform().GetApplication();
    }
    // Names in order of delivery, so a comparison checks both who heard and in what sequence.
    std::vector<std::string> Receivers() const {
        std::vector<std::string> names;
        for (const auto& h : Log()) names.push_back(h.Receiver);
        return names;
    }
    PlatformHarness harness;
};

TEST(IntentFilterTest, MatchesByActionCategoryAndScheme) {
    struct Case {
        const char* name;
        IntentFilter filter;
        Intent intent;
        bool matches;
    };
    // The rows fix these rules: a category on the intent must be listed in the filter, but one
    // listed in the filter is not demanded of the intent unless it asks; data and schemes must be
    // both present or both absent; and scheme case is ignored, as "HTTPS" matches an https
    // address.
    const Case cases[] = {
        {"same action", IntentFilter(ActionPing), Intent(ActionPing), true},
        {"other action", IntentFilter(ActionPing), Intent(ActionOther), false},
        {"no action", IntentFilter(ActionPing), Intent(), false},
        {"second action", IntentFilter(ActionPing).AddAction(ActionOther), Intent(ActionOther), true},
        {"category missing from the filter", IntentFilter(ActionPing), Intent(ActionPing).AddCategory("c"), false},
        {"category in the filter", IntentFilter(ActionPing).AddCategory("c"), Intent(ActionPing).AddCategory("c"), true},
        {"data without schemes", IntentFilter(ActionPing), Intent(ActionPing, Uri::Parse("https://a.example")), false},
        {"scheme matches", IntentFilter(ActionPing).AddDataScheme("HTTPS"), Intent(ActionPing, Uri::Parse("https://a.example")), true},
        {"scheme differs", IntentFilter(ActionPing).AddDataScheme("file"), Intent(ActionPing, Uri::Parse("https://a.example")), false},
        {"scheme wanted, no data", IntentFilter(ActionPing).AddDataScheme("https"), Intent(ActionPing), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.filter.Matches(c.intent), c.matches) << c.name;
    EXPECT_THROW(IntentFilter().AddAction(""), Core::ArgumentNullException);
}

TEST_F(BroadcastTest, RegisteredReceiversHearMatchingBroadcastsOnALaterTurnInOrder) {
    auto first = std::make_shared<NamedReceiver>("first");
    auto second = std::make_shared<NamedReceiver>("second");
    auto deaf = std::make_shared<NamedReceiver>("deaf");
    auto* app = App();
    app->RegisterReceiver(first, IntentFilter(ActionPing));
    // Registered between the two matching receivers, to show that skipping one leaves the order of
    // the others intact.
    app->RegisterReceiver(deaf, IntentFilter(ActionOther));
    app->RegisterReceiver(second, IntentFilter(ActionPing));

    app->SendBroadcast(Intent(ActionPing).PutExtra("text", "hello"));
    EXPECT_TRUE(Log().empty()) << "delivery is posted, never inside the send";
    harness.RunUntilIdle();
    EXPECT_EQ(Receivers(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Log()[0].Text, "hello");
    EXPECT_EQ(Log()[0].From, app);

    // Broadcasts are recorded in the same list as started intents, together with the kind of
    // context that sent them.
    ASSERT_FALSE(harness.StartedIntents().empty());
    EXPECT_EQ(harness.StartedIntents().back().Kind, "broadcast");
    EXPECT_EQ(harness.StartedIntents().back().From, "application");

    Log().clear();
    app->UnregisterReceiver(first);
    harness.SendBroadcast(Intent(ActionPing));
    EXPECT_EQ(Receivers(), std::vector<std::string>{"second"});
    // The first call already removed the registration, so a second one is an error and not a
    // silent no-op.
    EXPECT_THROW(app->UnregisterReceiver(first), Core::ArgumentException);
    EXPECT_THROW(app->RegisterReceiver(nullptr, IntentFilter(ActionPing)), Core::ArgumentNullException);
    // The receiver is valid here; it is the filter without an action that is refused.
    EXPECT_THROW(app->RegisterReceiver(first, IntentFilter()), Core::ArgumentException);
}

TEST_F(BroadcastTest, AReceiverUnregisteredDuringTheBroadcastHearsNothingMore) {
    auto first = std::make_shared<NamedReceiver>("first");
    auto second = std::make_shared<NamedReceiver>("second");
    auto* app = App();
    app->RegisterReceiver(first, IntentFilter(ActionPing));
    app->RegisterReceiver(second, IntentFilter(ActionPing));
    // Receivers run in registration order, so this takes the second one out while the broadcast is
    // still under way. Delivery must therefore check the registration again before each call, not
    // trust a list taken at the start.
    first->OnHeard = [&] { app->UnregisterReceiver(second); };
    harness.SendBroadcast(Intent(ActionPing));
    EXPECT_EQ(Receivers(), std::vector<std::string>{"first"});
}

TEST_F(BroadcastTest, ExplicitBroadcastsMakeTheDeclaredReceiverEachTime) {
    // App() must not be called before this send, since the point is delivery without an
    // application.
    harness.SendBroadcast(Intent(nullptr, "DeclaredReceiver").PutExtra("text", "1"));
    ASSERT_EQ(Receivers(), std::vector<std::string>{"declared"});
    ASSERT_NE(Log()[0].From, nullptr) << "without an application the platform still passes a context";

    auto* app = App();
    auto registered = std::make_shared<NamedReceiver>("registered");
    app->RegisterReceiver(registered, IntentFilter(ActionPing));
    Intent explicitPing(nullptr, "DeclaredReceiver");
    // The intent now carries both a component and an action that the registered receiver listens
    // for. The component decides, so that receiver stays silent.
    explicitPing.SetAction(ActionPing);
    harness.SendBroadcast(explicitPing);
    EXPECT_EQ(Receivers(), (std::vector<std::string>{"declared", "declared"})) << "explicit goes to the component only";
    EXPECT_EQ(Log()[1].From, app);
    // Two deliveries made two objects: a declared receiver lives for one broadcast and cannot keep
    // state in its members for the next.
    EXPECT_EQ(DeclaredReceiver::Made, 2);

    // An unknown component name is dropped without an exception, and the log keeps its two
    // entries.
    harness.SendBroadcast(Intent(nullptr, "NoSuchReceiver"));
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(BroadcastTest, BroadcastsFromOtherThreadsAreDeliveredOnTheMainThread) {
    auto receiver = std::make_shared<NamedReceiver>("r");
    App()->RegisterReceiver(receiver, IntentFilter(ActionPing));
    // The application already exists by now, so the worker merely fetches it. Joining before the
    // loop runs ensures that the broadcast has been queued.
    std::thread worker([this] { App()->SendBroadcast(Intent(ActionPing)); });
    worker.join();
    harness.RunUntilIdle();
    ASSERT_EQ(Log().size(), 1u);
    // The test thread runs the loop, so its id stands for the main thread.
    EXPECT_EQ(Log()[0].Thread, std::this_thread::get_id());
    EXPECT_EQ(harness.StartedIntents().back().Kind, "broadcast");
}

TEST_F(BroadcastTest, AFailingReceiverReachesTheHookAndTheOthersStillHear) {
    std::vector<FailureSource> sources;
    // The handler has to be in place before the send, because the exception goes to it and not to
    // the caller of SendBroadcast.
    harness.GetPlatform().SetUncaughtExceptionHandler([&](std::exception_ptr, FailureSource source) { sources.push_back(source); });
    auto failing = std::make_shared<NamedReceiver>("failing");
    failing->OnHeard = [] { throw std::runtime_error("receiver failed"); };
    auto after = std::make_shared<NamedReceiver>("after");
    App()->RegisterReceiver(failing, IntentFilter(ActionPing));
    App()->RegisterReceiver(after, IntentFilter(ActionPing));
    harness.SendBroadcast(Intent(ActionPing));
    EXPECT_EQ(Receivers(), (std::vector<std::string>{"failing", "after"}));
    // One failure gives exactly one report, marked as coming from a callback.
    EXPECT_EQ(sources, std::vector<FailureSource>{FailureSource::Callback});
}

TEST_F(BroadcastTest, ReceiversOfAFinishedScreenAreDropped) {
    auto activity = harness.StartActivity(Intent(nullptr, "A"));
    auto receiver = std::make_shared<NamedReceiver>("screen");
    activity->RegisterReceiver(receiver, IntentFilter(ActionPing));
    harness.SendBroadcast(Intent(ActionPing));
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].From, activity.get());

    activity->Finish();
    // Lets the screen finish being torn down before the next broadcast is sent.
    harness.RunUntilIdle();
    harness.SendBroadcast(Intent(ActionPing));
    // The single entry is the one from before Finish; nothing was added.
    EXPECT_EQ(Log().size(), 1u);
    // The count shows that the registration itself is gone, not merely passed over during
    // delivery.
    EXPECT_EQ(harness.GetPlatform().Broadcasts().RegisteredCount(), 0u);
}

// ---- pending intents ----

TEST_F(BroadcastTest, PendingIntentsAreIdentifiedByKindCodeAndIntent) {
    auto* app = App();
    const Intent target = Intent(nullptr, "DeclaredReceiver").PutExtra("text", "old");
    const auto flags = PendingIntent::FlagMutable | PendingIntent::FlagUpdateCurrent;
    auto a = PendingIntent::GetBroadcast(app, 7, target, flags);
    // Kind, code and component match the first request, so the same pending intent comes back.
    // Extras are not part of the identity, and without the update flag the missing text does not
    // erase "old".
    auto same = PendingIntent::GetBroadcast(app, 7, Intent(nullptr, "DeclaredReceiver"), PendingIntent::FlagMutable);
    auto otherCode = PendingIntent::GetBroadcast(app, 8, target, flags);
    auto otherKind = PendingIntent::GetActivity(app, 7, target, flags);
    EXPECT_EQ(*a, *same);
    EXPECT_EQ(a->GetIntentSender(), same->GetIntentSender());
    EXPECT_FALSE(*a == *otherCode);
    EXPECT_FALSE(*a == *otherKind);
    EXPECT_EQ(a->GetIntent().GetStringExtra("text"), "old") << "without FlagUpdateCurrent the extras stay";

    // The returned object is ignored: the update reaches the existing handle, because equal
    // pending intents share one state.
    PendingIntent::GetBroadcast(app, 7, Intent(nullptr, "DeclaredReceiver").PutExtra("text", "new"), flags);
    EXPECT_EQ(a->GetIntent().GetStringExtra("text"), "new");
    a->Send();
    harness.RunUntilIdle();
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].Text, "new");

    // Cancelling through one handle cancels them all, including senders taken from another handle.
    a->Cancel();
    EXPECT_TRUE(same->IsCanceled());
    EXPECT_THROW(a->Send(), PendingIntentCanceledException);
    EXPECT_THROW(same->GetIntentSender().SendIntent(nullptr, 0, nullptr), PendingIntentCanceledException);
    // After a cancel the same kind, code and intent give a new pending intent; the cancelled one
    // is not revived, and old handles stay dead.
    auto fresh = PendingIntent::GetBroadcast(app, 7, target, flags);
    EXPECT_FALSE(*fresh == *a);
    EXPECT_FALSE(fresh->IsCanceled());
}

TEST_F(BroadcastTest, MutabilityFlagsFollowTheApiLevel) {
    struct Case {
        int sdk;
        std::int32_t flags;
        bool accepted;
        bool immutable;
    };
    // Below level 31 a request without a mutability flag is accepted and comes out mutable. From
    // 31 on one of the two flags is required, and giving both is refused. In refused rows the last
    // column is not read.
    const Case cases[] = {
        {30, PendingIntent::FlagUpdateCurrent, true, false},
        {30, PendingIntent::FlagImmutable, true, true},
        {31, PendingIntent::FlagUpdateCurrent, false, false},
        {31, PendingIntent::FlagMutable | PendingIntent::FlagUpdateCurrent, true, false},
        {33, PendingIntent::FlagImmutable, true, true},
        {33, PendingIntent::FlagMutable | PendingIntent::FlagImmutable, false, false},
    };
    // Each case takes its own code; with a shared one, a later case could get back the pending
    // intent made by an earlier case with other flags.
    int code = 100;
    for (const auto& c : cases) {
        Build::SetSdkIntForTesting(c.sdk);
        const Intent target(nullptr, "DeclaredReceiver");
        if (!c.accepted) {
            EXPECT_THROW(PendingIntent::GetBroadcast(App(), code++, target, c.flags), Core::ArgumentException) << c.sdk << " " << c.flags;
            continue;
        }
        auto pending = PendingIntent::GetBroadcast(App(), code++, target, c.flags);
        EXPECT_EQ(pending->IsImmutable(), c.immutable) << c.sdk << " " << c.flags;
    }
}

TEST_F(BroadcastTest, OnlyMutablePendingIntentsTakeFillInExtras) {
    // Codes 1 and 2 keep the two apart, since kind and component are the same and the extras would
    // not distinguish them.
    auto mutableOne = PendingIntent::GetBroadcast(App(), 1, Intent(nullptr, "DeclaredReceiver"), PendingIntent::FlagMutable);
    auto immutableOne = PendingIntent::GetBroadcast(App(), 2, Intent(nullptr, "DeclaredReceiver").PutExtra("text", "fixed"),
                                                    PendingIntent::FlagImmutable);
    Intent fillIn;
    fillIn.PutExtra("text", "filled");
    // The sends are delivered in order, so log entry 0 belongs to the mutable one and entry 1 to
    // the immutable one.
    mutableOne->GetIntentSender().SendIntent(nullptr, 0, &fillIn);
    // The fill-in is not an error for an immutable pending intent; its extras are ignored and
    // "fixed" is delivered.
    immutableOne->GetIntentSender().SendIntent(nullptr, 0, &fillIn);
    harness.RunUntilIdle();
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0].Text, "filled");
    EXPECT_EQ(Log()[1].Text, "fixed");
    EXPECT_FALSE(mutableOne->GetIntent().HasExtra("text")) << "a fill-in does not change the pending intent";
}

TEST_F(BroadcastTest, SendersWorkFromOtherThreadsAndActivityFormsStartTheScreen) {
    auto pending = PendingIntent::GetActivity(App(), 3, Intent(nullptr, "A"), PendingIntent::FlagImmutable);
    // The sender is copied into the lambda, so the thread works on its own object and does not
    // touch the pending intent.
    std::thread worker([sender = pending->GetIntentSender()] { sender.SendIntent(nullptr, 0, nullptr); });
    worker.join();
    harness.RunUntilIdle();
    EXPECT_EQ(harness.TaskStack(), std::vector<std::string>{"A"});

    auto broadcast = PendingIntent::GetBroadcast(App(), 4, Intent(ActionPing), PendingIntent::FlagImmutable);
    auto receiver = std::make_shared<NamedReceiver>("r");
    // Registering after the pending intent was made is enough, because receivers are matched when
    // it is sent.
    App()->RegisterReceiver(receiver, IntentFilter(ActionPing));
    std::thread other([sender = broadcast->GetIntentSender()] { sender.SendIntent(nullptr, 0, nullptr); });
    other.join();
    harness.RunUntilIdle();
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].Thread, std::this_thread::get_id());
    // A default-made sender has no target. That is reported as a wrong use, distinct from the
    // exception for a cancelled one.
    EXPECT_THROW(IntentSender().SendIntent(nullptr, 0, nullptr), Core::InvalidOperationException);
}

}  // namespace
}  // namespace Tavro::Platform::Tests
