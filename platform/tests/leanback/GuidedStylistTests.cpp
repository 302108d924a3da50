/*
 * Checks how a guided step takes custom stylists for its action rows and its guidance panel. Show
 * stores the guidance stylist and a fragment factory in static fields, then starts
 * TabHostActivity; the factory builds a StyledStep, which reads the stored stylist while it is
 * being set up. The fixture keeps a pointer to that step so tests can inspect its views and the
 * texts edited in it. The static fields must be set before the activity starts and are reset after
 * each test.
 */
#include <gtest/gtest.h>

#include "platform/app/LayoutInflater.h"
#include "platform/content/Resources.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Drawable.h"
#include "platform/leanback/GuidedStepSupportFragment.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/tests/leanback/LeanbackTestSupport.h"
#include "platform/widget/EditText.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

// Titles run as a marquee after the platform's binding; editable titles keep their field.
class MarqueeStylist : public GuidedActionsStylist {
public:
    // The base class binds first, so the marquee settings land on top of its own and are not
    // overwritten. This runs again on a rebind, which is how the marquee survives
    // NotifyActionChanged. An EditText is also a TextView, so the cast is what tells an editable
    // title apart and leaves it alone.
    void OnBindViewHolder(ViewHolder& holder, const std::shared_ptr<GuidedAction>& action) override {
        GuidedActionsStylist::OnBindViewHolder(holder, action);
        TextView* title = holder.GetTitleView();
        if (!title || dynamic_cast<EditText*>(title)) return;
        title->SetSingleLine(true);
        title->SetHorizontallyScrolling(true);
        title->SetEllipsize(TruncateAt::Marquee);
        title->SetMarqueeRepeatLimit(-1);
        title->SetSelected(true);
    }
};

// A layout of its own: a large icon view for a picture (a QR code, say).
class PictureGuidanceStylist : public GuidanceStylist {
public:
    int OnProvideLayoutId() override {
        // The static makes the registration run once, on the first call, and later calls return
        // the same id. The factory captures nothing, so it stays valid after the stylist that
        // registered it is gone.
        static const int id = LayoutInflater::Register("test_picture_guidance", [](Context& context) -> std::shared_ptr<View> {
            auto column = std::make_shared<LinearLayout>(&context, LinearLayout::Vertical);
            auto title = std::make_shared<TextView>(&context);
            // The stylist finds its views by these ids, so a custom layout has to set them. This
            // one has no view for the description, and GetDescriptionView gives null as a result.
            title->SetId(LeanbackStyle::GuidanceTitleId());
            column->AddView(title);
            auto icon = std::make_shared<ImageView>(&context);
            icon->SetId(LeanbackStyle::GuidanceIconId());
            column->AddView(icon, std::make_shared<LinearLayoutParams>(300, 300));
            return column;
        });
        return id;
    }
};

// Wraps the platform's guidance view under a preview of its own.
class PreviewGuidanceStylist : public GuidanceStylist {
public:
    // The base class still creates the real guidance view, so its title and description getters
    // keep working on the wrapped result. The preview is added first, which places it above in the
    // vertical column. The inner view is checked before it is added, and the preview is kept as a
    // member so the test can measure it.
    std::shared_ptr<View> OnCreateView(Context& context, ViewGroup* container, const Guidance& guidance) override {
        auto inner = GuidanceStylist::OnCreateView(context, container, guidance);
        auto wrapper = std::make_shared<LinearLayout>(container ? container->GetContext() : &context, LinearLayout::Vertical);
        Preview = std::make_shared<View>(&context);
        Preview->SetBackgroundColor(Color::Red);
        wrapper->AddView(Preview, std::make_shared<LinearLayoutParams>(420, 236));
        if (inner) wrapper->AddView(inner);
        return wrapper;
    }
    std::shared_ptr<View> Preview;
};

struct StepOptions {
    std::shared_ptr<GuidanceStylist> guidance;
};

