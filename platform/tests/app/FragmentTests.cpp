/*
 * Exercises fragments inside a host activity: commit, replace, back stack pops, finish, late work
 * and recreation. LabelFragment writes its life-cycle steps to the shared Events() list, and most
 * tests compare that list in exact order. The harness starts a host, the host's fragment manager
 * changes the fragments, and the loop runs until idle so that posted work is done before the list
 * is read. Events() is one static list for the whole process, so it is cleared in SetUp and again
 * just before the step under test.
 */
#include <gtest/gtest.h>

#include "core/async/Task.h"
#include "platform/app/Fragment.h"
#include "platform/content/Resources.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/tests/TestActivities.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;
constexpr int ContainerId = 0x7F09F001;

// Writes create, view, resume, pause, destroyView and destroy to Events(), but only counts attach,
// view-created and start. A new step written to Events() would change the exact lists the tests
// expect.
class LabelFragment : public Fragment {
public:
    // Returns the view without adding it to the container; the tests check that it ends up there
    // as the only child.
    std::shared_ptr<View> OnCreateView(Context& context, ViewGroup*, const Bundle*) override {
        Events().push_back("view:" + Label());
        auto text = std::make_shared<TextView>(&context);
        text->SetText(Label());
        return text;
    }
    void OnAttach(Context&) override { ++attaches; }
    void OnCreate(const Bundle*) override { Events().push_back("create:" + Label()); }
    void OnViewCreated(View&, const Bundle*) override { ++viewsCreated; }
    void OnStart() override { ++starts; }
    void OnResume() override { Events().push_back("resume:" + Label()); }
    void OnPause() override { Events().push_back("pause:" + Label()); }
    void OnDestroyView() override { Events().push_back("destroyView:" + Label()); }
    void OnDestroy() override { Events().push_back("destroy:" + Label()); }
    // Reads the label from the arguments on every call, so a fragment made again shows its old
    // label only if its arguments came back with it. Without arguments it is "?".
    std::string Label() const { return GetArguments() ? GetArguments()->GetString("label", "?") : "?"; }

    // Waits for outside work, then touches its views only if still attached.
    Core::Task<> WaitThenWriteAsync(Core::Task<int> work) {
        // Keeps the fragment alive across the wait, since a coroutine holds only a raw this.
        // shared_from_this() needs a fragment owned by a shared_ptr, which Make() provides.
        auto self = std::static_pointer_cast<LabelFragment>(shared_from_this());
        const int value = co_await work;
        // Checked after the wait because the host may have gone meanwhile. A fragment kept on the
        // back stack has an activity but is not added, so it is skipped too.
        if (!self->IsAdded() || !self->GetActivity()) {
            self->lateResult = "skipped";
            co_return;
        }
        self->lateResult = std::to_string(value);
    }
    // Empty until the wait ends, so "skipped" proves that the coroutine resumed and took the early
    // return.
    std::string lateResult;
    int attaches = 0;
    int viewsCreated = 0;
    int starts = 0;
};

// Puts the label in the arguments and not in a member, which is what lets the recreation test find
// "first" on the restored fragment.
std::shared_ptr<LabelFragment> Make(const std::string& label) {
    auto fragment = std::make_shared<LabelFragment>();
    Bundle args;
    args.PutString("label", label);
    fragment->SetArguments(args);
    return fragment;
}

class HostActivity : public Activity {
public:
    void OnCreate(const Bundle* saved) override {
        auto container = std::make_shared<FrameLayout>(this);
        container->SetId(ContainerId);
        SetContentView(container);
        // Only a first creation adds the fragment. On recreation saved is set and the manager
        // restores "first" itself, so adding here again would leave two in the container.
        if (!saved) GetSupportFragmentManager().BeginTransaction().Add(ContainerId, Make("first")).Commit();
    }
};

