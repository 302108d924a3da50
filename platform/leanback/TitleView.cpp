/*
 * Lays out a horizontal bar with the search orb at the start and the title and badge pushed to the
 * end. The children are made once in the constructor, and the title and badge are read back from
 * them instead of being stored twice. The orb and the badge start hidden, and their setters tie
 * visibility to whether a listener or a drawable is present.
 */
#include "platform/leanback/TitleView.h"

#include "platform/graphics/DisplayMetrics.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/leanback/SearchOrbView.h"
#include "platform/view/Gravity.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform {

TitleView::TitleView(Context* context)
    : LinearLayout(context, Horizontal),
      m_orb(std::make_shared<SearchOrbView>(context, SearchOrbView::Glyph::Search)),
      m_title(std::make_shared<TextView>(context)),
      m_badge(std::make_shared<ImageView>(context)) {
    SetId(LeanbackStyle::TitleBarId());
    SetGravity(Gravity::CenterVertical);
    SetPadding(DpToPx(36), DpToPx(8), DpToPx(36), DpToPx(4));
    m_orb->SetId(LeanbackStyle::TitleOrbId());
    m_orb->SetVisibility(Gone);
    m_orb->SetContentDescription(std::string("Search"));
    m_title->SetId(LeanbackStyle::TitleTextId());
    m_title->SetTextSize(22);
    m_title->SetTextColor(LeanbackStyle::PrimaryText);
    m_title->SetSingleLine(true);
    m_title->SetEllipsize(TruncateAt::End);
    m_badge->SetId(LeanbackStyle::TitleBadgeId());
    m_badge->SetScaleType(ImageView::ScaleType::FitCenter);
    m_badge->SetVisibility(Gone);
    auto spacer = std::make_shared<View>(context);
    AddView(m_orb, std::make_shared<LinearLayoutParams>(DpToPx(40), DpToPx(40)));
    // An empty view of width 0 and weight 1 takes all the spare width, which pushes the title and
    // the badge to the far end.
    AddView(spacer, std::make_shared<LinearLayoutParams>(0, 1, 1.0f));
    auto titleParams = std::make_shared<LinearLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent);
    titleParams->SetMargins(DpToPx(16), 0, DpToPx(12), 0);
    AddView(m_title, titleParams);
    AddView(m_badge, std::make_shared<LinearLayoutParams>(DpToPx(36), DpToPx(36)));
}

void TitleView::SetTitle(std::string title) { m_title->SetText(std::move(title)); }
const std::string& TitleView::GetTitle() const { return m_title->GetText(); }

void TitleView::SetBadgeDrawable(std::shared_ptr<Drawable> drawable) {
    // Visibility is decided before the move, because afterwards the pointer is null and the badge
    // would stay hidden.
    m_badge->SetVisibility(drawable ? Visible : Gone);
    m_badge->SetImageDrawable(std::move(drawable));
}

const std::shared_ptr<Drawable>& TitleView::GetBadgeDrawable() const { return m_badge->GetDrawable(); }

void TitleView::SetOnSearchClickedListener(View::OnClickListener listener) {
    // Read before the listener is moved into the orb; a moved-from listener can no longer be
    // tested.
    m_hasSearchListener = static_cast<bool>(listener);
    m_orb->SetOnClickListener(std::move(listener));
    m_orb->SetVisibility(m_hasSearchListener ? Visible : Gone);
}

}  // namespace Tavro::Platform
