/*
 * Creates the guidance panel from a registered layout or a built-in column, then finds its views
 * by id and fills them from the Guidance. Both routes meet at the id lookup, so the filling code
 * need not know which layout was used, and a layout may leave out views. The views found stay
 * referenced until OnDestroyView, which lets callers change them through the getters.
 */
#include "platform/leanback/GuidanceStylist.h"

#include "platform/app/LayoutInflater.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/view/Gravity.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform {

namespace {

// The icon is added before the texts and so stands above them. When OnCreateView makes it Gone,
// its 72 dp box and 16 dp margin take no space.
std::shared_ptr<View> BuildDefaultLayout(Context& context) {
    auto column = std::make_shared<LinearLayout>(&context, LinearLayout::Vertical);
    column->SetGravity(Gravity::CenterVertical | Gravity::Left);
    column->SetPadding(DpToPx(48), DpToPx(32), DpToPx(32), DpToPx(32));
    auto icon = std::make_shared<ImageView>(&context);
    icon->SetId(LeanbackStyle::GuidanceIconId());
    icon->SetScaleType(ImageView::ScaleType::FitCenter);
    auto iconParams = std::make_shared<LinearLayoutParams>(DpToPx(72), DpToPx(72));
    iconParams->BottomMargin = DpToPx(16);
    column->AddView(icon, iconParams);
    GuidanceStylist::AddTexts(*column, context, GuidanceStylist::TextSizes{});
    return column;
}

}  // namespace

// Appends to whatever the column already holds, so views meant to stand above the texts must be
// added before this call. The ids set here are what OnCreateView searches for. The sizes cover
// title and description only; the breadcrumb stays one line at 14.
void GuidanceStylist::AddTexts(LinearLayout& column, Context& context, const TextSizes& sizes) {
    auto breadcrumb = std::make_shared<TextView>(&context);
    breadcrumb->SetId(LeanbackStyle::GuidanceBreadcrumbId());
    breadcrumb->SetTextSize(14);
    breadcrumb->SetTextColor(LeanbackStyle::SecondaryText);
    breadcrumb->SetSingleLine(true);
    breadcrumb->SetEllipsize(TruncateAt::End);
    column.AddView(breadcrumb, std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));
    auto title = std::make_shared<TextView>(&context);
    title->SetId(LeanbackStyle::GuidanceTitleId());
    title->SetTextSize(sizes.TitleSp);
    title->SetTextColor(LeanbackStyle::PrimaryText);
    title->SetMaxLines(sizes.TitleLines);
    title->SetEllipsize(TruncateAt::End);
    auto titleParams = std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent);
    titleParams->TopMargin = DpToPx(4);
    titleParams->BottomMargin = DpToPx(8);
    column.AddView(title, titleParams);
    auto description = std::make_shared<TextView>(&context);
    description->SetId(LeanbackStyle::GuidanceDescriptionId());
    description->SetTextSize(sizes.DescriptionSp);
    description->SetTextColor(LeanbackStyle::SecondaryText);
    description->SetMaxLines(sizes.DescriptionLines);
    description->SetEllipsize(TruncateAt::End);
    column.AddView(description, std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));
}

std::shared_ptr<View> GuidanceStylist::OnCreateView(Context& context, ViewGroup*, const Guidance& guidance) {
    const int layoutId = OnProvideLayoutId();
    std::shared_ptr<View> root = layoutId != 0 ? LayoutInflater::Inflate(context, layoutId) : BuildDefaultLayout(context);
    // A null root ends the method before any lookup, so callers have to expect a null panel.
    if (!root) return nullptr;
    m_title = root->FindViewById<TextView>(LeanbackStyle::GuidanceTitleId());
    m_description = root->FindViewById<TextView>(LeanbackStyle::GuidanceDescriptionId());
    m_breadcrumb = root->FindViewById<TextView>(LeanbackStyle::GuidanceBreadcrumbId());
    m_icon = root->FindViewById<ImageView>(LeanbackStyle::GuidanceIconId());
    if (m_title) m_title->SetText(guidance.Title);
    if (m_description) {
        // Kept visible even when empty: steps may set the description later.
        m_description->SetText(guidance.Description);
    }
    if (m_breadcrumb) {
        m_breadcrumb->SetText(guidance.Breadcrumb);
        // An empty breadcrumb gives up its space. Text set later through GetBreadcrumbView stays
        // hidden until the caller also makes the view visible.
        m_breadcrumb->SetVisibility(guidance.Breadcrumb.empty() ? View::Gone : View::Visible);
    }
    if (m_icon) {
        m_icon->SetImageDrawable(guidance.Icon);
        m_icon->SetVisibility(guidance.Icon ? View::Visible : View::Gone);
    }
    return root;
}

// Releases only the stylist's own references; the getters return null afterwards.
void GuidanceStylist::OnDestroyView() {
    m_title.reset();
    m_description.reset();
    m_breadcrumb.reset();
    m_icon.reset();
}

}  // namespace Tavro::Platform