// A host without a layout: its fragment goes straight into the content frame.
class ContentHostActivity : public Activity {
public:
    void OnCreate(const Bundle* saved) override {
        // There is no SetContentView call before this; the platform's own content id is the
        // target.
        if (!saved) GetSupportFragmentManager().BeginTransaction().Add(Resources::IdContent, Make("content")).Commit();
    }
};

class FragmentTest : public ::testing::Test {
protected:
    // Registers the hosts under the names the intents use, before any test body starts one.
    void SetUp() override {
        ActivityRegistry::Instance().RegisterActivity<HostActivity>("HostActivity");
        ActivityRegistry::Instance().RegisterActivity<ContentHostActivity>("ContentHostActivity");
        ActivityRegistry::Instance().RegisterFragment<LabelFragment>("LabelFragment");
        Events().clear();
    }
    // A new harness for each test, as gtest builds a new fixture object every time.
    PlatformHarness harness;
};

TEST_F(FragmentTest, CommittedInCreateGetsViewsAndFollowsTheHost) {
    auto host = harness.StartActivity(Intent(nullptr, "HostActivity"));
    // Attach and start have happened as well, but LabelFragment counts them and does not list
    // them.
    EXPECT_EQ(Events(), (std::vector<std::string>{"create:first", "view:first", "resume:first"}));
    auto fragment = host->GetSupportFragmentManager().FindFragmentById(ContainerId);
    ASSERT_TRUE(fragment);
    EXPECT_TRUE(fragment->IsAdded());
    EXPECT_EQ(fragment->GetActivity(), host);
    auto container = host->FindViewById<ViewGroup>(ContainerId);
    // Stops the test here if the container is empty, before the child at 0 is read.
    ASSERT_EQ(container->GetChildCount(), 1);
    EXPECT_EQ(container->GetChildAt(0), fragment->GetView());
}

TEST_F(FragmentTest, TheContentIdNamesTheContentFrame) {
    auto host = harness.StartActivity(Intent(nullptr, "ContentHostActivity"));
    // The content id finds the decor view itself, not a separate frame inside it.
    EXPECT_EQ(host->FindViewById(Resources::IdContent), host->GetDecorView());
    auto fragment = host->GetSupportFragmentManager().FindFragmentById(Resources::IdContent);
    ASSERT_TRUE(fragment);
    ASSERT_TRUE(fragment->GetView());
    EXPECT_EQ(fragment->GetView()->GetParent(), host->GetDecorView().get());
    // The fragment's view counts as the activity's content view although the activity never set
    // one.
    EXPECT_EQ(host->GetContentView(), fragment->GetView());
}

TEST_F(FragmentTest, ReplaceOntoTheBackStackKeepsTheOldOneCreatedAndAPopShowsItAgain) {
    auto host = harness.StartActivity(Intent(nullptr, "HostActivity"));
    auto& manager = host->GetSupportFragmentManager();
    auto first = std::static_pointer_cast<LabelFragment>(manager.FindFragmentById(ContainerId));
    auto container = host->FindViewById<ViewGroup>(ContainerId);
    Events().clear();
    auto second = Make("second");
    manager.BeginTransaction().Replace(ContainerId, second).AddToBackStack().Commit();
    harness.RunUntilIdle();
    // There is no "destroy:first": the back stack entry keeps the fragment for a later pop, and
    // only its view is destroyed.
    EXPECT_EQ(Events(), (std::vector<std::string>{"pause:first", "destroyView:first", "create:second", "view:second",
                                                  "resume:second"}));
    // Only the view went: the fragment is out of its container but still attached and created.
    EXPECT_FALSE(first->IsAdded());
    EXPECT_TRUE(first->IsRemoving());
    EXPECT_EQ(first->GetView(), nullptr);
    EXPECT_EQ(first->GetActivity(), host);
    EXPECT_FALSE(first->IsDetached());
    EXPECT_EQ(manager.FindFragmentById(ContainerId), second);
    // The fragment kept by the back stack is not listed, so only "second" counts.
    EXPECT_EQ(manager.GetFragments().size(), 1u);
    ASSERT_EQ(container->GetChildCount(), 1);
    EXPECT_EQ(container->GetChildAt(0), second->GetView());
    EXPECT_EQ(manager.GetBackStackEntryCount(), 1);

    Events().clear();
    harness.PressBack();  // pops the back stack instead of finishing
    EXPECT_EQ(harness.TaskStack(), std::vector<std::string>{"HostActivity"});
    // "second" was added by the popped entry and nothing else holds it, so it is destroyed.
    // "first" restarts at its view, with no second "create".
    EXPECT_EQ(Events(), (std::vector<std::string>{"pause:second", "destroyView:second", "destroy:second", "view:first",
                                                  "resume:first"}));
    EXPECT_EQ(manager.FindFragmentById(ContainerId), first);
    EXPECT_EQ(manager.GetBackStackEntryCount(), 0);
    EXPECT_TRUE(first->IsAdded());
    EXPECT_FALSE(first->IsRemoving());
    ASSERT_EQ(container->GetChildCount(), 1);
    EXPECT_EQ(container->GetChildAt(0), first->GetView());
    // One attach for the whole life, but two views and two starts: one from the first commit and
    // one from the pop.
    EXPECT_EQ(first->attaches, 1);
    EXPECT_EQ(first->viewsCreated, 2);
    EXPECT_EQ(first->starts, 2);
    EXPECT_EQ(second->GetActivity(), nullptr);
}

