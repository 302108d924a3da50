/*
 * Checks how keys move the focus and become clicks, on the way from a keyboard key through the
 * window to the focused view and on to the activity. Small activities build layouts of known sizes
 * with ids that follow from the position, so the target of each arrow key can be worked out.
 * Further tests cover a group that loses a child during a focus request, the finder's rules on
 * bare rectangles, and a strip that scrolls along with the focus.
 */
#include <gtest/gtest.h>

#include <Qt>

#include "platform/graphics/DisplayMetrics.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/view/FocusFinder.h"
#include "platform/view/ViewGroup.h"
#include "platform/widget/Button.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

// A 3×3 grid of focusable cells; cell (r, c) has id 100 + 10r + c.
class GridActivity : public Activity {
public:
    void OnCreate(const Bundle*) override {
        auto column = std::make_shared<LinearLayout>(this, LinearLayout::Vertical);
        for (int r = 0; r < 3; ++r) {
            auto row = std::make_shared<LinearLayout>(this, LinearLayout::Horizontal);
            for (int c = 0; c < 3; ++c) {
                auto cell = std::make_shared<TextView>(this);
                cell->SetId(100 + 10 * r + c);
                cell->SetText(std::to_string(r) + "," + std::to_string(c));
                cell->SetFocusable(true);
                cell->SetOnClickListener([this](View& v) { clicks.push_back(v.GetId()); });
                cell->SetOnLongClickListener([this](View& v) {
                    longClicks.push_back(v.GetId());
                    // True marks the long click as handled, so the release of the key does not
                    // click as well.
                    return true;
                });
                // With margins of 10 on each side a cell takes up 140 by 100, so neighbours are 20
                // apart and rows and columns line up exactly.
                auto params = std::make_shared<LinearLayoutParams>(120, 80);
                params->SetMargins(10, 10, 10, 10);
                row->AddView(cell, params);
            }
            column->AddView(row);
        }
        SetContentView(column);
    }
    bool OnKeyDown(int keyCode, const KeyEvent& event) override {
        // Noted before the base class acts. A key gets this far only if the focused view has not
        // used it, which is what the key listener test reads from the list.
        activityKeys.push_back(keyCode);
        return Activity::OnKeyDown(keyCode, event);
    }
    std::vector<int> clicks, longClicks, activityKeys;
};

class FocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActivityRegistry::Instance().RegisterActivity<GridActivity>("GridActivity");
        grid = harness.StartActivity<GridActivity>(Intent(nullptr, "GridActivity"));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the grid
        // without checking it.
        ASSERT_TRUE(grid);
    }
    // No cell has the id -1, so it can stand for no focus at all.
    int Focused() { return harness.FocusedView() ? harness.FocusedView()->GetId() : -1; }
    PlatformHarness harness;
    std::shared_ptr<GridActivity> grid;
};

TEST_F(FocusTest, FirstCellTakesTheFocusAndArrowsMoveByGeometry) {
    EXPECT_EQ(Focused(), 100);
    struct Step {
        int key;
        int expected;
    };
    // The path goes right from 100 to 102, down to 122, and back over 121, 111 and 110 to 100. An
    // id that repeats, such as the second 102, is an edge: nothing lies further that way, and the
    // focus stays.
    const Step steps[] = {
        {KeyEvent::KeycodeDpadRight, 101}, {KeyEvent::KeycodeDpadRight, 102}, {KeyEvent::KeycodeDpadRight, 102},
        {KeyEvent::KeycodeDpadDown, 112},  {KeyEvent::KeycodeDpadDown, 122},  {KeyEvent::KeycodeDpadDown, 122},
        {KeyEvent::KeycodeDpadLeft, 121},  {KeyEvent::KeycodeDpadUp, 111},    {KeyEvent::KeycodeDpadLeft, 110},
        {KeyEvent::KeycodeDpadLeft, 110},  {KeyEvent::KeycodeDpadUp, 100},    {KeyEvent::KeycodeDpadUp, 100},
    };
    for (const auto& step : steps) {
        harness.PressKey(step.key);
        EXPECT_EQ(Focused(), step.expected) << "after key " << step.key;
    }
}