// The row stylist is fixed, while the guidance stylist comes from a static field because the step
// is created by a factory and its stylist is asked for during start-up. A null there selects the
// platform's own. The guidance carries a drawable, so its icon view is expected to be visible.
class StyledStep : public GuidedStepSupportFragment {
public:
    static inline std::shared_ptr<GuidanceStylist> NextGuidanceStylist;
    GuidanceStylist::Guidance OnCreateGuidance(const Bundle*) override {
        return {"Pairing", "Scan the code", "Account", std::make_shared<ColorDrawable>(Color::Blue)};
    }
    std::shared_ptr<GuidanceStylist> OnCreateGuidanceStylist() override {
        return NextGuidanceStylist ? NextGuidanceStylist : GuidedStepSupportFragment::OnCreateGuidanceStylist();
    }
    std::shared_ptr<GuidedActionsStylist> OnCreateActionsStylist() override { return std::make_shared<MarqueeStylist>(); }
    void OnCreateActions(std::vector<std::shared_ptr<GuidedAction>>& actions, const Bundle*) override {
        // Each row has its own builder because a builder keeps its values between builds. With a
        // shared one, the last row would also become editable.
        GuidedAction::Builder builder(nullptr);
        actions.push_back(builder.Id(1).Title("A title far too long to fit in the row of the action list at all").Build());
        GuidedAction::Builder editable(nullptr);
        actions.push_back(editable.Id(2).Title("Code").Editable(true).EditInputType(0x12).Build());
        GuidedAction::Builder last(nullptr);
        actions.push_back(last.Id(3).Title("Done").Build());
    }
    // In this step the title is the part being edited, so the new text is read from there.
    // Returning ActionIdNext moves on to the row after it.
    std::int64_t OnGuidedActionEditedAndProceed(std::shared_ptr<GuidedAction> action) override {
        Edited.push_back(action->GetTitle());
        return GuidedAction::ActionIdNext;
    }
    std::vector<std::string> Edited;
};

// TAB in a text field raises NEXT, as a form screen's activity hook does.
class TabHostActivity : public FragmentHostActivity {
public:
    bool DispatchKeyEvent(const KeyEvent& event) override {
        // Only the key-down of Tab with a text field in focus is turned into the editor action.
        // The key-up, and Tab anywhere else, go the usual way.
        if (event.GetKeyCode() == KeyEvent::KeycodeTab && event.GetAction() == KeyEvent::ActionDown) {
            if (auto* field = dynamic_cast<EditText*>(GetCurrentFocus().get())) return field->OnEditorAction(EditorInfo::ImeActionNext);
        }
        return FragmentHostActivity::DispatchKeyEvent(event);
    }
};

class GuidedStylistTest : public ::testing::Test {
protected:
    // Both static fields are filled before StartActivity, since the host creates the step from
    // them. The factory also stores the step in the fixture, where it is null until the activity
    // has started. The stylist is moved in, so a test that needs it later keeps a pointer of its
    // own.
    void Show(std::shared_ptr<GuidanceStylist> guidance) {
        ActivityRegistry::Instance().RegisterActivity<TabHostActivity>("TabHostActivity");
        StyledStep::NextGuidanceStylist = std::move(guidance);
        FragmentHostActivity::MakeFragment = [this] {
            step = std::make_shared<StyledStep>();
            return step;
        };
        harness.StartActivity(Intent(nullptr, "TabHostActivity"));
        harness.Layout();
    }
    // The factory holds a raw pointer to this fixture, and its static field outlives the test.
    // Clearing it keeps a later host from calling into a destroyed object, and clearing the
    // stylist keeps it out of the next test.
    void TearDown() override {
        FragmentHostActivity::MakeFragment = nullptr;
        StyledStep::NextGuidanceStylist = nullptr;
    }
    PlatformHarness harness;
    std::shared_ptr<StyledStep> step;
};

