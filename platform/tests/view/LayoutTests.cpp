/*
 * Exercises view layout, text measuring, animation and message posting on a headless harness with
 * a 1280 by 720 window. The fixture starts one activity whose frame holds a row of four cells and
 * a text label pinned to a corner, then runs a layout pass, so each test begins with settled
 * geometry. A test changes a view, then drives the harness by a layout pass, a clock step or a
 * loop turn before it reads the result. Expected positions are worked out from the sizes and
 * margins set in the activity.
 */
#include <gtest/gtest.h>

#include "core/Errors.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/view/Gravity.h"
#include "platform/view/ViewPropertyAnimator.h"
#include "platform/view/ViewTreeObserver.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform::Tests {
namespace {

using namespace std::chrono_literals;
using Testing::PlatformHarness;

class LayoutActivity : public Activity {
public:
    // Cells 0 to 2 are fixed at 100 by 50, and cell 3 has no width of its own but a weight of 1.
    // The tests address them by these indexes, so the order of adding matters.
    void OnCreate(const Bundle*) override {
        auto frame = std::make_shared<FrameLayout>(this);
        row = std::make_shared<LinearLayout>(this, LinearLayout::Horizontal);
        for (int i = 0; i < 3; ++i) {
            auto v = std::make_shared<View>(this);
            auto params = std::make_shared<LinearLayoutParams>(100, 50);
            params->SetMargins(10, 5, 10, 5);
            row->AddView(v, params);
            cells.push_back(v);
        }
        auto weighted = std::make_shared<View>(this);
        row->AddView(weighted, std::make_shared<LinearLayoutParams>(0, 50, 1.0f));
        cells.push_back(weighted);
        frame->AddView(row, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));

        corner = std::make_shared<TextView>(this);
        corner->SetText("corner");
        // Opposite edges are measured from the window: right is 1280 - 20 = 1260 and bottom is 720
        // - 30 = 690, which puts the top left corner at 1180, 650.
        auto cornerParams = std::make_shared<FrameLayoutParams>(80, 40, Gravity::Bottom | Gravity::Right);
        cornerParams->RightMargin = 20;
        cornerParams->BottomMargin = 30;
        frame->AddView(corner, cornerParams);
        SetContentView(frame);
    }
    std::shared_ptr<LinearLayout> row;
    std::vector<std::shared_ptr<View>> cells;
    std::shared_ptr<TextView> corner;
};

// The activity has to be registered under its name before the intent can start it. The closing
// layout pass gives the views their bounds, without which positions could not be read straight
// away.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActivityRegistry::Instance().RegisterActivity<LayoutActivity>("LayoutActivity");
        activity = harness.StartActivity<LayoutActivity>(Intent(nullptr, "LayoutActivity"));
        harness.Layout();
    }
    PlatformHarness harness;
    std::shared_ptr<LayoutActivity> activity;
};

// Each fixed cell takes 10 + 100 + 10 = 120 across, so the lefts are 10, 130 and 250, and the
// third cell's margin ends at 360. The weighted cell gets the remaining 920, up to 1280. The row
// wraps to 5 + 50 + 5 = 60 high.
TEST_F(LayoutTest, LinearLayoutPlacesMarginsAndSharesSpareSpaceByWeight) {
    const auto& c = activity->cells;
    EXPECT_EQ(c[0]->GetLeft(), 10);
    EXPECT_EQ(c[0]->GetTop(), 5);
    EXPECT_EQ(c[1]->GetLeft(), 130);
    EXPECT_EQ(c[2]->GetLeft(), 250);
    EXPECT_EQ(c[3]->GetLeft(), 360);
    EXPECT_EQ(c[3]->GetRight(), 1280);
    EXPECT_EQ(activity->row->GetHeight(), 60);
}

TEST_F(LayoutTest, GoneTakesNoSpaceInvisibleKeepsIt) {
    auto& c = activity->cells;
    c[0]->SetVisibility(View::Invisible);
    harness.Layout();
    EXPECT_EQ(c[1]->GetLeft(), 130);
    EXPECT_FALSE(c[0]->IsShown());
    // Gone drops the cell's 100 width and both its margins, so the next cell moves from 130 to 10,
    // where the first one stood.
    c[0]->SetVisibility(View::Gone);
    harness.Layout();
    EXPECT_EQ(c[1]->GetLeft(), 10);
    EXPECT_EQ(c[0]->GetVisibility(), View::Gone);
}

