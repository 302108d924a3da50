/*
 * Builds a screen with a letter bar above a grid fragment and keeps the prefix both work from. A
 * bar click changes m_prefix here first and then hands it to the fragment's Reload, which does the
 * loading and calls back for the status, the busy indicator and the header. The header callback
 * also carries the first-row flag that the UP key handling reads. OnCreate has to settle the
 * prefix before it builds the bar and attaches a new fragment, because both read it.
 */
#include "app/catalogue/CategoryGridActivity.h"

#include "app/catalogue/CategoryGridFragment.h"
#include "app/catalogue/CategoryTable.h"
#include "app/catalogue/ScreenHeader.h"
#include "app/uikit/Palette.h"
#include "app/uikit/StatusPanel.h"
#include "core/Errors.h"
#include "platform/app/Bundle.h"
#include "platform/app/Context.h"
#include "platform/app/Fragment.h"
#include "platform/app/Intent.h"
#include "platform/content/Resources.h"
#include "platform/graphics/Drawable.h"
#include "platform/view/Gravity.h"
#include "platform/view/KeyEvent.h"
#include "platform/view/LayoutParams.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/HorizontalScrollView.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Platform::FrameLayoutParams;
using Platform::LayoutParams;
using Platform::LinearLayoutParams;

// An empty text counts as blank too, since the search then finds no character at all.
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

int Id(const char* name) { return Platform::Resources::Instance().RegisterIdentifier(name, "id"); }

// The bar button colours: the shared card palette.
struct BarColours {
    Platform::ColorInt Fill = Palette::InactiveFill();
    Platform::ColorInt Border = Palette::UnfocusedBorder();
    Platform::ColorInt Text = Palette::ActiveText();
    Platform::ColorInt FocusedFill = Palette::ActiveFill();
    Platform::ColorInt FocusedBorder = Palette::ActiveText();
};

// Built on the first call and shared afterwards, so the palette is read once and the focus
// listeners need not capture any colours.
const BarColours& Colours() {
    static const BarColours colours;
    return colours;
}

}  // namespace

// The id is registered once and kept, because the layout, the fragment transaction, the lookup
// after a restore and the key handling must all use the same number.
int CategoryGridActivity::FragmentContainerId() {
    static const int id = Id("category_grid_fragment");
    return id;
}

int CategoryGridActivity::LetterBarId() {
    static const int id = Id("category_grid_letter_bar");
    return id;
}

void CategoryGridActivity::Start(Platform::Context* context, std::int32_t kind, const std::string& prefix) {
    if (!context) throw Core::ArgumentNullException("context");
    if (IsBlank(prefix)) throw Core::ArgumentException("The prefix must not be empty.", "prefix");
    Platform::Intent intent(context, ClassName);
    intent.PutExtra(CategoryGridKindExtra, kind);
    intent.PutExtra(CategoryGridPrefixExtra, prefix);
    context->StartActivity(intent);
}

std::shared_ptr<Platform::View> CategoryGridActivity::CreateLayout() {
    auto root = std::make_shared<Platform::FrameLayout>(this);
    auto column = std::make_shared<Platform::LinearLayout>(this, Platform::LinearLayout::Vertical);
    auto barFrame = std::make_shared<Platform::HorizontalScrollView>(this);
    auto bar = std::make_shared<Platform::LinearLayout>(this, Platform::LinearLayout::Horizontal);
    bar->SetId(LetterBarId());
    barFrame->AddView(bar, std::make_shared<FrameLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent));
    auto barParams = std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent);
    barParams->SetMargins(48, 24, 48, 0);
    column->AddView(barFrame, barParams);
    auto container = std::make_shared<Platform::FrameLayout>(this);
    container->SetId(FragmentContainerId());
    // Zero height with weight 1 gives the grid all the height that the bar leaves over.
    column->AddView(container, std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, 0, 1.0f));
    root->AddView(column, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
    // This comes after the column because a FrameLayout draws later children on top, and the
    // overlays have to cover the grid.
    ScreenHeader::AddOverlays(*root, *this);
    return root;
}

