/*
 * Declares a screen fragment that can be configured before its view exists, while it is shown and
 * after it is gone. Title, badge, adapter and listeners are held here for the life of the
 * fragment, while the frame, title bar and grid holder exist from OnCreateView to OnDestroyView. A
 * selection follows the same idea, waiting in a field until the grid has items.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/app/Fragment.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/RowPresenter.h"
#include "platform/leanback/VerticalGridPresenter.h"
#include "platform/view/View.h"

namespace Tavro::Platform {

class BrowseFrameLayout;
class Drawable;
class TitleView;

// A title bar over a grid of cards (the grid presenter fixes the columns). The item listeners
// hear clicks and selections with no row (row holder and row are none).
class VerticalGridSupportFragment : public Fragment {
public:
    VerticalGridSupportFragment();
    ~VerticalGridSupportFragment() override;

    // Call this before OnCreateView. It neither rebuilds nor rebinds a grid that already exists.
    void SetGridPresenter(std::shared_ptr<VerticalGridPresenter> presenter);
    const std::shared_ptr<VerticalGridPresenter>& GetGridPresenter() const { return m_presenter; }
    void SetAdapter(std::shared_ptr<ObjectAdapter> adapter);
    const std::shared_ptr<ObjectAdapter>& GetAdapter() const { return m_adapter; }
    void SetOnItemViewClickedListener(OnItemViewClickedListener listener);
    void SetOnItemViewSelectedListener(OnItemViewSelectedListener listener);

    // −1 without items (or the position asked for, before the view exists).
    int GetSelectedPosition() const;
    // With an empty grid or no view, the position is remembered and applied later.
    void SetSelectedPosition(int position);

    void SetTitle(std::string title);
    const std::string& GetTitle() const { return m_title; }
    void SetBadgeDrawable(std::shared_ptr<Drawable> drawable);
    const std::shared_ptr<Drawable>& GetBadgeDrawable() const { return m_badge; }
    void SetOnSearchClickedListener(View::OnClickListener listener);
    // Null while there is no view, as are GetGridView and GetGridViewHolder.
    TitleView* GetTitleView() const { return m_titleView.get(); }
    VerticalGridView* GetGridView() const;
    VerticalGridPresenter::ViewHolder* GetGridViewHolder() const { return m_holder.get(); }

    std::shared_ptr<View> OnCreateView(Context& context, ViewGroup* container, const Bundle* savedInstanceState) override;
    void OnDestroyView() override;

private:
    // Hands m_adapter to the presenter; does nothing until both the holder and the presenter
    // exist.
    void Rebind();

    std::shared_ptr<VerticalGridPresenter> m_presenter;
    std::shared_ptr<ObjectAdapter> m_adapter;
    // Kept beside the presenter so that a presenter set later gets the same listeners.
    OnItemViewClickedListener m_onClicked;
    OnItemViewSelectedListener m_onSelected;
    std::string m_title;
    std::shared_ptr<Drawable> m_badge;
    View::OnClickListener m_onSearchClicked;
    // The position to select once there are items; −1 when nothing waits.
    int m_pendingSelection = -1;
    std::shared_ptr<BrowseFrameLayout> m_frame;
    std::shared_ptr<TitleView> m_titleView;
    std::shared_ptr<VerticalGridPresenter::ViewHolder> m_holder;
};

}  // namespace Tavro::Platform