TEST_F(FocusTest, SearchSkipsGoneAndDisabledViewsAndHonoursNextFocusIds) {
    grid->FindViewById(101)->SetVisibility(View::Gone);
    grid->FindViewById(111)->SetEnabled(false);
    harness.PressKey(KeyEvent::KeycodeDpadRight);
    EXPECT_EQ(Focused(), 102);  // the gone cell takes no space, so 102 moved next to 100
    // After moving over, 102 has the second row below it. The explicit id overrides the search and
    // sends the focus to the lower left corner instead.
    grid->FindViewById(102)->SetNextFocusDownId(120);
    harness.PressKey(KeyEvent::KeycodeDpadDown);
    EXPECT_EQ(Focused(), 120);
    harness.PressKey(KeyEvent::KeycodeDpadUp);
    // 120 has no id set for going up, so geometry decides again and finds the cell right above it.
    EXPECT_EQ(Focused(), 110);
}

TEST_F(FocusTest, FocusListenersHearLossThenGain) {
    std::vector<std::string> heard;
    for (int id : {100, 101}) {
        // Both listeners add to one list, with + for gaining the focus and - for losing it, so the
        // list also shows which was called first.
        grid->FindViewById(id)->SetOnFocusChangeListener(
            [&heard](View& v, bool has) { heard.push_back(std::to_string(v.GetId()) + (has ? "+" : "-")); });
    }
    harness.PressKey(KeyEvent::KeycodeDpadRight);
    EXPECT_EQ(heard, (std::vector<std::string>{"100-", "101+"}));
    EXPECT_TRUE(grid->FindViewById(101)->IsFocused());
    // HasFocus also holds for a group with the focused view somewhere inside it, while IsFocused
    // is about the view itself.
    EXPECT_TRUE(grid->GetContentView()->HasFocus());
    EXPECT_EQ(grid->GetCurrentFocus()->GetId(), 101);
    // A direct request needs no neighbour: the focus jumps from the first row to the third.
    EXPECT_TRUE(grid->FindViewById(121)->RequestFocus());
    EXPECT_EQ(Focused(), 121);
}

TEST_F(FocusTest, CentreClicksOnReleaseAndAHeldKeyLongClicksInstead) {
    // A whole press, down and up, on the focused cell gives one click.
    harness.PressKey(KeyEvent::KeycodeDpadCenter);
    EXPECT_EQ(grid->clicks, std::vector<int>{100});
    harness.KeyDown(KeyEvent::KeycodeEnter);
    EXPECT_EQ(grid->clicks.size(), 1u);  // nothing on the press itself
    harness.KeyUp(KeyEvent::KeycodeEnter);
    EXPECT_EQ(grid->clicks.size(), 2u);
    // The hold gives a single long click however long it lasts, and the release adds no click, so
    // the count stays at 2.
    harness.HoldKey(KeyEvent::KeycodeDpadCenter, 3);
    EXPECT_EQ(grid->longClicks, std::vector<int>{100});
    EXPECT_EQ(grid->clicks.size(), 2u);
    // Held by time alone: 500 ms.
    harness.KeyDown(KeyEvent::KeycodeNumpadEnter);
    harness.Advance(std::chrono::milliseconds(500));
    harness.KeyUp(KeyEvent::KeycodeNumpadEnter);
    EXPECT_EQ(grid->longClicks.size(), 2u);
    EXPECT_EQ(grid->clicks.size(), 2u);
}

TEST_F(FocusTest, KeyListenerOfTheFocusedViewRunsBeforeTheActivity) {
    std::vector<int> viewKeys;
    grid->FindViewById(100)->SetOnKeyListener([&](View&, int code, const KeyEvent& e) {
        // The listener hears both the press and the release. Without this condition each key would
        // be listed twice.
        if (e.GetAction() == KeyEvent::ActionDown) viewKeys.push_back(code);
        // Only the menu key is reported as used, so it stops at the view, while the digit goes on
        // to the activity.
        return code == KeyEvent::KeycodeMenu;
    });
    harness.PressKey(KeyEvent::KeycodeMenu);
    // The digit codes follow one another, as the mapping test shows with 7 for 0 and 16 for 9, so
    // this is 12.
    harness.PressKey(KeyEvent::Keycode0 + 5);
    EXPECT_EQ(viewKeys, (std::vector<int>{KeyEvent::KeycodeMenu, KeyEvent::Keycode0 + 5}));
    EXPECT_EQ(grid->activityKeys, std::vector<int>{KeyEvent::Keycode0 + 5});
}

TEST_F(FocusTest, BackFinishesTheTopActivity) {
    // The focused cell has no use for the back key, so it passes on to the activity. With nothing
    // beneath the activity, the stack ends up empty.
    harness.PressKey(KeyEvent::KeycodeBack);
    EXPECT_TRUE(grid->IsDestroyed());
    EXPECT_TRUE(harness.TaskStack().empty());
}