// Row 0 is a plain title and row 1 an editable one, so the two show both branches of the marquee
// binding. The change to "Short" then goes through a rebind, which must bring the new text and
// still end with the marquee.
TEST_F(GuidedStylistTest, ActionsStylistRunsAfterThePlatformBinding) {
    Show(nullptr);
    auto* title = step->GetActionViewHolder(0)->GetTitleView();
    EXPECT_EQ(title->GetEllipsize(), TruncateAt::Marquee);
    EXPECT_EQ(title->GetMarqueeRepeatLimit(), -1);
    EXPECT_TRUE(title->IsSelected());
    EXPECT_TRUE(title->IsSingleLine());
    auto* field = step->GetActionViewHolder(1)->GetTitleView();
    EXPECT_TRUE(dynamic_cast<EditText*>(field));
    EXPECT_NE(field->GetEllipsize(), TruncateAt::Marquee);
    // A rebind keeps the marquee.
    step->FindActionById(1)->SetTitle("Short");
    step->NotifyActionChanged(0);
    EXPECT_EQ(step->GetActionViewHolder(0)->GetTitleView()->GetText(), "Short");
    EXPECT_EQ(step->GetActionViewHolder(0)->GetTitleView()->GetEllipsize(), TruncateAt::Marquee);
    EXPECT_EQ(step->GetGuidanceStylist()->GetIconView()->GetVisibility(), View::Visible);
}

TEST_F(GuidedStylistTest, TitleEditsWithDigitsAndTabMovesOn) {
    Show(nullptr);
    EXPECT_EQ(step->GetActionViewHolder(1)->GetTitleView()->GetText(), "Code");
    step->SetSelectedActionPosition(1);
    harness.Layout();
    harness.PressKey(KeyEvent::KeycodeDpadCenter);
    harness.Layout();
    ASSERT_TRUE(step->IsEditing());
    auto* field = dynamic_cast<EditText*>(harness.FocusedView());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetText(), "");  // the number filter drops the letters of the title
    harness.TypeText("12a34");  // a number password takes digits only
    // Tab goes through the activity's key hook and ends the edit as NEXT would. Typing "12a34"
    // leaves "1234", which is stored as the title and logged once, and the focus lands on the item
    // view at position 2.
    harness.PressKey(KeyEvent::KeycodeTab);
    harness.Layout();
    EXPECT_FALSE(step->IsEditing());
    EXPECT_EQ(step->FindActionById(2)->GetTitle(), "1234");
    EXPECT_EQ(step->Edited, std::vector<std::string>{"1234"});
    EXPECT_EQ(harness.FocusedView(), step->GetActionViewHolder(2)->GetItemView().get());
}

// The step supplies a description although this layout has no place for it, so binding must
// tolerate the missing view. The bitmap is set after the step is shown, and the icon keeps the
// width of 300 from its layout parameters.
TEST_F(GuidedStylistTest, GuidanceFromItsOwnLayoutTakesAPicture) {
    Show(std::make_shared<PictureGuidanceStylist>());
    auto* stylist = step->GetGuidanceStylist();
    ASSERT_NE(stylist->GetIconView(), nullptr);
    EXPECT_EQ(stylist->GetTitleView()->GetText(), "Pairing");
    EXPECT_EQ(stylist->GetDescriptionView(), nullptr);  // this layout has none
    stylist->GetIconView()->SetImageBitmap(Bitmap::CreateBitmap(300, 300));
    stylist->GetIconView()->SetContentDescription(std::string("QR code"));
    harness.Layout();
    EXPECT_EQ(stylist->GetIconView()->GetWidth(), 300);
}

TEST_F(GuidedStylistTest, GuidanceWrappedUnderAPreviewAndDescriptionSetLater) {
    auto preview = std::make_shared<PreviewGuidanceStylist>();
    Show(preview);
    ASSERT_TRUE(preview->Preview);
    EXPECT_EQ(preview->Preview->GetWidth(), 420);
    // The added 1 lets the two edges touch: a preview ending at 236 with a title starting at 236
    // passes, since 236 is less than 237. A title that starts higher than the preview's end fails.
    EXPECT_LT(preview->Preview->GetRectInWindow().Bottom, step->GetGuidanceStylist()->GetTitleView()->GetRectInWindow().Top + 1);
    // Writes straight to the view after binding, past the guidance data. The layout that follows
    // must keep this text and not put the step's own description back.
    step->GetGuidanceStylist()->GetDescriptionView()->SetText("Position 3 of 7");
    harness.Layout();
    EXPECT_EQ(step->GetGuidanceStylist()->GetDescriptionView()->GetText(), "Position 3 of 7");
    EXPECT_GT(step->GetGuidanceStylist()->GetDescriptionView()->GetHeight(), 0);
}

}  // namespace
}  // namespace Tavro::Platform::Tests
