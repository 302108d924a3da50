/*
 * Builds a row of filter entries and fits it between the search bar and the results of a search
 * screen whose layout belongs to the platform. CreateView makes the hidden container for the
 * screen's layout, Attach finds it again by id, SetActions fills it and Update shows it. From then
 * on each global layout pass drives the placing: it hooks the focus search, moves the container
 * into the search frame and corrects the margins until they fit. The listeners hold the strip
 * weakly, so its owner must keep the shared pointer for as long as the strip should work.
 */
#include "app/streamsearch/NavigationStrip.h"

#include "core/Errors.h"
#include "platform/app/Activity.h"
#include "platform/content/Resources.h"
#include "platform/graphics/Drawable.h"
#include "platform/leanback/BrowseFrameLayout.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/view/Gravity.h"
#include "platform/view/LayoutParams.h"
#include "platform/view/ViewTreeObserver.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::App {

namespace {

// Resource names that FindByName resolves at run time. A misspelt one gives no build error; its
// view is just treated as absent.
constexpr const char* TitleAreaName = "lb_search_bar";
constexpr const char* RowsName = "lb_results_frame";
constexpr const char* FrameName = "lb_search_frame";
constexpr const char* TitleViewAName = "lb_search_text_editor";
constexpr const char* TitleViewBName = "lb_search_bar_speech_orb";

// A view counts as inside itself. A null view or a null ancestor gives false.
bool IsInside(const Platform::View* view, const Platform::View* ancestor) {
    for (auto* current = view; current; current = current->GetParent()) {
        if (current == ancestor) return true;
    }
    return false;
}

std::shared_ptr<Platform::GradientDrawable> EntryBackground(Platform::ColorInt fill, int border,
                                                           Platform::ColorInt borderColour) {
    auto drawable = std::make_shared<Platform::GradientDrawable>();
    drawable->SetColor(fill);
    drawable->SetCornerRadius(12);
    drawable->SetStroke(border, borderColour);
    return drawable;
}

}  // namespace

int NavigationStrip::ContainerId() {
    // Registered once and then reused, so that CreateView and Attach mean the same container.
    static const int id = Platform::Resources::Instance().RegisterIdentifier("search_navigation_strip", "id");
    return id;
}

std::shared_ptr<Platform::ViewGroup> NavigationStrip::CreateView(Platform::Context& context) {
    auto root = std::make_shared<Platform::LinearLayout>(&context, Platform::LinearLayout::Horizontal);
    root->SetId(ContainerId());
    root->SetPadding(36, 0, 36, 0);
    root->SetVisibility(Platform::View::Gone);
    return root;
}

NavigationStrip::NavigationStrip(std::shared_ptr<Platform::ViewGroup> root, std::weak_ptr<Platform::Activity> activity)
    : m_root(std::move(root)), m_activity(std::move(activity)) {}

std::shared_ptr<NavigationStrip> NavigationStrip::Attach(Platform::Activity* activity) {
    // The activity must itself be owned by a shared pointer, because the strip takes a weak one
    // from it below.
    if (!activity) throw Core::ArgumentNullException("activity");
    auto root = activity->FindViewById<Platform::ViewGroup>(ContainerId());
    if (!root) return nullptr;
    auto strip = std::make_shared<NavigationStrip>(
        root, std::static_pointer_cast<Platform::Activity>(activity->shared_from_this()));
    auto content = activity->GetContentView();
    // From here on a strip is returned even when the hook cannot be set. It then stays where the
    // layout put it, but its entries can still be filled, shown and clicked.
    if (!content) return strip;
    // The search fragment's view names belong to the platform's leanback layer, which declares them.
    if (Platform::LeanbackStyle::SearchBarId() == 0 || Platform::LeanbackStyle::ResultsFrameId() == 0 ||
        Platform::LeanbackStyle::SearchFrameId() == 0) {
        return strip;
    }
    // The listener belongs to the content's view tree; a shared pointer in it would keep the strip
    // alive as long as that tree holds the listener.
    std::weak_ptr<NavigationStrip> weak = strip;
    content->GetViewTreeObserver().AddOnGlobalLayoutListener([weak] {
        if (auto self = weak.lock()) self->OnGlobalLayout();
    });
    return strip;
}

