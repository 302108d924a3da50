/*
 * Builds a row as a horizontal grid wrapped with a header, and gives each row holder its own
 * ItemBridgeAdapter to fill the grid with cards. Listeners and hooks are wired once, when the
 * holder is created; binding a row then hands its adapter to the bridge, and unbinding sets that
 * to null. Selections and clicks go from the grid or card to the row holder's callbacks, which are
 * looked up at the time of the event and so can be set later.
 */
#include "platform/leanback/ListRowPresenter.h"

#include "platform/graphics/DisplayMetrics.h"
#include "platform/leanback/BaseGridView.h"
#include "platform/leanback/ItemBridgeAdapter.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform {

// The bridge keeps a reference to the grid, so m_grid has to stay declared before m_bridge: it is
// then built first and released last.
ListRowPresenter::ViewHolder::ViewHolder(std::shared_ptr<View> view, ListRowPresenter& presenter,
                                         std::shared_ptr<HorizontalGridView> grid)
    : RowPresenterViewHolder(std::move(view), presenter),
      m_listRowPresenter(&presenter),
      m_grid(std::move(grid)),
      m_bridge(std::make_unique<ItemBridgeAdapter>(*m_grid)) {}

// Defined here because the unique_ptr needs the full ItemBridgeAdapter type to delete it, and the
// header just declares the name.
ListRowPresenter::ViewHolder::~ViewHolder() = default;

int ListRowPresenter::ViewHolder::GetSelectedPosition() const { return m_grid->GetSelectedPosition(); }

Presenter::ViewHolder* ListRowPresenter::ViewHolder::GetItemViewHolder(int position) const {
    auto* entry = m_bridge->At(position);
    return entry ? entry->holder.get() : nullptr;
}

int ListRowPresenter::ViewHolder::GetItemCount() const { return m_bridge->Size(); }

void ListRowPresenter::SelectItemViewHolderTask::Run(Presenter::ViewHolder& rowViewHolder) {
    auto* holder = dynamic_cast<ListRowPresenter::ViewHolder*>(&rowViewHolder);
    if (!holder || holder->GetItemCount() == 0) return;
    holder->GetGridView()->SetSelectedPosition(m_itemPosition);
    if (m_itemTask) {
        // Uses the position the grid reports, not the one requested, so the task runs on the card
        // that is really selected.
        if (auto* item = holder->GetItemViewHolder(holder->GetSelectedPosition())) m_itemTask->Run(*item);
    }
}

std::shared_ptr<RowPresenterViewHolder> ListRowPresenter::CreateRowViewHolder(ViewGroup* parent) {
    Context* context = parent->GetContext();
    auto grid = std::make_shared<HorizontalGridView>(context);
    // Room around the cards for the focus zoom.
    grid->SetPadding(DpToPx(24), DpToPx(12), DpToPx(24), DpToPx(12));
    grid->SetItemSpacing(DpToPx(14), 0);
    grid->SetFocusOutAllowed(true, false);
    std::shared_ptr<TextView> header;
    auto view = WrapWithHeader(context, grid, header);
    auto holder = std::make_shared<ViewHolder>(view, *this, grid);
    AttachHeader(*holder, header);

    // Weak, because the holder owns the grid and the grid keeps the listener; a strong reference
    // would form a cycle that is never freed.
    std::weak_ptr<ViewHolder> weakRow = holder;
    grid->SetOnChildSelectedListener([weakRow](BaseGridView&, View*, int position) {
        auto row = weakRow.lock();
        if (!row || !row->OnItemSelected) return;
        auto* entry = row->m_bridge->At(position);
        // Called through a copy, so a callback that replaces OnItemSelected does not destroy the
        // function while it runs.
        auto callback = row->OnItemSelected;
        callback(entry ? entry->holder.get() : nullptr, entry ? entry->holder->GetBoundItem() : nullptr);
    });
    ItemBridgeAdapter::Hooks hooks;
    // Runs after the presenter has made the holder and before it is bound. The listener reads the
    // bound item at click time, so it stays correct when the holder is bound to another item.
    hooks.onCreate = [weakRow](ItemBridgeAdapter::Entry& entry) {
        const auto& cardView = entry.holder->GetView();
        // A presenter's own click listener wins.
        if (cardView->HasOnClickListeners()) return;
        std::weak_ptr<Presenter::ViewHolder> weakItem = entry.holder;
        cardView->SetOnClickListener([weakRow, weakItem](View&) {
            auto row = weakRow.lock();
            auto item = weakItem.lock();
            if (!row || !item || !row->OnItemClicked) return;
            auto callback = row->OnItemClicked;
            callback(item.get(), item->GetBoundItem());
        });
    };
    // Has to precede the first SetAdapter, since onCreate is called just once for an entry.
    holder->m_bridge->SetHooks(std::move(hooks));
    return holder;
}

void ListRowPresenter::OnBindRowViewHolder(RowPresenterViewHolder& holder, const std::shared_ptr<Row>& row) {
    auto* listHolder = dynamic_cast<ViewHolder*>(&holder);
    if (!listHolder) return;
    auto listRow = std::dynamic_pointer_cast<ListRow>(row);
    // A row that is not a ListRow gives a null adapter, which empties the strip.
    listHolder->m_bridge->SetAdapter(listRow ? listRow->GetAdapter() : nullptr);
    if (listRow && listRow->GetContentDescription()) listHolder->GetView()->SetContentDescription(listRow->GetContentDescription());
}

void ListRowPresenter::OnUnbindRowViewHolder(RowPresenterViewHolder& holder) {
    if (auto* listHolder = dynamic_cast<ViewHolder*>(&holder)) listHolder->m_bridge->SetAdapter(nullptr);
}

}  // namespace Tavro::Platform
