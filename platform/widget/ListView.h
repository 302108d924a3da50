#pragma once

#include <any>
#include <functional>
#include <memory>
#include <vector>

#include "platform/view/ViewGroup.h"

namespace Tavro::Platform {

class Adapter;

// A vertical list of rows from an adapter, with optional header rows (counted in positions).
// Rows take the focus one by one; the list scrolls to keep the focused row in view. Centre/Enter
// on a row raises the item-click listener with its position.
class ListView : public ViewGroup {
public:
    static constexpr int ChoiceModeNone = 0;
    static constexpr int ChoiceModeSingle = 1;
    static constexpr int InvalidPosition = -1;

    using OnItemClickListener = std::function<void(ListView& list, View& row, int position, std::int64_t id)>;

    explicit ListView(Context* context = nullptr);
    ~ListView() override;

    void SetAdapter(std::shared_ptr<Adapter> adapter);
    const std::shared_ptr<Adapter>& GetAdapter() const { return m_adapter; }
    void AddHeaderView(std::shared_ptr<View> header, std::any data = {}, bool isSelectable = false);
    int GetHeaderViewsCount() const { return static_cast<int>(m_headers.size()); }
    void SetOnItemClickListener(OnItemClickListener listener) { m_onItemClick = std::move(listener); }
    bool PerformItemClick(int position);

    // Positions count the header rows first.
    int GetCount() const;
    int GetSelectedItemPosition() const;
    void SetSelection(int position);
    std::shared_ptr<View> GetRowView(int position) const;

    void SetChoiceMode(int mode) { m_choiceMode = mode; }
    int GetChoiceMode() const { return m_choiceMode; }
    void SetItemChecked(int position, bool checked);
    int GetCheckedItemPosition() const { return m_checked; }

    // Display settings kept for the screens that switch them off.
    void SetDividerEnabled(bool enabled) { m_divider = enabled; Invalidate(); }
    void SetHeaderDividersEnabled(bool enabled) { m_headerDividers = enabled; }
    void SetFooterDividersEnabled(bool enabled) { m_footerDividers = enabled; }
    void SetVerticalScrollBarEnabled(bool enabled) { m_scrollBar = enabled; }
    bool IsDividerEnabled() const { return m_divider; }
    bool AreHeaderDividersEnabled() const { return m_headerDividers; }
    bool AreFooterDividersEnabled() const { return m_footerDividers; }

    // Rebuilds the rows from the adapter (row views are reused by position).
    void RefreshRows();
    void RequestChildFocus(View* child, View* focused) override;

protected:
    void OnMeasure(int widthMeasureSpec, int heightMeasureSpec) override;
    void OnLayout(bool changed, int left, int top, int right, int bottom) override;

private:
    class Row;
    int PositionOfRow(const View* row) const;

    std::shared_ptr<Adapter> m_adapter;
    int m_observerId = 0;
    struct Header {
        std::shared_ptr<View> view;
        bool selectable;
    };
    std::vector<Header> m_headers;
    std::vector<std::shared_ptr<View>> m_rows;  // header rows then item rows (wrapped)
    OnItemClickListener m_onItemClick;
    int m_choiceMode = ChoiceModeNone;
    int m_checked = InvalidPosition;
    bool m_divider = true, m_headerDividers = true, m_footerDividers = true, m_scrollBar = true;
};

}  // namespace Tavro::Platform