Platform::View* NavigationStrip::FindByName(const char* name) const {
    auto activity = m_activity.lock();
    if (!activity) return nullptr;
    const int id = Platform::Resources::Instance().GetIdentifier(name, "id", activity->GetPackageName());
    if (id == 0) return nullptr;
    // The pointer is borrowed from the view tree, which is why callers look a view up again each
    // time and do not store it.
    return activity->FindViewById(id).get();
}

void NavigationStrip::OnGlobalLayout() {
    auto* title = FindByName(TitleAreaName);
    auto* rows = FindByName(RowsName);
    auto* frame = dynamic_cast<Platform::ViewGroup*>(FindByName(FrameName));
    // A search bar without height has not been laid out yet, so its bottom edge would place the
    // strip wrongly. The listener comes round again with a later pass.
    if (!title || !rows || !frame || title->GetHeight() <= 0) return;
    // Hooked once. The flag is set only after the cast succeeds, so a frame of another type is
    // tried again at the next pass.
    if (!m_focusHooked) {
        if (auto* browseFrame = dynamic_cast<Platform::BrowseFrameLayout*>(frame)) {
            std::weak_ptr<NavigationStrip> weak = weak_from_this();
            browseFrame->SetOnFocusSearchListener([weak](Platform::View* focused, int direction) -> Platform::View* {
                auto self = weak.lock();
                return self ? self->FocusSearch(focused, direction) : nullptr;
            });
            m_focusHooked = true;
        }
    }
    // With the bar's bottom at 100 and a Gap of 6 the strip starts at 106. If it is shown and 44
    // high, the results start at 106 + 44 + 6 = 156; if it is hidden, they start at 106.
    const int top = title->GetBottom() + Gap;
    if (!m_placed) {
        auto* parent = m_root->GetParent();
        if (!parent) return;
        if (parent != frame) {
            // A view can have only one parent, so it must leave the old one before it is added to
            // the frame. m_root keeps it alive in between.
            parent->RemoveView(m_root.get());
            auto params = std::make_shared<Platform::FrameLayoutParams>(Platform::LayoutParams::MatchParent,
                                                                        Platform::LayoutParams::WrapContent,
                                                                        Platform::Gravity::Top);
            params->TopMargin = top;
            frame->AddView(m_root, params);
        }
        m_placed = true;
        // The strip has not been measured in its new parent yet, so the margins wait for the next
        // pass.
        return;
    }
    // The comparison ends the cycle: setting layout parameters requests a layout, which calls this
    // method again. Without it the passes would never stop. The results' margin below is guarded
    // in the same way.
    if (auto* params = dynamic_cast<Platform::MarginLayoutParams*>(m_root->GetLayoutParams());
        params && params->TopMargin != top) {
        auto copy = params->Clone();
        static_cast<Platform::MarginLayoutParams&>(*copy).TopMargin = top;
        m_root->SetLayoutParams(copy);
    }
    // A strip just made visible still has no height. Until it is measured the results stay at the
    // upper position, with no gap for a strip that takes no room.
    const bool shown = m_root->GetVisibility() == Platform::View::Visible && m_root->GetHeight() > 0;
    const int rowsTop = shown ? top + m_root->GetHeight() + Gap : top;
    if (auto* params = dynamic_cast<Platform::MarginLayoutParams*>(rows->GetLayoutParams());
        params && params->TopMargin != rowsTop) {
        auto copy = params->Clone();
        static_cast<Platform::MarginLayoutParams&>(*copy).TopMargin = rowsTop;
        rows->SetLayoutParams(copy);
    }
}

// Answers only the moves across the borders of the three areas: up from the results to the first
// entry, up from the strip to the search bar, down from the search bar to the first entry. Other
// moves, and every move while the strip is hidden or empty, give null.
Platform::View* NavigationStrip::FocusSearch(Platform::View* focused, int direction) const {
    if (!focused || m_root->GetVisibility() != Platform::View::Visible || !m_entries[0]) return nullptr;
    auto* rows = FindByName(RowsName);
    auto* titleA = FindByName(TitleViewAName);
    auto* titleB = FindByName(TitleViewBName);
    const bool inRows = rows && IsInside(focused, rows);
    const bool inStrip = IsInside(focused, m_root.get());
    const bool isTitle = (titleA && focused == titleA) || (titleB && focused == titleB);
    if (direction == Platform::View::FocusUp) {
        if (inRows) return m_entries[0].get();
        // The text editor is preferred; the speech orb serves when the editor is not found.
        if (inStrip) return titleA ? titleA : titleB;
        return nullptr;
    }
    if (direction == Platform::View::FocusDown) return isTitle ? m_entries[0].get() : nullptr;
    return nullptr;
}

