#pragma once

#include <memory>
#include <vector>

#include "app/uikit/ChoiceItem.h"
#include "platform/graphics/Color.h"
#include "platform/widget/Adapter.h"

namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

// Turns choice items into rows of the kit's choice-row layout (icon and label). The selected row
// has its icon tinted and its label in the highlight colour; the others are white and untinted,
// also when a row view is reused. Item ids are the positions; the adapter exposes no item objects.
class ChoiceListAdapter : public Platform::Adapter {
public:
    ChoiceListAdapter(Platform::Context* context, std::vector<ChoiceItem> items);

    // The one highlight colour of all choice lists.
    static Platform::ColorInt HighlightColor();

    int GetCount() const override { return static_cast<int>(m_items.size()); }
    std::any GetItem(int position) const override;
    std::int64_t GetItemId(int position) const override { return position; }
    std::shared_ptr<Platform::View> GetView(int position, std::shared_ptr<Platform::View> convertView,
                                            Platform::ViewGroup& parent) override;
    const std::vector<ChoiceItem>& Items() const { return m_items; }

private:
    Platform::Context* m_context;
    std::vector<ChoiceItem> m_items;
};

}  // namespace Tavro::App