TEST_F(FragmentTest, AFragmentShownAgainWhileOnTheBackStackStaysUntilItsLastEntryGoes) {
    auto host = harness.StartActivity(Intent(nullptr, "HostActivity"));
    auto& manager = host->GetSupportFragmentManager();
    auto first = manager.FindFragmentById(ContainerId);
    auto second = Make("second");
    manager.BeginTransaction().Replace(ContainerId, second).AddToBackStack().Commit();
    harness.RunUntilIdle();
    Events().clear();
    // Builds two entries: the older swapped first for second, the newer swaps second for first.
    // The same "first" object is now both shown and kept by the older entry.
    manager.BeginTransaction().Replace(ContainerId, first).AddToBackStack().Commit();
    harness.RunUntilIdle();
    // "create:first" is missing because the older entry kept the fragment created; it only needs a
    // new view.
    EXPECT_EQ(Events(), (std::vector<std::string>{"pause:second", "destroyView:second", "view:first", "resume:first"}));
    EXPECT_EQ(manager.FindFragmentById(ContainerId), first);

    Events().clear();
    // The loop is not run between these calls and the check, so both pops must do their work
    // before they return.
    EXPECT_TRUE(manager.PopBackStack());  // first is still on the older entry: it is kept
    EXPECT_TRUE(manager.PopBackStack());
    // The first four events belong to the first pop, which takes only the view of "first" and
    // shows "second" again. The other five belong to the second pop, which destroys "second" and
    // gives "first" another view.
    EXPECT_EQ(Events(), (std::vector<std::string>{"pause:first", "destroyView:first", "view:second", "resume:second",
                                                  "pause:second", "destroyView:second", "destroy:second", "view:first",
                                                  "resume:first"}));
    EXPECT_EQ(manager.FindFragmentById(ContainerId), first);
    EXPECT_EQ(std::static_pointer_cast<LabelFragment>(first)->attaches, 1);
}

