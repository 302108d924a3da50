/*
 * Keeps all that the screen shows in fields and copies it into the views while they exist. The
 * setters store a value first and then pass it to the live presenter, title bar or grid, and
 * OnCreateView replays the stored values into new views. A selection asked for while the grid is
 * empty waits in m_pendingSelection until Rebind or the holder's OnItemsChanged can apply it.
 * OnDestroyView saves the current selection in the same field, so it returns with the next view.
 */
#include "platform/leanback/VerticalGridSupportFragment.h"

#include "platform/graphics/DisplayMetrics.h"
#include "platform/leanback/BaseGridView.h"
#include "platform/leanback/BrowseFrameLayout.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/leanback/TitleView.h"

namespace Tavro::Platform {

VerticalGridSupportFragment::VerticalGridSupportFragment() = default;
VerticalGridSupportFragment::~VerticalGridSupportFragment() = default;

void VerticalGridSupportFragment::SetGridPresenter(std::shared_ptr<VerticalGridPresenter> presenter) {
    m_presenter = std::move(presenter);
    if (m_presenter) {
        // Replaces listeners set on the presenter directly, even when the fragment's own are
        // empty.
        m_presenter->SetOnItemViewClickedListener(m_onClicked);
        m_presenter->SetOnItemViewSelectedListener(m_onSelected);
    }
}

void VerticalGridSupportFragment::SetAdapter(std::shared_ptr<ObjectAdapter> adapter) {
    m_adapter = std::move(adapter);
    Rebind();
}

void VerticalGridSupportFragment::SetOnItemViewClickedListener(OnItemViewClickedListener listener) {
    m_onClicked = std::move(listener);
    if (m_presenter) m_presenter->SetOnItemViewClickedListener(m_onClicked);
}

void VerticalGridSupportFragment::SetOnItemViewSelectedListener(OnItemViewSelectedListener listener) {
    m_onSelected = std::move(listener);
    if (m_presenter) m_presenter->SetOnItemViewSelectedListener(m_onSelected);
}

VerticalGridView* VerticalGridSupportFragment::GetGridView() const { return m_holder ? m_holder->GetGridView() : nullptr; }

int VerticalGridSupportFragment::GetSelectedPosition() const {
    if (m_holder && m_holder->GetItemCount() > 0) return m_holder->GetGridView()->GetSelectedPosition();
    // With no items to select, this reports the waiting position, or −1 if none waits.
    return m_pendingSelection;
}

void VerticalGridSupportFragment::SetSelectedPosition(int position) {
    if (!m_holder || m_holder->GetItemCount() == 0) {
        // A later request simply replaces an earlier one that is still waiting.
        m_pendingSelection = position;
        return;
    }
    m_pendingSelection = -1;
    m_holder->GetGridView()->SetSelectedPosition(position);
}

void VerticalGridSupportFragment::SetTitle(std::string title) {
    m_title = std::move(title);
    if (m_titleView) m_titleView->SetTitle(m_title);
}

void VerticalGridSupportFragment::SetBadgeDrawable(std::shared_ptr<Drawable> drawable) {
    m_badge = std::move(drawable);
    if (m_titleView) m_titleView->SetBadgeDrawable(m_badge);
}

void VerticalGridSupportFragment::SetOnSearchClickedListener(View::OnClickListener listener) {
    m_onSearchClicked = std::move(listener);
    if (m_titleView) m_titleView->SetOnSearchClickedListener(m_onSearchClicked);
}

void VerticalGridSupportFragment::Rebind() {
    if (!m_holder || !m_presenter) return;
    m_presenter->Bind(*m_holder, m_adapter);
    // Bind may already have applied the position through OnItemsChanged; it is then −1 and this
    // step is skipped.
    if (m_pendingSelection >= 0 && m_holder->GetItemCount() > 0) {
        const int pending = m_pendingSelection;
        // Cleared before selecting, so code that calls back during the selection does not find it
        // still pending.
        m_pendingSelection = -1;
        m_holder->GetGridView()->SetSelectedPosition(pending);
    }
}

std::shared_ptr<View> VerticalGridSupportFragment::OnCreateView(Context& context, ViewGroup*, const Bundle*) {
    // The default presenter has five columns. It is set through SetGridPresenter so that it
    // receives the stored listeners.
    if (!m_presenter) SetGridPresenter(std::make_shared<VerticalGridPresenter>());
    m_frame = std::make_shared<BrowseFrameLayout>(&context);
    m_frame->SetId(LeanbackStyle::GridFrameId());
    m_frame->SetBackgroundColor(LeanbackStyle::Background);
    m_titleView = std::make_shared<TitleView>(&context);
    m_titleView->SetTitle(m_title);
    m_titleView->SetBadgeDrawable(m_badge);
    m_titleView->SetOnSearchClickedListener(m_onSearchClicked);
    m_holder = m_presenter->CreateViewHolder(m_frame.get());
    m_holder->GetGridView()->SetId(LeanbackStyle::GridId());
    m_holder->OnItemsChanged = [this] {
        // Waits until the position exists: with 30 pending, 20 items change nothing, while 31
        // items let it be applied. The callback is installed before Rebind below, so items that
        // arrive during the first Bind are noticed.
        if (m_pendingSelection >= 0 && m_holder && m_pendingSelection < m_holder->GetItemCount()) {
            const int pending = m_pendingSelection;
            m_pendingSelection = -1;
            m_holder->GetGridView()->SetSelectedPosition(pending);
        }
    };
    auto gridParams = std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent);
    // Equals the height of the title bar added below, so the grid starts right under it.
    gridParams->TopMargin = DpToPx(56);
    m_frame->AddView(m_holder->GridViewPtr(), gridParams);
    m_frame->AddView(m_titleView, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, DpToPx(56)));
    Rebind();
    return m_frame;
}

void VerticalGridSupportFragment::OnDestroyView() {
    if (m_holder && m_presenter) {
        // Must be read before Unbind, which takes the items away. An empty grid leaves an earlier
        // pending position untouched.
        if (m_holder->GetItemCount() > 0) m_pendingSelection = m_holder->GetGridView()->GetSelectedPosition();
        m_presenter->Unbind(*m_holder);
    }
    m_holder.reset();
    m_titleView.reset();
    m_frame.reset();
}

}  // namespace Tavro::Platform
