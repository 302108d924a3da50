#include <gtest/gtest.h>

#include "core/async/Task.h"
#include "platform/app/Fragment.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/tests/TestActivities.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;
constexpr int ContainerId = 0x7F09F001;

class LabelFragment : public Fragment {
public:
    std::shared_ptr<View> OnCreateView(Context& context, ViewGroup*, const Bundle*) override {
        Events().push_back("view:" + Label());
        auto text = std::make_shared<TextView>(&context);
        text->SetText(Label());
        return text;
    }
    void OnCreate(const Bundle*) override { Events().push_back("create:" + Label()); }
    void OnResume() override { Events().push_back("resume:" + Label()); }
    void OnPause() override { Events().push_back("pause:" + Label()); }
    void OnDestroyView() override { Events().push_back("destroyView:" + Label()); }
    void OnDestroy() override { Events().push_back("destroy:" + Label()); }
    std::string Label() const { return GetArguments() ? GetArguments()->GetString("label", "?") : "?"; }

    // Waits for outside work, then touches its views only if still attached.
    Core::Task<> WaitThenWriteAsync(Core::Task<int> work) {
        auto self = std::static_pointer_cast<LabelFragment>(shared_from_this());
        const int value = co_await work;
        if (!self->IsAdded() || !self->GetActivity()) {
            self->lateResult = "skipped";
            co_return;
        }
        self->lateResult = std::to_string(value);
    }
    std::string lateResult;
};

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
        if (!saved) GetSupportFragmentManager().BeginTransaction().Add(ContainerId, Make("first")).Commit();
    }
};

class FragmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActivityRegistry::Instance().RegisterActivity<HostActivity>("HostActivity");
        ActivityRegistry::Instance().RegisterFragment<LabelFragment>("LabelFragment");
        Events().clear();
    }
    PlatformHarness harness;
};

TEST_F(FragmentTest, CommittedInCreateGetsViewsAndFollowsTheHost) {
    auto host = harness.StartActivity(Intent(nullptr, "HostActivity"));
    EXPECT_EQ(Events(), (std::vector<std::string>{"create:first", "view:first", "resume:first"}));
    auto fragment = host->GetSupportFragmentManager().FindFragmentById(ContainerId);
    ASSERT_TRUE(fragment);
    EXPECT_TRUE(fragment->IsAdded());
    EXPECT_EQ(fragment->GetActivity(), host);
    auto container = host->FindViewById<ViewGroup>(ContainerId);
    ASSERT_EQ(container->GetChildCount(), 1);
    EXPECT_EQ(container->GetChildAt(0), fragment->GetView());
}

TEST_F(FragmentTest, ReplaceTearsDownTheOldOneAndBackStackRestoresIt) {
    auto host = harness.StartActivity(Intent(nullptr, "HostActivity"));
    auto first = host->GetSupportFragmentManager().FindFragmentById(ContainerId);
    Events().clear();
    host->GetSupportFragmentManager().BeginTransaction().Replace(ContainerId, Make("second")).AddToBackStack().Commit();
    harness.RunUntilIdle();
    EXPECT_EQ(Events(), (std::vector<std::string>{"pause:first", "destroyView:first", "destroy:first", "create:second",
                                                  "view:second", "resume:second"}));
    EXPECT_FALSE(first->IsAdded());
    EXPECT_EQ(first->GetActivity(), nullptr);
    EXPECT_EQ(first->GetView(), nullptr);
    EXPECT_EQ(host->GetSupportFragmentManager().GetBackStackEntryCount(), 1);

    harness.PressBack();  // pops the back stack instead of finishing
    EXPECT_EQ(harness.TaskStack(), std::vector<std::string>{"HostActivity"});
    EXPECT_EQ(host->GetSupportFragmentManager().FindFragmentById(ContainerId), first);
    EXPECT_EQ(host->GetSupportFragmentManager().GetBackStackEntryCount(), 0);
}

TEST_F(FragmentTest, DetachWhileWaitingLeavesLateWorkHarmless) {
    auto host = harness.StartActivity(Intent(nullptr, "HostActivity"));
    auto fragment = std::static_pointer_cast<LabelFragment>(host->GetSupportFragmentManager().FindFragmentById(ContainerId));
    Core::TaskCompletionSource<int> source;
    auto waiting = fragment->WaitThenWriteAsync(source.GetTask());
    host->Finish();
    harness.RunUntilIdle();
    EXPECT_TRUE(host->IsDestroyed());
    source.SetResult(5);
    harness.RunUntilIdle();
    EXPECT_TRUE(waiting.IsCompleted());
    EXPECT_EQ(fragment->lateResult, "skipped");
}

TEST_F(FragmentTest, RecreationRestoresFragmentsWithoutASecondOne) {
    auto host = harness.StartActivity(Intent(nullptr, "HostActivity"));
    Events().clear();
    harness.GetPlatform().Activities().Recreate(*host);
    harness.RunUntilIdle();
    auto fresh = harness.TopActivity();
    ASSERT_NE(fresh, host);
    EXPECT_TRUE(host->IsDestroyed());
    auto fragments = fresh->GetSupportFragmentManager().GetFragments();
    ASSERT_EQ(fragments.size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<LabelFragment>(fragments[0])->Label(), "first");
    EXPECT_EQ(fresh->FindViewById<ViewGroup>(ContainerId)->GetChildCount(), 1);
}

}  // namespace
}  // namespace Tavro::Platform::Tests
