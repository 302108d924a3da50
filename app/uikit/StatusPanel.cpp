/*
 * Builds a hidden three-line message panel for a screen layout, and later shows and hides it by
 * way of its views. CreateView gives the views their ids and returns the tree; once that tree is
 * part of an activity's content, Find looks the same ids up and wraps the views in a StatusPanel.
 * The show calls write the texts first and reveal the panel last. The panel view is required,
 * while a missing text line is skipped.
 */
#include "app/uikit/StatusPanel.h"

#include "app/uikit/UiKitResources.h"
#include "core/Errors.h"
#include "platform/app/Activity.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Typeface.h"
#include "platform/view/Gravity.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::App {

using namespace Platform;

StatusPanel::StatusPanel(std::shared_ptr<View> panel, std::shared_ptr<TextView> title, std::shared_ptr<TextView> detail,
                         std::shared_ptr<TextView> extra)
    : m_panel(std::move(panel)), m_title(std::move(title)), m_detail(std::move(detail)), m_extra(std::move(extra)) {
    // Showing and hiding dereference the panel without a check, so null is refused here. The three
    // text views may be null.
    if (!m_panel) throw Core::ArgumentNullException("panel");
}

std::shared_ptr<StatusPanel> StatusPanel::Find(Activity* activity) {
    if (!activity) throw Core::ArgumentNullException("activity");
    auto panel = activity->FindViewById(UiKitResources::StatusPanelId());
    if (!panel) return nullptr;
    return std::make_shared<StatusPanel>(std::move(panel), activity->FindViewById<TextView>(UiKitResources::StatusTitleId()),
                                         activity->FindViewById<TextView>(UiKitResources::StatusDetailId()),
                                         activity->FindViewById<TextView>(UiKitResources::StatusExtraId()));
}

std::shared_ptr<View> StatusPanel::CreateView(Context& context) {
    auto panel = std::make_shared<LinearLayout>(&context, LinearLayout::Vertical);
    panel->SetId(UiKitResources::StatusPanelId());
    panel->SetGravity(Gravity::Center);
    panel->SetPadding(DpToPx(48), DpToPx(24), DpToPx(48), DpToPx(24));
    // Adds its line to the panel at once, so the order of the calls below is the order from top to
    // bottom.
    auto line = [&](int id, float size, ColorInt color, bool bold) {
        auto text = std::make_shared<TextView>(&context);
        text->SetId(id);
        text->SetTextSize(size);
        text->SetTextColor(color);
        text->SetGravity(Gravity::Center);
        if (bold) text->SetTypeface(Typeface::DefaultBold());
        auto params = std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent);
        params->BottomMargin = DpToPx(8);
        panel->AddView(text, params);
    };
    line(UiKitResources::StatusTitleId(), 22, Color::White, true);
    line(UiKitResources::StatusDetailId(), 16, 0xFFCFD8DC, false);
    line(UiKitResources::StatusExtraId(), 14, 0xFF90A4AE, false);
    // Gone, unlike invisible, also takes no space in the layout.
    panel->SetVisibility(View::Gone);
    return panel;
}

void StatusPanel::Show(const std::string& title, const std::optional<std::string>& detail) {
    ShowDetailed(title, detail, std::nullopt);
}

void StatusPanel::ShowDetailed(const std::string& title, const std::optional<std::string>& detail,
                               const std::optional<std::string>& extra) {
    if (m_title) m_title->SetText(title);
    if (m_detail) {
        // An absent and an empty detail are treated alike: the line goes, and its margin with it.
        // The other branch must set Visible again, because an earlier call may have hidden the
        // line.
        if (!detail || detail->empty()) {
            m_detail->SetVisibility(View::Gone);
        } else {
            m_detail->SetText(*detail);
            m_detail->SetVisibility(View::Visible);
        }
    }
    // Written even without a value, so that the extra text of an earlier call does not stay on the
    // panel.
    if (m_extra) m_extra->SetText(extra.value_or(std::string()));
    m_panel->SetVisibility(View::Visible);
}

void StatusPanel::Hide() { m_panel->SetVisibility(View::Gone); }

}  // namespace Tavro::App
