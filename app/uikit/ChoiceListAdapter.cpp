/*
 * Supplies the rows of a choice list from a fixed vector of items. The constructor registers the
 * kit's resources, which GetView then relies on for the row layout and the ids of its children.
 * Each GetView call writes every varying property of the row, so it makes no difference whether
 * the view is new or recycled.
 */
#include "app/uikit/ChoiceListAdapter.h"

#include "app/uikit/UiKitResources.h"
#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/app/LayoutInflater.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/TextView.h"

namespace Tavro::App {

using namespace Platform;

// The context is kept as a plain pointer and used for inflating rows later, so it must outlive the
// adapter.
ChoiceListAdapter::ChoiceListAdapter(Context* context, std::vector<ChoiceItem> items)
    : m_context(context), m_items(std::move(items)) {
    if (!context) throw Core::ArgumentNullException("context");
    UiKitResources::EnsureRegistered();
}

ColorInt ChoiceListAdapter::HighlightColor() {
    // Parsed once, on the first call, and shared from then on.
    static const ColorInt color = Color::ParseColor("#F2B33D");
    return color;
}

std::any ChoiceListAdapter::GetItem(int) const { return {}; }

std::shared_ptr<View> ChoiceListAdapter::GetView(int position, std::shared_ptr<View> convertView, ViewGroup&) {
    // Valid positions run from 0 to GetCount() - 1, so with an empty list every position throws.
    if (position < 0 || position >= GetCount()) throw Core::ArgumentOutOfRangeException("position");
    std::shared_ptr<View> row = std::move(convertView);
    if (!row) row = LayoutInflater::Inflate(*m_context, UiKitResources::ChoiceRowLayout);
    const ChoiceItem& item = m_items[static_cast<std::size_t>(position)];
    if (auto icon = row->FindViewById<ImageView>(UiKitResources::ChoiceIconId())) {
        icon->SetImageResource(item.IconResource);
        if (item.IsSelected) {
            icon->SetColorFilter(HighlightColor());
        } else {
            // A recycled view may come from the selected row; without this it would keep that
            // row's tint.
            icon->ClearColorFilter();
        }
    }
    if (auto label = row->FindViewById<TextView>(UiKitResources::ChoiceLabelId())) {
        label->SetText(item.Label);
        label->SetTextColor(item.IsSelected ? HighlightColor() : Color::White);
    }
    return row;
}

}  // namespace Tavro::App
