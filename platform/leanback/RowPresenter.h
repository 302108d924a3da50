#pragma once

#include <functional>
#include <memory>

#include "platform/leanback/Presenter.h"
#include "platform/leanback/Row.h"

namespace Tavro::Platform {

class Context;
class RowPresenter;
class TextView;

// Item listeners of rows and grids: the item's view holder and item, and the row's view holder
// and row (both none in a grid).
class RowPresenterViewHolder;
using OnItemViewClickedListener = std::function<void(Presenter::ViewHolder* itemViewHolder, const std::shared_ptr<Object>& item,
                                                     RowPresenterViewHolder* rowViewHolder, const std::shared_ptr<Row>& row)>;
using OnItemViewSelectedListener = OnItemViewClickedListener;

// The view holder of a row: the row it shows, whether it is the selected row, and the hooks the
// rows fragment installs to hear clicks and selections of its items.
class RowPresenterViewHolder : public Presenter::ViewHolder {
public:
    RowPresenterViewHolder(std::shared_ptr<View> view, RowPresenter& presenter);

    const std::shared_ptr<Row>& GetRow() const { return m_row; }
    const std::shared_ptr<Row>& GetRowObject() const { return m_row; }
    bool IsSelected() const { return m_selected; }
    RowPresenter& GetRowPresenter() const { return *m_presenter; }
    // The row's label above its items (none when the presenter shows no label).
    TextView* GetHeaderView() const { return m_header.get(); }

    // Set by the owner of the row (rows fragment).
    std::function<void(Presenter::ViewHolder* itemViewHolder, const std::shared_ptr<Object>& item)> OnItemClicked;
    std::function<void(Presenter::ViewHolder* itemViewHolder, const std::shared_ptr<Object>& item)> OnItemSelected;

private:
    friend class RowPresenter;
    std::shared_ptr<Row> m_row;
    bool m_selected = false;
    RowPresenter* m_presenter;
    std::shared_ptr<TextView> m_header;
};

// Presents a row: a label with the header's name above the row's own body.
class RowPresenter : public Presenter {
public:
    using ViewHolder = RowPresenterViewHolder;

    std::shared_ptr<Presenter::ViewHolder> OnCreateViewHolder(ViewGroup* parent) final;
    void OnBindViewHolder(Presenter::ViewHolder& viewHolder, const std::shared_ptr<Object>& item) final;
    void OnUnbindViewHolder(Presenter::ViewHolder& viewHolder) final;

    // Whether rows show their header's name above the items (on by default).
    void SetHeaderVisible(bool visible) { m_headerVisible = visible; }
    bool IsHeaderVisible() const { return m_headerVisible; }
    void SetRowViewSelected(RowPresenterViewHolder& holder, bool selected);

protected:
    // Makes the holder; body is the view under the label.
    virtual std::shared_ptr<RowPresenterViewHolder> CreateRowViewHolder(ViewGroup* parent) = 0;
    virtual void OnBindRowViewHolder(RowPresenterViewHolder& holder, const std::shared_ptr<Row>& row);
    virtual void OnUnbindRowViewHolder(RowPresenterViewHolder& holder);
    virtual void OnRowViewSelected(RowPresenterViewHolder& holder, bool selected) { (void)holder; (void)selected; }
    // Puts the label above body in one vertical view (for CreateRowViewHolder).
    std::shared_ptr<View> WrapWithHeader(Context* context, std::shared_ptr<View> body, std::shared_ptr<TextView>& header);
    void AttachHeader(RowPresenterViewHolder& holder, std::shared_ptr<TextView> header) { holder.m_header = std::move(header); }

private:
    bool m_headerVisible = true;
};

// The header of a row in the headers column: the header's name, focusable.
class RowHeaderPresenter : public Presenter {
public:
    std::shared_ptr<Presenter::ViewHolder> OnCreateViewHolder(ViewGroup* parent) override;
    void OnBindViewHolder(Presenter::ViewHolder& viewHolder, const std::shared_ptr<Object>& item) override;
    void OnUnbindViewHolder(Presenter::ViewHolder& viewHolder) override;
};

}  // namespace Tavro::Platform
