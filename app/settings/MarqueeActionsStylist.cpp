/*
 * Adjusts each action row's title view once the base class has bound it, so that long titles
 * scroll.
 */
#include "app/settings/MarqueeActionsStylist.h"

#include "platform/widget/EditText.h"
#include "platform/widget/TextView.h"

namespace Tavro::App {

void MarqueeActionsStylist::OnBindViewHolder(ViewHolder& viewHolder, const std::shared_ptr<Platform::GuidedAction>& action) {
    GuidedActionsStylist::OnBindViewHolder(viewHolder, action);
    Platform::TextView* title = viewHolder.GetTitleView();
    // An EditText is also a TextView, so the cast singles out editable titles, which keep the base
    // binding.
    if (!title || dynamic_cast<Platform::EditText*>(title)) return;
    title->SetSingleLine(true);
    title->SetHorizontallyScrolling(true);
    title->SetEllipsize(Platform::TruncateAt::Marquee);
    title->SetMarqueeRepeatLimit(-1);
    // Selected: the marquee runs without the focus.
    title->SetSelected(true);
}

}  // namespace Tavro::App
