#pragma once

#include <memory>
#include <string>

#include "platform/app/Fragment.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/RowPresenter.h"
#include "platform/view/View.h"

namespace Tavro::Platform {

class BrowseFrameLayout;
class Drawable;
class FrameLayout;
class ItemBridgeAdapter;
class RowsSupportFragment;
class TitleView;
class VerticalGridView;

// The browse screen: a title bar (title, badge, search affordance), a column of row headers on
// the left and the rows of cards. Moving through the headers selects rows; Right enters the rows
// (the headers fold away), Left from a row's first card opens them again. With the headers
// transition on Back, Back in the rows returns to the headers and Back on the headers goes on to
// the activity.
class BrowseSupportFragment : public Fragment {
public:
    static constexpr int HeadersEnabled = 1;
    static constexpr int HeadersHidden = 2;
    static constexpr int HeadersDisabled = 3;

    BrowseSupportFragment();
    ~BrowseSupportFragment() override;

    void SetTitle(std::string title);
    const std::string& GetTitle() const { return m_title; }
    // None clears the badge.
    void SetBadgeDrawable(std::shared_ptr<Drawable> drawable);
    const std::shared_ptr<Drawable>& GetBadgeDrawable() const { return m_badge; }
    // The search affordance shows while a listener is set.
    void SetOnSearchClickedListener(View::OnClickListener listener);

    void SetHeadersState(int state);
    int GetHeadersState() const { return m_headersState; }
    void SetHeadersTransitionOnBackEnabled(bool enabled) { m_headersTransitionOnBack = enabled; }
    bool IsHeadersTransitionOnBackEnabled() const { return m_headersTransitionOnBack; }
    bool IsShowingHeaders() const { return m_showingHeaders; }
    bool IsInHeadersTransition() const { return false; }
    // Shows or folds the headers column (the focus follows).
    void StartHeadersTransition(bool withHeaders);

    void SetAdapter(std::shared_ptr<ObjectAdapter> adapter);
    const std::shared_ptr<ObjectAdapter>& GetAdapter() const { return m_adapter; }
    void SetOnItemViewClickedListener(OnItemViewClickedListener listener);
    const OnItemViewClickedListener& GetOnItemViewClickedListener() const;
    void SetOnItemViewSelectedListener(OnItemViewSelectedListener listener);
    const OnItemViewSelectedListener& GetOnItemViewSelectedListener() const;

    int GetSelectedPosition() const;
    void SetSelectedPosition(int position) { SetSelectedPosition(position, true); }
    void SetSelectedPosition(int position, bool smooth) { SetSelectedPosition(position, smooth, nullptr); }
    void SetSelectedPosition(int rowPosition, bool smooth, std::shared_ptr<ViewHolderTask> rowHolderTask);

    RowsSupportFragment* GetRowsSupportFragment() const { return m_rows.get(); }
    // None before the view exists.
    TitleView* GetTitleView() const { return m_titleView.get(); }
    VerticalGridView* GetHeadersGridView() const { return m_headersGrid.get(); }

    std::shared_ptr<View> OnCreateView(Context& context, ViewGroup* container, const Bundle* savedInstanceState) override;
    void OnDestroyView() override;

private:
    View* SteerFocus(View* focused, int direction);
    bool OnUnhandledKey(const KeyEvent& event);
    void OnChildFocus(View* focused);
    void ApplyHeadersLayout();
    bool Contains(const View* group, const View* view) const;

    std::string m_title;
    std::shared_ptr<Drawable> m_badge;
    View::OnClickListener m_onSearchClicked;
    int m_headersState = HeadersEnabled;
    bool m_headersTransitionOnBack = true;
    bool m_showingHeaders = true;
    bool m_backPressed = false;
    bool m_syncing = false;
    std::shared_ptr<ObjectAdapter> m_adapter;
    std::shared_ptr<RowsSupportFragment> m_rows;
    std::shared_ptr<BrowseFrameLayout> m_frame;
    std::shared_ptr<TitleView> m_titleView;
    std::shared_ptr<VerticalGridView> m_headersGrid;
    std::unique_ptr<ItemBridgeAdapter> m_headersBridge;
    std::shared_ptr<FrameLayout> m_rowsDock;
};

}  // namespace Tavro::Platform
