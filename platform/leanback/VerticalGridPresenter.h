#pragma once

#include <functional>
#include <memory>

#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/RowPresenter.h"

namespace Tavro::Platform {

class ItemBridgeAdapter;
class VerticalGridView;
class ViewGroup;

// Shows an adapter's items as a grid of a fixed number of columns, each card made by the
// presenter the adapter picks; the direction keys move by one card or one line.
class VerticalGridPresenter {
public:
    class ViewHolder {
    public:
        explicit ViewHolder(std::shared_ptr<VerticalGridView> grid);
        ~ViewHolder();
        VerticalGridView* GetGridView() const { return m_grid.get(); }
        const std::shared_ptr<VerticalGridView>& GridViewPtr() const { return m_grid; }
        Presenter::ViewHolder* GetItemViewHolder(int position) const;
        int GetItemCount() const;
        // Told after items came or went (the fragment applies a selection asked for early).
        std::function<void()> OnItemsChanged;

    private:
        friend class VerticalGridPresenter;
        std::shared_ptr<VerticalGridView> m_grid;
        std::unique_ptr<ItemBridgeAdapter> m_bridge;
    };

    explicit VerticalGridPresenter(int numberOfColumns = 5);

    int GetNumberOfColumns() const { return m_columns; }
    // At least 1 (ArgumentOutOfRangeException otherwise).
    void SetNumberOfColumns(int columns);
    void SetOnItemViewClickedListener(OnItemViewClickedListener listener) { m_onClicked = std::move(listener); }
    void SetOnItemViewSelectedListener(OnItemViewSelectedListener listener) { m_onSelected = std::move(listener); }

    std::shared_ptr<ViewHolder> CreateViewHolder(ViewGroup* parent);
    void Bind(ViewHolder& holder, std::shared_ptr<ObjectAdapter> adapter);
    void Unbind(ViewHolder& holder);

private:
    int m_columns;
    OnItemViewClickedListener m_onClicked;
    OnItemViewSelectedListener m_onSelected;
};

}  // namespace Tavro::Platform
