/*
 * Drives the loading indicator and the status panel of a test screen and reads back their
 * visibility and texts. KitScreenTest installs a layout with both views, lets the base fixture
 * bring up the activity and then finds the indicator in it. Callers hold the indicator through
 * leases, and its visibility follows the number of holders after a delay of 200 ms. Tests move
 * time with harness.Advance, so that delay can be checked to the millisecond. The last two tests
 * do without this layout and cover failed lookups and resource ids.
 */
#include <gtest/gtest.h>

#include "app/tests/uikit/UiKitTestSupport.h"
#include "app/uikit/LoadingIndicator.h"
#include "app/uikit/StatusPanel.h"
#include "app/uikit/UiKitResources.h"
#include "core/Errors.h"
#include "platform/widget/FrameLayout.h"
#include "platform/content/Resources.h"
#include "platform/widget/TextView.h"

namespace Tavro::App::Tests {
namespace {

using namespace std::chrono_literals;
using Platform::View;

// A screen whose layout carries the kit's loading view and status panel.
class KitScreenTest : public UiKitTest {
protected:
    // Content has to be set before the base SetUp runs, because the indicator is looked up in the
    // activity right after it and its view must be in the layout by then.
    void SetUp() override {
        ScreenActivity::Content = [](Platform::Activity& screen) {
            auto root = std::make_shared<Platform::FrameLayout>(&screen);
            root->AddView(StatusPanel::CreateView(screen));
            root->AddView(LoadingIndicator::CreateView(screen));
            return root;
        };
        UiKitTest::SetUp();
        indicator = LoadingIndicator::Find(activity.get());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // indicator without a null check.
        ASSERT_TRUE(indicator);
    }
    // Goes through the fixture's pointer, so it must not be called once a test has reset the
    // indicator.
    int Visibility() const { return indicator->GetView()->GetVisibility(); }
    std::shared_ptr<LoadingIndicator> indicator;
};

TEST_F(KitScreenTest, AShortLoadNeverShowsTheIndicator) {
    EXPECT_EQ(Visibility(), View::Gone);
    {
        auto lease = indicator->Show();
        harness.Advance(150ms);
        EXPECT_EQ(Visibility(), View::Gone);
    }  // the lease goes with its scope
    // By now 1150 ms have passed since Show, far beyond the delay, so a pending show that outlived
    // its lease would be visible here.
    harness.Advance(1000ms);
    EXPECT_EQ(Visibility(), View::Gone);
    EXPECT_EQ(indicator->Holders(), 0);
}

// The delay counts from the first hold: 100 + 99 = 199 ms leaves the view gone and one more
// millisecond shows it, although the second hold is then just 100 ms old.
TEST_F(KitScreenTest, OverlappingLoadsShowFromTheFirstUntilTheLast) {
    auto first = indicator->Show();
    harness.Advance(100ms);
    auto second = indicator->Show();
    harness.Advance(99ms);
    EXPECT_EQ(Visibility(), View::Gone);
    harness.Advance(1ms);
    EXPECT_EQ(Visibility(), View::Visible);
    // One holder is left, so the view stays. Disposing the second lease hides it at once, with no
    // time step in between.
    first.Dispose();
    harness.Advance(500ms);
    EXPECT_EQ(Visibility(), View::Visible);
    second.Dispose();
    EXPECT_EQ(Visibility(), View::Gone);
    // A new load starts a new delay.
    auto third = indicator->Show();
    harness.Advance(199ms);
    EXPECT_EQ(Visibility(), View::Gone);
    harness.Advance(1ms);
    EXPECT_EQ(Visibility(), View::Visible);
}

// Covers the count behind the leases: a repeated Dispose takes nothing more, a move carries the
// hold along, and assigning an empty lease over a live one gives its hold back.
TEST_F(KitScreenTest, ALeaseGivesBackOneHoldOnce) {
    auto first = indicator->Show();
    auto second = indicator->Show();
    first.Dispose();
    first.Dispose();
    EXPECT_TRUE(first.IsDisposed());
    EXPECT_EQ(indicator->Holders(), 1);
    LoadingIndicatorLease moved = std::move(second);
    EXPECT_EQ(indicator->Holders(), 1);
    moved = LoadingIndicatorLease();
    EXPECT_EQ(indicator->Holders(), 0);
    // A Release without a holder leaves the count at 0. A count of -1 would swallow the next
    // load's hold.
    indicator->Release();
    EXPECT_EQ(indicator->Holders(), 0);
    EXPECT_EQ(Visibility(), View::Gone);
}

TEST_F(KitScreenTest, ALeaseOutlivingItsScreenDoesNothing) {
    auto lease = indicator->Show();
    // Drops the fixture's reference while the lease is still held. The test passes if neither
    // Dispose nor the later time step fails.
    indicator.reset();
    lease.Dispose();
    harness.Advance(1000ms);
    SUCCEED();
}

TEST_F(KitScreenTest, StatusPanelShowsItsLines) {
    auto panel = StatusPanel::Find(activity.get());
    ASSERT_TRUE(panel);
    auto title = activity->FindViewById<Platform::TextView>(UiKitResources::StatusTitleId());
    auto detail = activity->FindViewById<Platform::TextView>(UiKitResources::StatusDetailId());
    auto extra = activity->FindViewById<Platform::TextView>(UiKitResources::StatusExtraId());
    EXPECT_EQ(panel->GetView()->GetVisibility(), View::Gone);

    panel->ShowDetailed("Nothing found", "Try another name", "Source: demo");
    EXPECT_EQ(panel->GetView()->GetVisibility(), View::Visible);
    EXPECT_EQ(title->GetText(), "Nothing found");
    EXPECT_EQ(detail->GetText(), "Try another name");
    EXPECT_EQ(detail->GetVisibility(), View::Visible);
    EXPECT_EQ(extra->GetText(), "Source: demo");

    // An empty detail hides its line instead of leaving a blank one, and Show also clears the
    // extra line that ShowDetailed had filled.
    panel->Show("Offline", "");
    EXPECT_EQ(title->GetText(), "Offline");
    EXPECT_EQ(detail->GetVisibility(), View::Gone);
    EXPECT_EQ(extra->GetText(), "");
    // The detail line hidden by the previous call has to come back.
    panel->Show("Offline", "Check the network");
    EXPECT_EQ(detail->GetVisibility(), View::Visible);
    EXPECT_EQ(detail->GetText(), "Check the network");

    panel->Hide();
    EXPECT_EQ(panel->GetView()->GetVisibility(), View::Gone);
}

// Uses the base fixture, whose layout has neither view. A missing view is an ordinary null result,
// while a null activity is an argument error.
TEST_F(UiKitTest, ALayoutWithoutTheViewsGetsNone) {
    EXPECT_EQ(LoadingIndicator::Find(activity.get()), nullptr);
    EXPECT_EQ(StatusPanel::Find(activity.get()), nullptr);
    EXPECT_THROW(LoadingIndicator::Find(nullptr), Core::ArgumentNullException);
    EXPECT_THROW(StatusPanel::Find(nullptr), Core::ArgumentNullException);
}

TEST(UiKitResourcesTest, TheIdsAreRegisteredOnceByName) {
    const int loading = UiKitResources::LoadingIndicatorId();
    EXPECT_EQ(UiKitResources::LoadingIndicatorId(), loading);
    EXPECT_EQ(Platform::Resources::Instance().GetIdentifier("loading_indicator", "id"), loading);
    EXPECT_EQ(Platform::Resources::Instance().GetIdentifier("status_panel", "id"), UiKitResources::StatusPanelId());
    // Equal ids would make FindViewById return the same line for title and detail.
    EXPECT_NE(UiKitResources::StatusTitleId(), UiKitResources::StatusDetailId());
    EXPECT_NE(UiKitResources::DialogButtonBackground(), 0);
    EXPECT_EQ(Platform::Resources::Instance().GetIdentifier("dialog_button_background", "drawable"),
              UiKitResources::DialogButtonBackground());
}

}  // namespace
}  // namespace Tavro::App::Tests