TEST_F(FragmentTest, WithoutTheBackStackTheTakenOutFragmentIsDestroyed) {
    struct Case {
        const char* name;
        bool replace;
    };
    // Both ways of taking a fragment out must end the same for "first"; replace only adds the
    // arrival of "second".
    const Case cases[] = {{"remove", false}, {"replace", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = harness.StartActivity(Intent(nullptr, "HostActivity"));
        auto& manager = host->GetSupportFragmentManager();
        // This shared pointer keeps the object readable after the manager has destroyed the
        // fragment.
        auto first = manager.FindFragmentById(ContainerId);
        Events().clear();
        auto transaction = manager.BeginTransaction();
        if (c.replace) {
            transaction.Replace(ContainerId, Make("second"));
        } else {
            transaction.Remove(first);
        }
        transaction.Commit();
        harness.RunUntilIdle();
        std::vector<std::string> expected{"pause:first", "destroyView:first", "destroy:first"};
        // The old fragment is gone completely before the new one is created, so these steps come
        // last.
        if (c.replace) expected.insert(expected.end(), {"create:second", "view:second", "resume:second"});
        EXPECT_EQ(Events(), expected);
        EXPECT_FALSE(first->IsAdded());
        // Unlike a fragment kept on the back stack, this one has lost its activity.
        EXPECT_EQ(first->GetActivity(), nullptr);
        EXPECT_EQ(manager.GetBackStackEntryCount(), 0);
        // Ends this host so that the next case starts its own in the same harness.
        host->Finish();
        harness.RunUntilIdle();
    }
}

TEST_F(FragmentTest, FragmentsKeptForTheBackStackGoWithTheirHost) {
    auto host = harness.StartActivity(Intent(nullptr, "HostActivity"));
    auto& manager = host->GetSupportFragmentManager();
    auto first = manager.FindFragmentById(ContainerId);
    manager.BeginTransaction().Replace(ContainerId, Make("second")).AddToBackStack().Commit();
    harness.RunUntilIdle();
    Events().clear();
    host->Finish();
    harness.RunUntilIdle();
    EXPECT_TRUE(host->IsDestroyed());
    // "second" still has a view and goes through the full teardown. "first" lost its view at the
    // replace, so only its destroy is left, and it comes last.
    EXPECT_EQ(Events(), (std::vector<std::string>{"pause:second", "destroyView:second", "destroy:second", "destroy:first"}));
    EXPECT_EQ(first->GetActivity(), nullptr);
    EXPECT_TRUE(first->IsDetached());
    EXPECT_EQ(manager.GetBackStackEntryCount(), 0);
}

TEST_F(FragmentTest, DetachWhileWaitingLeavesLateWorkHarmless) {
    auto host = harness.StartActivity(Intent(nullptr, "HostActivity"));
    auto fragment = std::static_pointer_cast<LabelFragment>(host->GetSupportFragmentManager().FindFragmentById(ContainerId));
    // Lets the test choose when the awaited work ends, here only after the host is destroyed.
    Core::TaskCompletionSource<int> source;
    auto waiting = fragment->WaitThenWriteAsync(source.GetTask());
    host->Finish();
    harness.RunUntilIdle();
    EXPECT_TRUE(host->IsDestroyed());
    source.SetResult(5);
    harness.RunUntilIdle();
    // Completion is checked along with the result: the coroutine must finish by its early return,
    // not stay suspended.
    EXPECT_TRUE(waiting.IsCompleted());
    EXPECT_EQ(fragment->lateResult, "skipped");
}

TEST_F(FragmentTest, RecreationRestoresFragmentsWithoutASecondOne) {
    auto host = harness.StartActivity(Intent(nullptr, "HostActivity"));
    Events().clear();
    harness.GetPlatform().Activities().Recreate(*host);
    harness.RunUntilIdle();
    auto fresh = harness.TopActivity();
    // Recreation makes a new activity object, so the old pointer must not be used for the checks
    // below.
    ASSERT_NE(fresh, host);
    EXPECT_TRUE(host->IsDestroyed());
    auto fragments = fresh->GetSupportFragmentManager().GetFragments();
    ASSERT_EQ(fragments.size(), 1u);
    // The label travels in the arguments, so this shows that they were restored with the fragment.
    EXPECT_EQ(std::static_pointer_cast<LabelFragment>(fragments[0])->Label(), "first");
    EXPECT_EQ(fresh->FindViewById<ViewGroup>(ContainerId)->GetChildCount(), 1);
}

}  // namespace
}  // namespace Tavro::Platform::Tests
