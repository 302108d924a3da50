#pragma once

#include <functional>
#include <memory>

#include "platform/app/Fragment.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/RowPresenter.h"

namespace Tavro::Platform {

class ItemBridgeAdapter;
class VerticalGridView;

// Rows of cards, top to bottom, from an adapter of rows (each row made by its row presenter,
// ListRowPresenter for list rows). Up and down move between rows, landing on each row's
// selected card; the item listeners hear clicks and selections with their row. It runs as a
// fragment of its own or inside the browse and search fragments.
class RowsSupportFragment : public Fragment {
public:
    RowsSupportFragment();
    ~RowsSupportFragment() override;

    void SetAdapter(std::shared_ptr<ObjectAdapter> adapter);
    const std::shared_ptr<ObjectAdapter>& GetAdapter() const { return m_adapter; }
    void SetOnItemViewClickedListener(OnItemViewClickedListener listener) { m_onClicked = std::move(listener); }
    const OnItemViewClickedListener& GetOnItemViewClickedListener() const { return m_onClicked; }
    void SetOnItemViewSelectedListener(OnItemViewSelectedListener listener) { m_onSelected = std::move(listener); }
    const OnItemViewSelectedListener& GetOnItemViewSelectedListener() const { return m_onSelected; }

    // The selected row (−1 without rows).
    int GetSelectedPosition() const;
    void SetSelectedPosition(int rowPosition, bool smooth = true);
    // Selects the row, then runs the task on its view holder (a SelectItemViewHolderTask picks a card).
    void SetSelectedPosition(int rowPosition, bool smooth, std::shared_ptr<ViewHolderTask> rowHolderTask);
    // None outside the rows or before the view exists.
    RowPresenterViewHolder* FindRowViewHolderByPosition(int position) const;
    RowPresenterViewHolder* GetRowViewHolder(int position) const { return FindRowViewHolderByPosition(position); }
    VerticalGridView* GetVerticalGridView() const { return m_grid.get(); }

    std::shared_ptr<View> OnCreateView(Context& context, ViewGroup* container, const Bundle* savedInstanceState) override;
    void OnDestroyView() override;

    // ---- hosting inside another fragment (browse, search) ----
    std::shared_ptr<View> CreateRowsView(Context& context);
    void DestroyRowsView();
    // Told after the selected row changed (the browse fragment keeps its headers in step).
    void SetOnRowSelectedHook(std::function<void(int row)> hook) { m_onRowSelectedHook = std::move(hook); }

private:
    void InstallRowHooks(Presenter::ViewHolder& holder);
    void OnRowSelected(int position);
    void DispatchSelected(RowPresenterViewHolder* rowHolder, Presenter::ViewHolder* itemHolder, const std::shared_ptr<Object>& item);
    void ApplyPendingSelection();

    std::shared_ptr<ObjectAdapter> m_adapter;
    std::shared_ptr<VerticalGridView> m_grid;
    std::unique_ptr<ItemBridgeAdapter> m_bridge;
    OnItemViewClickedListener m_onClicked;
    OnItemViewSelectedListener m_onSelected;
    std::function<void(int)> m_onRowSelectedHook;
    int m_pendingRow = -1;
    std::shared_ptr<ViewHolderTask> m_pendingTask;
    const void* m_lastRow = nullptr;
    const void* m_lastItemHolder = nullptr;
    const void* m_lastItem = nullptr;
};

}  // namespace Tavro::Platform
