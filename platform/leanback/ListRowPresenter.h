#pragma once

#include <memory>

#include "platform/leanback/RowPresenter.h"

namespace Tavro::Platform {

class HorizontalGridView;
class ItemBridgeAdapter;

// Presents a ListRow as a horizontal strip of cards, each made by the presenter the row's
// adapter picks for it. The strip scrolls the selected card into view.
class ListRowPresenter : public RowPresenter {
public:
    class ViewHolder : public RowPresenterViewHolder {
    public:
        ViewHolder(std::shared_ptr<View> view, ListRowPresenter& presenter, std::shared_ptr<HorizontalGridView> grid);
        ~ViewHolder() override;

        HorizontalGridView* GetGridView() const { return m_grid.get(); }
        ListRowPresenter& GetListRowPresenter() const { return *m_listRowPresenter; }
        // Selected card position, −1 in an empty row.
        int GetSelectedPosition() const;
        // The holder of the card at the position; none outside the row.
        Presenter::ViewHolder* GetItemViewHolder(int position) const;
        int GetItemCount() const;

    private:
        friend class ListRowPresenter;
        ListRowPresenter* m_listRowPresenter;
        std::shared_ptr<HorizontalGridView> m_grid;
        std::unique_ptr<ItemBridgeAdapter> m_bridge;
    };

    // Selects a card of the row it runs on (the browse screen restores a place with it); an
    // optional task then runs on that card's holder.
    class SelectItemViewHolderTask : public ViewHolderTask {
    public:
        explicit SelectItemViewHolderTask(int itemPosition) : m_itemPosition(itemPosition) {}
        int GetItemPosition() const { return m_itemPosition; }
        void SetItemPosition(int position) { m_itemPosition = position; }
        bool IsSmoothScroll() const { return m_smoothScroll; }
        void SetSmoothScroll(bool smooth) { m_smoothScroll = smooth; }
        void SetItemTask(std::shared_ptr<ViewHolderTask> task) { m_itemTask = std::move(task); }
        const std::shared_ptr<ViewHolderTask>& GetItemTask() const { return m_itemTask; }
        void Run(Presenter::ViewHolder& rowViewHolder) override;

    private:
        int m_itemPosition;
        bool m_smoothScroll = true;
        std::shared_ptr<ViewHolderTask> m_itemTask;
    };

    ListRowPresenter() = default;

protected:
    std::shared_ptr<RowPresenterViewHolder> CreateRowViewHolder(ViewGroup* parent) override;
    void OnBindRowViewHolder(RowPresenterViewHolder& holder, const std::shared_ptr<Row>& row) override;
    void OnUnbindRowViewHolder(RowPresenterViewHolder& holder) override;
};

}  // namespace Tavro::Platform