TEST_F(LayoutTest, FrameLayoutPlacesByGravityAndMargins) {
    const auto& corner = activity->corner;
    EXPECT_EQ(corner->GetRight(), 1280 - 20);
    EXPECT_EQ(corner->GetBottom(), 720 - 30);
    EXPECT_EQ(corner->GetWidth(), 80);
    const auto location = corner->GetLocationOnScreen();
    EXPECT_EQ(location[0], 1280 - 100);
    EXPECT_EQ(location[1], 720 - 70);
    // SetY moves the view without a layout pass, and the screen location follows at once.
    corner->SetY(10.0f);
    EXPECT_EQ(corner->GetLocationOnScreen()[1], 10);
}

TEST_F(LayoutTest, GlobalLayoutListenersHearEachPass) {
    int passes = 0;
    // The listener joins after the fixture's own layout pass, so the count covers just what the
    // text changes below cause: one pass for one change.
    const auto id = activity->corner->GetViewTreeObserver().AddOnGlobalLayoutListener([&] { ++passes; });
    EXPECT_TRUE(activity->corner->GetViewTreeObserver().IsAlive());
    activity->corner->SetText("longer corner text");
    harness.RunUntilIdle();
    EXPECT_EQ(passes, 1);
    activity->corner->GetViewTreeObserver().RemoveOnGlobalLayoutListener(id);
    activity->corner->SetText("again");
    harness.RunUntilIdle();
    EXPECT_EQ(passes, 1);
}

// A view without a parent has its own listeners, which join the window's when it is attached. Ids
// must therefore differ between the two observers beforehand, or removing one listener later could
// hit another.
TEST_F(LayoutTest, ListenerIdsTakenBeforeAttachingStillRemoveTheListener) {
    auto late = std::make_shared<TextView>(activity.get());
    int early = 0, other = 0;
    const auto earlyId = late->GetViewTreeObserver().AddOnGlobalLayoutListener([&] { ++early; });
    const auto otherId = activity->corner->GetViewTreeObserver().AddOnGlobalLayoutListener([&] { ++other; });
    EXPECT_NE(earlyId, otherId);
    activity->row->AddView(late, std::make_shared<LinearLayoutParams>(50, 50));
    harness.RunUntilIdle();
    EXPECT_EQ(early, 1);
    EXPECT_EQ(other, 1);

    late->GetViewTreeObserver().RemoveOnGlobalLayoutListener(earlyId);
    activity->corner->SetText("changed");
    harness.RunUntilIdle();
    EXPECT_EQ(early, 1);
    EXPECT_EQ(other, 2) << "removing by the early id leaves other listeners alone";
}

// At 20 px text in a box exactly 120 px wide the title needs several lines. A limit of one line
// with an ellipsis at the end cuts it; a limit of 0 lifts the restriction, so the same measure
// gives more than two lines.
TEST_F(LayoutTest, TextEllipsizesAtItsLineLimit) {
    auto text = std::make_shared<TextView>();
    text->SetTextSize(TypedValue::ComplexUnitPx, 20);
    text->SetText("A rather long title that will never fit into such a narrow box");
    text->SetMaxLines(1);
    text->SetEllipsize(TruncateAt::End);
    text->Measure(MeasureSpec::MakeMeasureSpec(120, MeasureSpec::Exactly), MeasureSpec::MakeMeasureSpec(0, MeasureSpec::Unspecified));
    EXPECT_EQ(text->GetLineCount(), 1);
    EXPECT_TRUE(text->IsEllipsized());
    text->SetMaxLines(0);
    text->SetEllipsize(TruncateAt::None);
    text->Measure(MeasureSpec::MakeMeasureSpec(120, MeasureSpec::Exactly), MeasureSpec::MakeMeasureSpec(0, MeasureSpec::Unspecified));
    EXPECT_GT(text->GetLineCount(), 2);
    EXPECT_FALSE(text->IsEllipsized());
    text->SetPaintFlags(text->GetPaintFlags() | TextView::StrikeThruTextFlag);
    EXPECT_EQ(text->GetPaintFlags() & 0x10, 0x10);
}