// All five actions are checked before the old entries are removed, so a missing one leaves the
// present strip untouched. It may be called again to rebuild the entries; the new ones show no
// text until the next Update.
void NavigationStrip::SetActions(Action language, Action resolution, Action codec, Action hdr, Action sort) {
    if (!language) throw Core::ArgumentNullException("language");
    if (!resolution) throw Core::ArgumentNullException("resolution");
    if (!codec) throw Core::ArgumentNullException("codec");
    if (!hdr) throw Core::ArgumentNullException("hdr");
    if (!sort) throw Core::ArgumentNullException("sort");
    m_root->RemoveAllViews();
    // CreateEntry also adds its view to the container. A braced list is evaluated from left to
    // right, so the order here is both the array order and the order on screen.
    m_entries = {CreateEntry(std::move(language)), CreateEntry(std::move(resolution)), CreateEntry(std::move(codec)),
                 CreateEntry(std::move(hdr)), CreateEntry(std::move(sort))};
    // Focus links name their target by id, so a new entry needs one before the search bar's views
    // can point to it. Each rebuild makes new ids, which is why the links are set again here.
    m_entries[0]->SetId(Platform::View::GenerateViewId());
    m_entries[4]->SetId(Platform::View::GenerateViewId());
    auto* titleB = FindByName(TitleViewBName);
    auto* titleA = FindByName(TitleViewAName);
    if (titleB) titleB->SetNextFocusDownId(m_entries[0]->GetId());
    if (titleA) {
        titleA->SetNextFocusDownId(m_entries[0]->GetId());
        if (titleA->GetId() != 0) m_entries[0]->SetNextFocusUpId(titleA->GetId());
    }
}

std::shared_ptr<Platform::TextView> NavigationStrip::CreateEntry(Action action) {
    auto* context = m_root->GetContext();
    if (!context) throw Core::InvalidOperationException("The strip has no context.");
    auto entry = std::make_shared<Platform::TextView>(context);
    entry->SetFocusableInTouchMode(true);
    auto background = EntryBackground(InactiveFill, 1, UnfocusedBorder);
    entry->SetBackground(background);
    entry->SetTextSize(14);
    entry->SetGravity(Platform::Gravity::Center);
    entry->SetTextColor(InactiveText);
    entry->SetPadding(20, 6, 20, 6);
    entry->SetMinHeight(40);
    auto params = std::make_shared<Platform::LinearLayoutParams>(Platform::LayoutParams::WrapContent,
                                                                 Platform::LayoutParams::WrapContent);
    params->RightMargin = 12;
    // The focus listener changes only the stroke, and Update changes only the fill of the same
    // drawable, so an entry can show focus and its active mark at once.
    std::weak_ptr<Platform::GradientDrawable> weakBackground = background;
    entry->SetOnFocusChangeListener([weakBackground](Platform::View&, bool hasFocus) {
        if (auto drawable = weakBackground.lock()) {
            drawable->SetStroke(hasFocus ? 2 : 1, hasFocus ? FocusedBorder : UnfocusedBorder);
        }
    });
    entry->SetOnClickListener([action = std::move(action)](Platform::View&) { action(); });
    m_root->AddView(entry, params);
    return entry;
}

void NavigationStrip::Update(const std::array<std::string, 5>& texts, const std::array<bool, 5>& active) {
    // SetActions fills all five entries together, so the first one stands for the rest.
    if (!m_entries[0]) return;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        auto& entry = m_entries[i];
        entry->SetText(texts[i]);
        if (auto background = std::dynamic_pointer_cast<Platform::GradientDrawable>(entry->GetBackground())) {
            background->SetColor(active[i] ? ActiveFill : InactiveFill);
        }
        entry->SetTextColor(active[i] ? ActiveText : InactiveText);
    }
    // Becoming visible leads to a layout pass, in which OnGlobalLayout moves the results down.
    if (m_root->GetVisibility() != Platform::View::Visible) m_root->SetVisibility(Platform::View::Visible);
}

void NavigationStrip::Hide() {
    // Once the strip is gone, the next layout pass gives the results their upper position back.
    // The entries keep their texts and actions, so Update alone can show them again.
    if (m_root->GetVisibility() != Platform::View::Gone) m_root->SetVisibility(Platform::View::Gone);
}

}  // namespace Tavro::App