void CategoryGridActivity::OnCreate(const Platform::Bundle* savedInstanceState) {
    Activity::OnCreate(savedInstanceState);
    SetContentView(CreateLayout());
    m_overlays = ScreenOverlays::Find(this);
    m_letterBar = FindViewById<Platform::LinearLayout>(LetterBarId());
    std::optional<std::string> saved;
    if (savedInstanceState) saved = savedInstanceState->GetString(CategoryGridPrefixState);
    // The saved prefix wins over the intent's: a screen started with "B" and lengthened to "BA"
    // comes back as "BA", although its intent still says "B".
    m_prefix = saved ? *saved : PrefixFromIntent();
    BuildLetterBar();
    // Child 0 is the back button, which BuildLetterBar adds first; DispatchKeyEvent relies on the
    // same position.
    if (m_letterBar && m_letterBar->GetChildCount() > 0) m_letterBar->GetChildAt(0)->RequestFocus();
    if (!savedInstanceState) {
        // A new fragment copies the prefix from this activity in its own OnCreate, so m_prefix
        // must hold its final value before the transaction is committed.
        m_fragment = std::make_shared<CategoryGridFragment>();
        GetSupportFragmentManager().BeginTransaction().Replace(FragmentContainerId(), m_fragment).Commit();
    } else {
        // After a recreation the fragment manager has already brought the fragment back, so it is
        // looked up by its container rather than replaced. No load is started here because the
        // fragment's OnResume does that.
        m_fragment = std::dynamic_pointer_cast<CategoryGridFragment>(
            GetSupportFragmentManager().FindFragmentById(FragmentContainerId()));
        // The restored fragment was made before the prefix was read back: it takes it now.
        if (m_fragment) {
            m_fragment->SetPrefix(m_prefix);
            m_fragment->UpdateTitle();
        }
    }
}

void CategoryGridActivity::OnSaveInstanceState(Platform::Bundle& outState) {
    outState.PutString(CategoryGridPrefixState, m_prefix);
    Activity::OnSaveInstanceState(outState);
}

// A screen without an intent or without the kind extra counts as primary.
bool CategoryGridActivity::IsSecondary() const {
    const auto* intent = GetIntent();
    return intent && intent->GetIntExtra(CategoryGridKindExtra, CatalogueKind::Primary) == CatalogueKind::Secondary;
}

std::string CategoryGridActivity::PrefixFromIntent() const {
    const auto* intent = GetIntent();
    if (!intent) return DefaultPrefix;
    return intent->GetStringExtra(CategoryGridPrefixExtra).value_or(DefaultPrefix);
}

void CategoryGridActivity::ShowStatus(const std::string& title, const std::optional<std::string>& detail) {
    m_overlays.ShowStatus(title, detail);
}

void CategoryGridActivity::HideStatus() { m_overlays.HideStatus(); }

std::optional<LoadingIndicatorLease> CategoryGridActivity::ShowLoading() { return m_overlays.ShowBusy(); }

// The fragment calls this on a selection change and when it clears the grid. The flag is kept for
// DispatchKeyEvent, so a caller that shows no title should pass false, or UP would still be
// treated as leaving the first row.
void CategoryGridActivity::ShowHeaderFor(const Core::CatalogTitle* title, bool firstRow) {
    m_firstRow = firstRow;
    m_overlays.ShowTitle(title, std::nullopt);
}

void CategoryGridActivity::BuildLetterBar() {
    if (!m_letterBar) return;
    m_letterBar->RemoveAllViews();
    // The activity owns the bar and, through it, the click listeners. They hold it weakly, because
    // a strong reference would form a cycle that keeps the closed screen alive.
    std::weak_ptr<Platform::Activity> weak = std::static_pointer_cast<Platform::Activity>(shared_from_this());
    m_letterBar->AddView(CreateBarButton(Resources::UiTexts::CategoryGridBack(), [weak](Platform::View&) {
        if (auto self = std::static_pointer_cast<CategoryGridActivity>(weak.lock())) self->RemoveLetter();
    }));
    // The group of other titles is not spelled with letters, so its bar ends after the back
    // button. With any other prefix the bar has 27 children: the back button and A to Z.
    if (std::string_view(m_prefix).starts_with(CategoryTable::OtherTitlesKey)) return;
    for (char c = 'A'; c <= 'Z'; ++c) {
        const std::string letter(1, c);
        m_letterBar->AddView(CreateBarButton(letter, [weak, letter](Platform::View&) {
            if (auto self = std::static_pointer_cast<CategoryGridActivity>(weak.lock())) self->AddLetter(letter);
        }));
    }
}