TEST_F(LayoutTest, DensityIsWindowHeightOver540) {
    EXPECT_FLOAT_EQ(DisplayMetrics::Current().Density, 720.0f / 540.0f);
    // DpToPx rounds by adding a half and truncating: 48 * 720 / 540 is 64, and 64.5 truncates back
    // to 64.
    EXPECT_EQ(DpToPx(48), static_cast<int>(48 * 720.0f / 540.0f + 0.5f));
    EXPECT_FLOAT_EQ(DisplayMetrics::ForWindow(1920, 1080).Density, 2.0f);
}

TEST_F(LayoutTest, AlphaFadeRunsOnTheClockAndEndsWithItsAction) {
    auto& view = activity->corner;
    bool ended = false;
    // No Start call is needed: the animation gets going by itself once the clock moves. The first
    // step stops at half of 220 ms, and the second brings the total to 230 ms, past the end.
    view->Animate().Alpha(0.0f).SetDuration(220ms).WithEndAction([&] {
        ended = true;
        view->SetVisibility(View::Gone);
    });
    harness.Advance(110ms);
    EXPECT_GT(view->GetAlpha(), 0.0f);
    EXPECT_LT(view->GetAlpha(), 1.0f);
    EXPECT_FALSE(ended);
    harness.Advance(120ms);
    EXPECT_TRUE(ended);
    EXPECT_FLOAT_EQ(view->GetAlpha(), 0.0f);
    EXPECT_EQ(view->GetVisibility(), View::Gone);
}

TEST_F(LayoutTest, ANewAnimationCancelsTheRunningOneAndScaleZeroFinishesAtOnce) {
    auto& view = activity->corner;
    int firstEnds = 0, secondEnds = 0;
    view->Animate().Alpha(0.0f).SetDuration(800ms).WithEndAction([&] { ++firstEnds; });
    harness.Advance(100ms);
    // Replacing the animation after 100 of its 800 ms drops the first end action for good. The
    // 1000 ms step would have been long enough for both.
    view->Animate().Alpha(1.0f).SetDuration(800ms).WithEndAction([&] { ++secondEnds; });
    harness.Advance(1000ms);
    EXPECT_EQ(firstEnds, 0);
    EXPECT_EQ(secondEnds, 1);
    // With a scale of 0, Start sets the final value before it returns, so no clock step follows.
    // The scale is static and shared by all animations, hence the reset to 1 at the end.
    ViewPropertyAnimator::SetDurationScale(0.0f);
    view->Animate().Alpha(0.35f).SetDuration(220ms).Start();
    EXPECT_FLOAT_EQ(view->GetAlpha(), 0.35f);
    ViewPropertyAnimator::SetDurationScale(1.0f);
}

TEST_F(LayoutTest, ViewPostsNestTwoTurnsDeep) {
    std::vector<int> order;
    auto& view = activity->corner;
    view->Post([&] {
        order.push_back(1);
        // The inner post joins the queue while the outer one runs, so it waits for the next turn
        // rather than running in the same one.
        view->Post([&] { order.push_back(2); });
    });
    harness.RunOne();
    EXPECT_EQ(order, std::vector<int>{1});
    harness.RunOne();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(LayoutTest, TreeOperationsFindAndRemoveViews) {
    auto& row = activity->row;
    const int id = View::GenerateViewId();
    auto extra = std::make_shared<View>();
    extra->SetId(id);
    row->AddView(extra, 0);
    EXPECT_EQ(row->GetChildAt(0), extra);
    EXPECT_EQ(activity->FindViewById(id), extra);
    EXPECT_EQ(extra->GetParent(), row.get());
    // The view already has a parent, and adding it again throws instead of moving it.
    EXPECT_THROW(row->AddView(extra), Core::InvalidOperationException);
    row->RemoveView(extra);
    EXPECT_EQ(activity->FindViewById(id), nullptr);
    EXPECT_EQ(extra->GetParent(), nullptr);
    EXPECT_FALSE(extra->IsAttachedToWindow());
    row->RemoveAllViews();
    EXPECT_EQ(row->GetChildCount(), 0);
}

}  // namespace
}  // namespace Tavro::Platform::Tests