TEST(KeyMappingTest, KeyboardKeysBecomeRemoteKeys) {
    struct Case {
        int qtKey;
        bool keypad;
        bool inText;
        // No value means that the key is not translated and keeps its ordinary meaning.
        std::optional<int> code;
    };
    // The same key can go two ways: Backspace is 4 outside a text field, but inside one it has to
    // stay an ordinary key so that it can delete. M, Space and the digits follow the same rule,
    // while the Menu key gives 82 even in text. The codes are plain numbers, so a change to a
    // named constant would show here.
    const Case cases[] = {
        {Qt::Key_Up, false, false, 19},      {Qt::Key_Down, false, false, 20},      {Qt::Key_Left, false, false, 21},
        {Qt::Key_Right, false, false, 22},   {Qt::Key_Return, false, false, 66},    {Qt::Key_Enter, true, false, 160},
        {Qt::Key_Select, false, false, 23},  {Qt::Key_Escape, false, false, 4},     {Qt::Key_Backspace, false, false, 4},
        {Qt::Key_Backspace, false, true, std::nullopt},                            {Qt::Key_M, false, false, 82},
        {Qt::Key_M, false, true, std::nullopt},                                    {Qt::Key_Menu, false, true, 82},
        {Qt::Key_Space, false, false, 85},   {Qt::Key_Space, false, true, std::nullopt},
        {Qt::Key_MediaTogglePlayPause, false, false, 85},                          {Qt::Key_MediaStop, false, false, 86},
        {Qt::Key_MediaPlay, false, false, 126},                                    {Qt::Key_MediaPause, false, false, 127},
        {Qt::Key_BracketLeft, false, false, 89},                                   {Qt::Key_BracketRight, false, false, 90},
        {Qt::Key_0, false, false, 7},        {Qt::Key_9, false, false, 16},         {Qt::Key_5, false, true, std::nullopt},
        {Qt::Key_Tab, false, false, 61},     {Qt::Key_A, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyMapping::FromKeyboard(c.qtKey, c.keypad, c.inText), c.code) << "Qt key " << c.qtKey << " text " << c.inText;
    }
}

TEST_F(FocusTest, KeyboardEventsReachTheScreenThroughTheWindow) {
    // Starts at the window with a Qt key, so translation and dispatch are checked together: Right
    // moves the focus, Return clicks, and Escape acts as back.
    harness.PressKeyboard(Qt::Key_Right);
    EXPECT_EQ(Focused(), 101);
    harness.PressKeyboard(Qt::Key_Return, "\r");
    EXPECT_EQ(grid->clicks, std::vector<int>{101});
    harness.PressKeyboard(Qt::Key_Escape);
    EXPECT_TRUE(grid->IsDestroyed());
}

// A view that, asked to take the focus, takes itself out of its group instead (as a placeholder
// replaced on first focus does).
class SelfRemovingView : public View {
public:
    using View::View;
    bool RequestFocus(int direction) override {
        (void)direction;
        // The group's list shrinks while the group is still going through it. With this view at
        // index 0, cell 301 moves from 1 to 0, so a loop that simply went on to index 1 would land
        // on 302. The group may also have held the last reference, so the caller must keep the
        // view alive until this returns.
        GetParent()->RemoveView(this);
        // Says that the focus was not taken, which makes the group try its next child.
        return false;
    }
};

class ChangingChildrenActivity : public Activity {
public:
    void OnCreate(const Bundle*) override {
        group = std::make_shared<LinearLayout>(this, LinearLayout::Vertical);
        // Added first, so the search for the first focus asks it before the two cells.
        group->AddView(std::make_shared<SelfRemovingView>(this));
        for (int id : {301, 302}) {
            auto cell = std::make_shared<TextView>(this);
            cell->SetId(id);
            cell->SetFocusable(true);
            group->AddView(cell, std::make_shared<LinearLayoutParams>(100, 50));
        }
        auto frame = std::make_shared<FrameLayout>(this);
        frame->AddView(group);
        SetContentView(frame);
    }
    std::shared_ptr<LinearLayout> group;
};

TEST(GroupFocusTest, AChildLeavingTheGroupDuringAFocusRequestSkipsNoOtherChild) {
    PlatformHarness harness;
    ActivityRegistry::Instance().RegisterActivity<ChangingChildrenActivity>("ChangingChildrenActivity");
    auto activity = harness.StartActivity<ChangingChildrenActivity>(Intent(nullptr, "ChangingChildrenActivity"));
    ASSERT_TRUE(activity);
    ASSERT_NE(harness.FocusedView(), nullptr);
    EXPECT_EQ(harness.FocusedView()->GetId(), 301) << "the next child in order takes the focus";
    // Three children were added. Two remaining ones show that the view was really asked and
    // removed itself.
    EXPECT_EQ(activity->group->GetChildCount(), 2);
}