std::shared_ptr<Platform::TextView> CategoryGridActivity::CreateBarButton(const std::string& label,
                                                                          std::function<void(Platform::View&)> onClick) {
    const auto& colours = Colours();
    // Each button needs a drawable of its own, because the focus listener changes the stroke and
    // fill in place; a shared one would light up the whole bar.
    auto background = std::make_shared<Platform::GradientDrawable>();
    background->SetShape(Platform::GradientDrawable::Shape::Rectangle);
    background->SetColor(colours.Fill);
    background->SetCornerRadius(ButtonCornerRadius);
    background->SetStroke(ButtonBorder, colours.Border);
    auto button = std::make_shared<Platform::TextView>(this);
    button->SetFocusable(true);
    button->SetFocusableInTouchMode(true);
    button->SetBackground(background);
    button->SetText(label);
    button->SetTextSize(ButtonTextSize);
    button->SetGravity(Platform::Gravity::Center);
    button->SetTextColor(colours.Text);
    button->SetPadding(ButtonPaddingHorizontal, ButtonPaddingVertical, ButtonPaddingHorizontal, ButtonPaddingVertical);
    button->SetMinWidth(ButtonMinimumWidth);
    auto params = std::make_shared<LinearLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent);
    params->SetMargins(0, 0, ButtonGap, 0);
    button->SetLayoutParams(params);
    button->SetOnClickListener([onClick = std::move(onClick)](Platform::View& view) {
        if (onClick) onClick(view);
    });
    // The drawable is fetched from the view when focus changes, so the listener captures nothing
    // and does not tie the button to itself.
    button->SetOnFocusChangeListener([](Platform::View& view, bool hasFocus) {
        auto drawable = std::dynamic_pointer_cast<Platform::GradientDrawable>(view.GetBackground());
        if (!drawable) return;
        const auto& c = Colours();
        if (hasFocus) {
            drawable->SetStroke(ButtonFocusedBorder, c.FocusedBorder);
            drawable->SetColor(c.FocusedFill);
        } else {
            drawable->SetStroke(ButtonBorder, c.Border);
            drawable->SetColor(c.Fill);
        }
        view.Invalidate();
    });
    return button;
}

// Clicking "A" under the prefix "B" makes it "BA". The bar is not rebuilt, so the clicked button
// stays valid and goes along as the view that gets the focus back once the grid has loaded. A null
// result is fine, as the fragment then restores no focus.
void CategoryGridActivity::AddLetter(const std::string& letter) {
    m_prefix += letter;
    auto focus = FindLetterButton(letter);
    if (m_fragment) m_fragment->Reload(m_prefix, focus);
}

void CategoryGridActivity::RemoveLetter() {
    // The prefix never becomes empty here: from "BA" the back button leads to "B", and from "B" it
    // closes the screen.
    if (m_prefix.size() <= 1) {
        Finish();
        return;
    }
    m_prefix.pop_back();
    BuildLetterBar();
    // Passing null also replaces a focus view still pending from an earlier AddLetter, which would
    // be a button of the bar just thrown away.
    if (m_fragment) m_fragment->Reload(m_prefix, nullptr);
}

// Matches by the visible label, so the letters have to be shown exactly as they are added to the
// prefix.
std::shared_ptr<Platform::View> CategoryGridActivity::FindLetterButton(const std::string& letter) const {
    if (!m_letterBar) return nullptr;
    for (int i = 0; i < m_letterBar->GetChildCount(); ++i) {
        auto child = m_letterBar->GetChildAt(i);
        auto text = std::dynamic_pointer_cast<Platform::TextView>(child);
        if (text && text->GetText() == letter) return child;
    }
    return nullptr;
}

// Takes over UP when the focus is inside the grid and the last reported selection was in its first
// row, and moves it to the back button. Other keys, lower rows and focus outside the grid go to
// the default handling.
bool CategoryGridActivity::DispatchKeyEvent(const Platform::KeyEvent& event) {
    if (event.GetAction() == Platform::KeyEvent::ActionDown && event.GetKeyCode() == Platform::KeyEvent::KeycodeDpadUp &&
        m_letterBar && m_letterBar->GetChildCount() > 0 && m_firstRow) {
        auto focused = GetCurrentFocus();
        bool inGrid = false;
        // The focused view is a card deep inside the fragment, so its ancestors are searched for
        // the container. The shared pointer in focused keeps the start of the chain alive during
        // the walk.
        for (Platform::View* view = focused.get(); view; view = view->GetParent()) {
            if (view->GetId() == FragmentContainerId()) {
                inGrid = true;
                break;
            }
        }
        if (focused && inGrid) {
            auto back = m_letterBar->GetChildAt(0);
            // The key is consumed once the button has really taken the focus, so the default focus
            // search cannot move it again; if the button refuses, the default handling still gets
            // its chance.
            if (back && back->RequestFocus()) return true;
        }
    }
    return Activity::DispatchKeyEvent(event);
}

}  // namespace Tavro::App
