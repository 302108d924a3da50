/*
 * Shows an adapter's rows in a vertical grid and reports clicks and selections together with their
 * row. The bridge binds row holders into the grid, and InstallRowHooks connects each one to the
 * fragment's listeners. A selection arrives either from the grid, through OnRowSelected, or from a
 * card inside a row; both end in DispatchSelected, which drops repeats. A position requested too
 * early waits in m_pendingRow and is applied once rows exist. Destroying the view stores the
 * current position there too, so a recreated view returns to it.
 */
#include "platform/leanback/RowsSupportFragment.h"

#include "platform/graphics/DisplayMetrics.h"
#include "platform/leanback/BaseGridView.h"
#include "platform/leanback/ItemBridgeAdapter.h"
#include "platform/leanback/ListRowPresenter.h"
#include "platform/leanback/Row.h"

namespace Tavro::Platform {

RowsSupportFragment::RowsSupportFragment() = default;

RowsSupportFragment::~RowsSupportFragment() { DestroyRowsView(); }

void RowsSupportFragment::SetAdapter(std::shared_ptr<ObjectAdapter> adapter) {
    m_adapter = std::move(adapter);
    // These pointers are compared by address and not dereferenced. They are cleared before the
    // bridge loads the new rows, so a selection raised during loading is not mistaken for a
    // repeat.
    m_lastRow = m_lastItemHolder = m_lastItem = nullptr;
    if (m_bridge) m_bridge->SetAdapter(m_adapter);
}

std::shared_ptr<View> RowsSupportFragment::OnCreateView(Context& context, ViewGroup*, const Bundle*) {
    return CreateRowsView(context);
}

void RowsSupportFragment::OnDestroyView() { DestroyRowsView(); }

std::shared_ptr<View> RowsSupportFragment::CreateRowsView(Context& context) {
    DestroyRowsView();
    m_grid = std::make_shared<VerticalGridView>(&context);
    m_grid->SetAlignment(BaseGridView::Alignment::Start);
    m_grid->SetPadding(0, DpToPx(4), 0, DpToPx(24));
    m_grid->SetItemSpacing(0, DpToPx(2));
    m_grid->SetFocusOutAllowed(true, false);
    m_grid->SetLayoutParams(std::make_shared<LayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
    m_grid->SetOnChildSelectedListener([this](BaseGridView&, View*, int position) { OnRowSelected(position); });
    m_bridge = std::make_unique<ItemBridgeAdapter>(*m_grid);
    ItemBridgeAdapter::Hooks hooks;
    hooks.onBind = [this](ItemBridgeAdapter::Entry& entry) { InstallRowHooks(*entry.holder); };
    hooks.onUnbind = [](ItemBridgeAdapter::Entry& entry) {
        if (auto* row = dynamic_cast<RowPresenterViewHolder*>(entry.holder.get())) {
            row->OnItemClicked = nullptr;
            row->OnItemSelected = nullptr;
        }
    };
    hooks.onItemsChanged = [this] {
        // Waits until the wanted row itself exists: pending row 5 is applied once the grid has at
        // least six children.
        if (m_pendingRow >= 0 && m_grid && m_pendingRow < m_grid->GetChildCount()) ApplyPendingSelection();
    };
    // Hooks go in before the adapter, otherwise rows bound while it is being set would miss their
    // listeners.
    m_bridge->SetHooks(std::move(hooks));
    m_bridge->SetAdapter(m_adapter);
    ApplyPendingSelection();
    return m_grid;
}

void RowsSupportFragment::DestroyRowsView() {
    if (m_grid) {
        // Read only while a grid exists, so a second call, such as the one from the destructor,
        // does not overwrite the saved position.
        m_pendingRow = m_grid->GetSelectedPosition();
        // The grid is shared and can outlive this fragment, while its listener captures this;
        // clearing it cuts that link.
        m_grid->SetOnChildSelectedListener(nullptr);
    }
    // The bridge was built on a reference to the grid, so it goes first.
    m_bridge.reset();
    m_grid.reset();
    m_lastRow = m_lastItemHolder = m_lastItem = nullptr;
}

void RowsSupportFragment::InstallRowHooks(Presenter::ViewHolder& holder) {
    auto* row = dynamic_cast<RowPresenterViewHolder*>(&holder);
    if (!row) return;
    // The raw row pointer is captured by a function stored in that same holder, so it lasts as
    // long as the function does. The listener and row are copied before the call so that replacing
    // the listener or rebinding the holder during it does no harm.
    row->OnItemClicked = [this, row](Presenter::ViewHolder* itemHolder, const std::shared_ptr<Object>& item) {
        if (!m_onClicked) return;
        auto listener = m_onClicked;
        auto rowObject = row->GetRow();
        listener(itemHolder, item, row, rowObject);
    };
    row->OnItemSelected = [this, row](Presenter::ViewHolder* itemHolder, const std::shared_ptr<Object>& item) {
        if (!m_bridge || !m_grid) return;
        const int position = m_bridge->PositionOf(row);
        // A card selected in row 2 while row 0 is the selected row is not reported now;
        // OnRowSelected looks up a list row's card when that row becomes selected.
        if (position < 0 || position != m_grid->GetSelectedPosition()) return;
        DispatchSelected(row, itemHolder, item);
    };
    // A reused holder may carry the selected look of its previous row, so it is matched to the
    // grid's selection at each bind.
    if (m_grid) row->GetRowPresenter().SetRowViewSelected(*row, m_bridge && m_bridge->PositionOf(row) == m_grid->GetSelectedPosition());
}

void RowsSupportFragment::OnRowSelected(int position) {
    if (!m_bridge) return;
    // A selection asked for before its row existed is applied once the row is there.
    if (m_pendingRow >= 0 && m_grid && m_pendingRow < m_grid->GetChildCount()) {
        const int wanted = m_pendingRow;
        ApplyPendingSelection();
        // With row 4 pending and position 0 reported, the selection has just been moved to 4, so
        // going on would announce row 0 wrongly. When both are equal, the call continues normally.
        if (wanted != position) return;
    }
    for (int i = 0; i < m_bridge->Size(); ++i) {
        if (auto* row = dynamic_cast<RowPresenterViewHolder*>(m_bridge->At(i)->holder.get())) {
            row->GetRowPresenter().SetRowViewSelected(*row, i == position);
        }
    }
    if (auto* row = FindRowViewHolderByPosition(position)) {
        Presenter::ViewHolder* itemHolder = nullptr;
        std::shared_ptr<Object> item;
        // Only list rows have a selected card to look up; other rows are reported with a null item
        // holder and item.
        if (auto* list = dynamic_cast<ListRowPresenter::ViewHolder*>(row)) {
            itemHolder = list->GetItemViewHolder(list->GetSelectedPosition());
            if (itemHolder) item = itemHolder->GetBoundItem();
        }
        DispatchSelected(row, itemHolder, item);
    }
    if (m_onRowSelectedHook) {
        auto hook = m_onRowSelectedHook;
        hook(position);
    }
}

void RowsSupportFragment::DispatchSelected(RowPresenterViewHolder* rowHolder, Presenter::ViewHolder* itemHolder,
                                           const std::shared_ptr<Object>& item) {
    if (rowHolder == m_lastRow && itemHolder == m_lastItemHolder && item.get() == m_lastItem) return;
    // Recorded before the listener runs, so a selection made from inside it is compared with the
    // current state. It is also recorded without a listener, so one set later first hears the next
    // change.
    m_lastRow = rowHolder;
    m_lastItemHolder = itemHolder;
    m_lastItem = item.get();
    if (!m_onSelected) return;
    auto listener = m_onSelected;
    listener(itemHolder, item, rowHolder, rowHolder ? rowHolder->GetRow() : nullptr);
}

int RowsSupportFragment::GetSelectedPosition() const { return m_grid ? m_grid->GetSelectedPosition() : m_pendingRow; }

void RowsSupportFragment::SetSelectedPosition(int rowPosition, bool smooth) { SetSelectedPosition(rowPosition, smooth, nullptr); }

void RowsSupportFragment::SetSelectedPosition(int rowPosition, bool, std::shared_ptr<ViewHolderTask> rowHolderTask) {
    // Without rows there is nothing to select, so position and task are kept together; a newer
    // request replaces both.
    if (!m_grid || m_grid->GetChildCount() == 0) {
        m_pendingRow = rowPosition;
        m_pendingTask = std::move(rowHolderTask);
        return;
    }
    m_grid->SetSelectedPosition(rowPosition);
    if (rowHolderTask) {
        // The position is read back from the grid, so the task gets the row actually selected.
        if (auto* row = FindRowViewHolderByPosition(m_grid->GetSelectedPosition())) rowHolderTask->Run(*row);
    }
}

void RowsSupportFragment::ApplyPendingSelection() {
    if (!m_grid || m_grid->GetChildCount() == 0 || m_pendingRow < 0) return;
    const int row = m_pendingRow;
    auto task = std::move(m_pendingTask);
    // Both pending fields are emptied before selecting, because the grid can call OnRowSelected,
    // which would otherwise apply the same request again.
    m_pendingRow = -1;
    m_pendingTask.reset();
    SetSelectedPosition(row, false, std::move(task));
}

RowPresenterViewHolder* RowsSupportFragment::FindRowViewHolderByPosition(int position) const {
    if (!m_bridge) return nullptr;
    auto* entry = m_bridge->At(position);
    return entry ? dynamic_cast<RowPresenterViewHolder*>(entry->holder.get()) : nullptr;
}

}  // namespace Tavro::Platform