TEST(FocusFinderTest, PrefersViewsInTheBeamOverCloserOnesBeside) {
    const Rect source{0, 0, 100, 100};
    // For a search to the right, the beam is the height of the source, from 0 to 100. This one
    // lies inside it, 200 away. The next spans 150 to 250 and misses the beam, although it is only
    // 20 away.
    const Rect inBeamFar{300, 0, 400, 100};
    const Rect besideNear{120, 150, 220, 250};
    EXPECT_TRUE(FocusFinder::IsCandidate(source, inBeamFar, View::FocusRight));
    EXPECT_TRUE(FocusFinder::BeamsOverlap(source, inBeamFar, View::FocusRight));
    EXPECT_FALSE(FocusFinder::BeamsOverlap(source, besideNear, View::FocusRight));
    EXPECT_FALSE(FocusFinder::IsCandidate(source, inBeamFar, View::FocusLeft));
    // Straight below the source and just as wide, it does not reach past the right edge at 100, so
    // it cannot be a target for going right.
    EXPECT_FALSE(FocusFinder::IsCandidate(source, Rect{0, 200, 100, 300}, View::FocusRight));
}

// A strip of cards that scrolls to keep the focused card in view, as card rows do.
class Strip : public ViewGroup {
public:
    using ViewGroup::ViewGroup;
    void RequestChildFocus(View* child, View* focused) override {
        // The focused view may sit deeper than a direct child, so its rectangle is first converted
        // to the coordinates of the strip.
        ScrollRectIntoView(OffsetDescendantRect(focused));
        // Still needed after the scrolling: the base class has to learn which child now has the
        // focus.
        ViewGroup::RequestChildFocus(child, focused);
    }

protected:
    void OnMeasure(int w, int h) override {
        // The cards get their fixed size whatever room the strip has, so together they can be
        // wider than the strip and give it something to scroll.
        for (auto& child : Children()) child->Measure(MeasureSpec::MakeMeasureSpec(200, MeasureSpec::Exactly), MeasureSpec::MakeMeasureSpec(100, MeasureSpec::Exactly));
        SetMeasuredDimension(ResolveSize(500, w), ResolveSize(100, h));
    }
    void OnLayout(bool, int, int, int, int) override {
        int x = 0;
        for (auto& child : Children()) {
            // A card is 200 wide with a gap of 10, so card i starts at 210 x i. The sixth covers
            // 1050 to 1250.
            child->Layout(x, 0, x + 200, 100);
            x += 210;
        }
    }
};

class StripActivity : public Activity {
public:
    void OnCreate(const Bundle*) override {
        strip = std::make_shared<Strip>(this);
        for (int i = 0; i < 6; ++i) {
            auto card = std::make_shared<TextView>(this);
            card->SetId(200 + i);
            card->SetFocusable(true);
            strip->AddView(card);
        }
        auto frame = std::make_shared<FrameLayout>(this);
        // At 500 wide the strip shows two whole cards and the first 80 of the third, which starts
        // at 420.
        frame->AddView(strip, std::make_shared<FrameLayoutParams>(500, 100));
        SetContentView(frame);
    }
    std::shared_ptr<Strip> strip;
};

TEST(ScrollingRowTest, FocusMovesAlongAStripAndScrollsItIntoView) {
    PlatformHarness harness;
    ActivityRegistry::Instance().RegisterActivity<StripActivity>("StripActivity");
    auto activity = harness.StartActivity<StripActivity>(Intent(nullptr, "StripActivity"));
    for (int i = 1; i < 6; ++i) harness.PressKey(KeyEvent::KeycodeDpadRight);
    EXPECT_EQ(harness.FocusedView()->GetId(), 205);
    // The last card ends at 1250. Taking away the visible 500 gives 750, the smallest scroll that
    // shows the card whole.
    EXPECT_EQ(activity->strip->GetScrollX(), 210 * 5 + 200 - 500);
    const Rect shown = harness.FocusedView()->GetRectInWindow();
    // In the window the scroll is already taken off: 1250 - 750 = 500, the right edge of the
    // strip.
    EXPECT_EQ(shown.Right, 500);
    for (int i = 1; i < 6; ++i) harness.PressKey(KeyEvent::KeycodeDpadLeft);
    EXPECT_EQ(harness.FocusedView()->GetId(), 200);
    // The first card starts at 0, so the strip has to be all the way back for the card to be seen
    // whole.
    EXPECT_EQ(activity->strip->GetScrollX(), 0);
}

}  // namespace
}  // namespace Tavro::Platform::Tests
