/*
 * Builds vertical grids filled from an object adapter and turns their selections and clicks into
 * item listener calls. CreateViewHolder makes a grid and the bridge that manages its item holders;
 * Bind gives the bridge an adapter and Unbind takes it away. The listeners are read when an event
 * fires, so they can be set or replaced after the grid was made. The callbacks hold the presenter
 * by plain pointer, so it must outlive the use of its grids.
 */
#include "platform/leanback/VerticalGridPresenter.h"

#include "core/Errors.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/leanback/BaseGridView.h"
#include "platform/leanback/ItemBridgeAdapter.h"

namespace Tavro::Platform {

VerticalGridPresenter::ViewHolder::ViewHolder(std::shared_ptr<VerticalGridView> grid)
    : m_grid(std::move(grid)), m_bridge(std::make_unique<ItemBridgeAdapter>(*m_grid)) {}

// Defined here because the header only forward declares ItemBridgeAdapter, and unique_ptr needs
// the full type to delete it.
VerticalGridPresenter::ViewHolder::~ViewHolder() = default;

Presenter::ViewHolder* VerticalGridPresenter::ViewHolder::GetItemViewHolder(int position) const {
    auto* entry = m_bridge->At(position);
    return entry ? entry->holder.get() : nullptr;
}

int VerticalGridPresenter::ViewHolder::GetItemCount() const { return m_bridge->Size(); }

// Goes through the setter so that the range check applies to the constructor too; 0 columns
// throws.
VerticalGridPresenter::VerticalGridPresenter(int numberOfColumns) : m_columns(1) { SetNumberOfColumns(numberOfColumns); }

void VerticalGridPresenter::SetNumberOfColumns(int columns) {
    if (columns < 1) throw Core::ArgumentOutOfRangeException("columns");
    m_columns = columns;
}

std::shared_ptr<VerticalGridPresenter::ViewHolder> VerticalGridPresenter::CreateViewHolder(ViewGroup* parent) {
    auto grid = std::make_shared<VerticalGridView>(parent ? parent->GetContext() : nullptr);
    grid->SetNumColumns(m_columns);
    grid->SetPadding(DpToPx(24), DpToPx(12), DpToPx(24), DpToPx(24));
    grid->SetItemSpacing(DpToPx(14), DpToPx(16));
    grid->SetFocusOutAllowed(true, false);
    auto holder = std::make_shared<ViewHolder>(grid);
    // The holder owns the grid and the grid owns the callback, so a strong pointer in the callback
    // would keep both alive for good.
    std::weak_ptr<ViewHolder> weak = holder;
    grid->SetOnChildSelectedListener([this, weak](BaseGridView&, View*, int position) {
        auto self = weak.lock();
        if (!self || !m_onSelected) return;
        auto* entry = self->m_bridge->At(position);
        // Calls a copy, so a listener that replaces m_onSelected while running does not destroy
        // itself.
        auto listener = m_onSelected;
        listener(entry ? entry->holder.get() : nullptr, entry ? entry->holder->GetBoundItem() : nullptr, nullptr, nullptr);
    });
    ItemBridgeAdapter::Hooks hooks;
    hooks.onCreate = [this](ItemBridgeAdapter::Entry& entry) {
        const auto& card = entry.holder->GetView();
        // A card whose own presenter already gave it a click listener keeps that one.
        if (card->HasOnClickListeners()) return;
        std::weak_ptr<Presenter::ViewHolder> weakItem = entry.holder;
        card->SetOnClickListener([this, weakItem](View&) {
            auto item = weakItem.lock();
            if (!item || !m_onClicked) return;
            auto listener = m_onClicked;
            listener(item.get(), item->GetBoundItem(), nullptr, nullptr);
        });
    };
    hooks.onItemsChanged = [weak] {
        auto self = weak.lock();
        if (self && self->OnItemsChanged) {
            auto callback = self->OnItemsChanged;
            callback();
        }
    };
    holder->m_bridge->SetHooks(std::move(hooks));
    return holder;
}

void VerticalGridPresenter::Bind(ViewHolder& holder, std::shared_ptr<ObjectAdapter> adapter) {
    // The column count may have changed since the grid was made.
    holder.m_grid->SetNumColumns(m_columns);
    holder.m_bridge->SetAdapter(std::move(adapter));
}

void VerticalGridPresenter::Unbind(ViewHolder& holder) { holder.m_bridge->SetAdapter(nullptr); }

}  // namespace Tavro::Platform
