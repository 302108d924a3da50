/*
 * Drives the activity manager through a harness: tests start activities by intent and then compare
 * the names on the stack, the recorded life-cycle events and the instance pointers. The names show
 * the stack's shape, while the pointers tell a reused activity from a new one with the same name.
 * The event log and the creation hook live outside the fixture, so they are reset before each
 * test. Finishing an activity, delivering a result and running work posted from another thread
 * take effect while the harness runs its queue, so the tests call RunUntilIdle before they check
 * for these.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/app/Application.h"
#include "platform/os/SystemClock.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/tests/TestActivities.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

class TaskStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Intents find an activity by its registered name. A name left out here, such as "Nowhere"
        // in a later test, makes the start throw.
        RegisterRecording({"A", "B", "C"});
        Events().clear();
        // The hand-over test installs a hook and leaves it set, so without this reset a later
        // test's "A" would start a "B" as well.
        RecordingActivity::OnCreated = nullptr;
    }
    // Starts the names in order, so the last one ends on top. The intents carry no source context.
    void StartAll(const std::vector<std::string>& names) {
        for (const auto& name : names) harness.StartActivity(Intent(nullptr, name));
    }
    PlatformHarness harness;
};

struct FlagCase {
    const char* label;
    std::vector<std::string> initial;
    std::string target;
    std::int32_t flags;
    // Names from the bottom of the stack to the top.
    std::vector<std::string> expected;
    // Index in the initial stack of the instance that must end on top (−1: a new one).
    int reusedIndex;
};

TEST_F(TaskStackTest, FlagCombinationsShapeTheStack) {
    const FlagCase cases[] = {
        {"no flags push", {"A", "B"}, "C", 0, {"A", "B", "C"}, -1},
        {"new task alone pushes", {"A"}, "B", Intent::FlagActivityNewTask, {"A", "B"}, -1},
        {"new task + clear task", {"A", "B"}, "C", 0x10008000, {"C"}, -1},
        {"new task + clear task on itself", {"A"}, "A", 0x10008000, {"A"}, -1},
        {"clear top + single top, existing", {"A", "B", "C"}, "A", 0x24000000, {"A"}, 0},
        {"clear top + single top, middle", {"A", "B", "C"}, "B", 0x24000000, {"A", "B"}, 1},
        {"clear top + single top, already top", {"A", "B"}, "B", 0x24000000, {"A", "B"}, 1},
        {"clear top + single top, missing", {"A", "B"}, "C", 0x24000000, {"A", "B", "C"}, -1},
    };
    // One harness serves all the rows. For example, "clear top + single top, middle" starts B over
    // A, B, C: C is finished, the B at index 1 comes back on top, and A, B remain.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row needs an empty stack, because reusedIndex counts from the bottom of what
        // StartAll builds.
        harness.GetPlatform().Activities().FinishAll();
        StartAll(c.initial);
        // A copy taken before the start, so the old instances can still be compared and queried
        // after they leave the stack.
        const auto before = harness.GetPlatform().Activities().Stack();
        Intent intent(nullptr, c.target);
        intent.SetFlags(c.flags);
        harness.StartActivity(intent);
        EXPECT_EQ(harness.TaskStack(), c.expected);
        auto top = harness.TopActivity();
        ASSERT_TRUE(top);
        // Names alone cannot prove reuse: "new task + clear task on itself" has the stack A both
        // before and after, yet the A on top must be a different object.
        if (c.reusedIndex >= 0) {
            EXPECT_EQ(top, before[static_cast<std::size_t>(c.reusedIndex)]);
        } else {
            for (const auto& old : before) EXPECT_NE(top, old);
        }
        EXPECT_TRUE(top->IsResumed());
        const auto after = harness.GetPlatform().Activities().Stack();
        // An old instance must be destroyed exactly when it has left the stack. When A is brought
        // back from under B and C, B and C must be destroyed and A must not.
        for (const auto& old : before) {
            const bool kept = std::find(after.begin(), after.end(), old) != after.end();
            EXPECT_EQ(old->IsDestroyed(), !kept);
        }
    }
}

// The whole old task is torn down, from the top down, before the new activity is created. A has no
// pause or stop here because those came earlier, when B covered it.
TEST_F(TaskStackTest, ClearTaskFinishesTopFirst) {
    StartAll({"A", "B"});
    Events().clear();
    Intent intent(nullptr, "C");
    intent.SetFlags(Intent::FlagActivityNewTask | Intent::FlagActivityClearTask);
    harness.StartActivity(intent);
    // A was already stopped under B.
    const std::vector<std::string> expected{"B:pause", "B:stop", "B:destroy", "A:destroy",
                                            "C:create", "C:start", "C:resume"};
    EXPECT_EQ(Events(), expected);
}

// On a push the old top is paused first but stopped only after the new one has resumed. On the way
// back the top is fully destroyed before the one below restarts. Going back from the last activity
// leaves an empty stack.
TEST_F(TaskStackTest, LifeCycleOfPushAndBack) {
    StartAll({"A"});
    StartAll({"B"});
    const std::vector<std::string> pushed{"A:create", "A:start", "A:resume", "A:pause",
                                          "B:create", "B:start", "B:resume", "A:stop"};
    EXPECT_EQ(Events(), pushed);
    Events().clear();
    harness.PressBack();
    const std::vector<std::string> back{"B:pause", "B:stop", "B:destroy", "A:restart", "A:start", "A:resume"};
    EXPECT_EQ(Events(), back);
    EXPECT_EQ(harness.TaskStack(), std::vector<std::string>{"A"});
    harness.PressBack();
    EXPECT_TRUE(harness.TaskStack().empty());
}

TEST_F(TaskStackTest, FinishMarksStatesAndOnlyTheTopShows) {
    StartAll({"A", "B"});
    auto a = harness.GetPlatform().Activities().Stack()[0];
    auto b = harness.TopActivity();
    EXPECT_EQ(a->GetState(), Activity::State::Stopped);
    EXPECT_TRUE(a->IsTaskRoot());
    EXPECT_FALSE(b->IsTaskRoot());
    // Finish only marks the activity. It is destroyed, and A resumed, when the queue runs, so the
    // checks before and after RunUntilIdle differ on purpose.
    b->Finish();
    EXPECT_TRUE(b->IsFinishing());
    EXPECT_FALSE(b->IsDestroyed());
    harness.RunUntilIdle();
    EXPECT_TRUE(b->IsDestroyed());
    EXPECT_EQ(harness.TopActivity(), a);
    EXPECT_TRUE(a->IsResumed());
}

TEST_F(TaskStackTest, LauncherThatHandsOverWithoutFinishingStaysUnderneath) {
    RecordingActivity::OnCreated = [](RecordingActivity& self) {
        // The start happens while A is still being created. The name check keeps B from starting
        // another B from its own creation.
        if (self.GetComponentName() == "A") self.StartActivity(Intent(&self, "B"));
    };
    StartAll({"A"});
    EXPECT_EQ(harness.TaskStack(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(TaskStackTest, StartsAreRecordedInOrderAndMissingTargetsThrow) {
    auto a = harness.StartActivity(Intent(nullptr, "A"));
    Intent view(Intent::ActionView, Uri::Parse("https://example.org/a?b=c"));
    view.AddFlags(Intent::FlagActivityNewTask);
    // The intent has an action and no component, so it is recorded as an external start and the
    // stack keeps only A.
    a->StartActivity(view);
    // A start that throws is still recorded, which is why "Nowhere" appears as the third entry
    // below.
    EXPECT_THROW(a->StartActivity(Intent(a.get(), "Nowhere")), ActivityNotFoundException);
    // From here on the same view intent that was just accepted has no target and throws.
    harness.GetPlatform().Activities().SetNotFound(Intent::ActionView);
    EXPECT_THROW(a->StartActivity(view), ActivityNotFoundException);
    harness.RunUntilIdle();

    const auto& started = harness.StartedIntents();
    // Four entries: A, the view, "Nowhere" and the refused second view. The assertion stops the
    // test before the indexing below could run past a shorter list.
    ASSERT_EQ(started.size(), 4u);
    EXPECT_EQ(started[0].Request.GetComponent(), "A");
    EXPECT_EQ(started[1].Kind, "external");
    EXPECT_EQ(started[1].From, "A");
    EXPECT_EQ(started[1].Request.GetFlags(), Intent::FlagActivityNewTask);
    EXPECT_EQ(started[1].Request.GetData()->GetHost(), "example.org");
    EXPECT_EQ(started[2].Request.GetComponent(), "Nowhere");
    EXPECT_EQ(harness.TaskStack(), std::vector<std::string>{"A"});
}

// In this mode the intent is logged but no activity is created, so the record grows to one while
// the stack stays empty.
TEST_F(TaskStackTest, RecordModeOnlyRecords) {
    harness.GetPlatform().Activities().SetStartMode(ActivityManager::StartMode::Record);
    harness.StartActivity(Intent(nullptr, "A"));
    EXPECT_TRUE(harness.TaskStack().empty());
    ASSERT_EQ(harness.StartedIntents().size(), 1u);
}

TEST_F(TaskStackTest, ApplicationHearsActivityLifeCycles) {
    struct Callbacks : IActivityLifecycleCallbacks {
        std::vector<std::string> seen;
        void OnActivityCreated(Activity& a, const Bundle*) override { seen.push_back(a.GetComponentName() + ":created"); }
        void OnActivityResumed(Activity& a) override { seen.push_back(a.GetComponentName() + ":resumed"); }
        void OnActivityPaused(Activity& a) override { seen.push_back(a.GetComponentName() + ":paused"); }
        void OnActivityDestroyed(Activity& a) override { seen.push_back(a.GetComponentName() + ":destroyed"); }
    };
    struct App : Application {
        bool created = false;
        void OnCreate() override { created = true; }
    };
    auto app = std::make_shared<App>();
    auto callbacks = std::make_shared<Callbacks>();
    // Setting the application runs its OnCreate at once, as the next check shows.
    harness.GetPlatform().SetApplication(app);
    EXPECT_TRUE(app->created);
    // Registered before the start, since callbacks added later would miss the "created" event.
    app->RegisterActivityLifecycleCallbacks(callbacks);
    auto a = harness.StartActivity(Intent(nullptr, "A"));
    EXPECT_EQ(a->GetApplication(), app.get());
    a->Finish();
    harness.RunUntilIdle();
    // Only four hooks are overridden, so the start and stop in between leave no entries.
    EXPECT_EQ(callbacks->seen, (std::vector<std::string>{"A:created", "A:resumed", "A:paused", "A:destroyed"}));
}

TEST_F(TaskStackTest, RunOnUiThreadRunsInlineOnMainAndPostsFromOthers) {
    auto a = harness.StartActivity(Intent(nullptr, "A"));
    const auto mainId = std::this_thread::get_id();
    bool inline_ = false;
    a->RunOnUiThread([&] { inline_ = true; });
    EXPECT_TRUE(inline_);
    std::thread::id ranOn;
    // From another thread the call only queues the work. After the join, ranOn still holds the
    // default id, which stands for no thread; the queue run below then executes it on the main
    // thread.
    std::thread worker([&] { a->RunOnUiThread([&] { ranOn = std::this_thread::get_id(); }); });
    worker.join();
    EXPECT_EQ(ranOn, std::thread::id());
    harness.RunUntilIdle();
    EXPECT_EQ(ranOn, mainId);
}

TEST_F(TaskStackTest, ResultComesBackToTheCaller) {
    struct Caller : Activity {
        // These starting values differ from what the test expects, so a callback that never comes
        // cannot pass unnoticed.
        int request = 0, result = 99;
        std::optional<std::string> data;
        void OnActivityResult(int r, int code, const Intent* d) override {
            request = r;
            result = code;
            // The intent is a pointer that may be null, so it is checked before the extra is read.
            if (d) data = d->GetStringExtra("uri");
        }
    };
    ActivityRegistry::Instance().RegisterActivity("Caller", [] { return std::make_shared<Caller>(); });
    auto caller = std::dynamic_pointer_cast<Caller>(harness.StartActivity(Intent(nullptr, "Caller")));
    // The request code 7301 must come back unchanged in OnActivityResult, so the caller can tell
    // which start a result belongs to.
    caller->StartActivityForResult(Intent(caller.get(), "B"), 7301);
    harness.RunUntilIdle();
    auto picker = harness.TopActivity();
    Intent data;
    data.PutExtra("uri", "file:///tmp/x.txt");
    // The result is set before Finish and reaches the caller during the queue run that follows.
    picker->SetResult(Activity::ResultOk, data);
    picker->Finish();
    harness.RunUntilIdle();
    EXPECT_EQ(caller->request, 7301);
    EXPECT_EQ(caller->result, Activity::ResultOk);
    EXPECT_EQ(caller->data, "file:///tmp/x.txt");
}


// The application goes to the background and comes back: the top screen stops, then restarts,
// starts and resumes, and the life-cycle callbacks hear both; a second leave or return does nothing.
TEST_F(TaskStackTest, BackgroundAndReturnDriveTheTopScreen) {
    struct Callbacks : IActivityLifecycleCallbacks {
        std::vector<std::string> seen;
        void OnActivityStarted(Activity& a) override { seen.push_back(a.GetComponentName() + ":started"); }
        void OnActivityStopped(Activity& a) override { seen.push_back(a.GetComponentName() + ":stopped"); }
    };
    auto app = std::make_shared<Application>();
    auto callbacks = std::make_shared<Callbacks>();
    harness.GetPlatform().SetApplication(app);
    app->RegisterActivityLifecycleCallbacks(callbacks);
    StartAll({"A", "B"});
    Events().clear();
    callbacks->seen.clear();
    harness.SendUserLeaveHint();
    harness.SendUserLeaveHint();
    EXPECT_EQ(Events(), (std::vector<std::string>{"B:pause", "B:stop"}));
    harness.ReturnFromBackground();
    harness.ReturnFromBackground();
    // The log is not cleared after leaving, so this list holds both halves. A is already stopped
    // under B and takes no part.
    EXPECT_EQ(Events(), (std::vector<std::string>{"B:pause", "B:stop", "B:restart", "B:start", "B:resume"}));
    EXPECT_EQ(callbacks->seen, (std::vector<std::string>{"B:stopped", "B:started"}));
    EXPECT_TRUE(harness.TopActivity()->IsResumed());
    EXPECT_EQ(harness.TaskStack(), (std::vector<std::string>{"A", "B"}));
}

// A re-created screen reads as changing configurations while it stops; a plain stop does not.
TEST_F(TaskStackTest, RecreateStopsTheOldInstanceAsAConfigurationChange) {
    struct Callbacks : IActivityLifecycleCallbacks {
        std::vector<bool> changing;
        void OnActivityStopped(Activity& a) override { changing.push_back(a.IsChangingConfigurations()); }
    };
    auto app = std::make_shared<Application>();
    auto callbacks = std::make_shared<Callbacks>();
    harness.GetPlatform().SetApplication(app);
    app->RegisterActivityLifecycleCallbacks(callbacks);
    auto a = harness.StartActivity(Intent(nullptr, "A"));
    // The old instance stops with the flag set, giving the first entry, true. The fresh instance
    // stops later because of the leave hint, giving the second, false.
    harness.GetPlatform().Activities().Recreate(*a);
    harness.RunUntilIdle();
    auto fresh = harness.TopActivity();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, a);
    EXPECT_FALSE(fresh->IsChangingConfigurations());
    harness.SendUserLeaveHint();
    EXPECT_EQ(callbacks->changing, (std::vector<bool>{true, false}));
}

// Under a test's clock the elapsed real time follows that clock.
TEST_F(TaskStackTest, ElapsedRealtimeFollowsTheInstalledClock) {
    const auto before = SystemClock::ElapsedRealtime();
    harness.Advance(std::chrono::minutes(90));
    // Ninety minutes are 90 * 60 * 1000 = 5,400,000 milliseconds. The exact comparison works
    // because the harness's clock moves when the test advances it.
    EXPECT_EQ(SystemClock::ElapsedRealtime() - before, 90 * 60 * 1000);
    EXPECT_EQ(SystemClock::ElapsedRealtime(), SystemClock::UptimeMillis());
}

}  // namespace
}  // namespace Tavro::Platform::Tests
