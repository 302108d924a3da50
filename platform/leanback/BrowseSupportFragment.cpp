/*
 * Builds a title bar, a headers column and a dock of rows, and keeps the column and the rows in
 * step. Values set before the view exists wait in members until OnCreateView applies them; later
 * calls also reach the live views. Selection runs both ways between the two lists under the
 * m_syncing guard. Focus moves and Back arrive through the frame's listeners and change
 * m_showingHeaders, which ApplyHeadersLayout turns into visibility and a margin. OnDestroyView
 * undoes the wiring but keeps the rows fragment for the next view.
 */
#include "platform/leanback/BrowseSupportFragment.h"

#include "core/Errors.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/leanback/BaseGridView.h"
#include "platform/leanback/BrowseFrameLayout.h"
#include "platform/leanback/ItemBridgeAdapter.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/leanback/RowsSupportFragment.h"
#include "platform/leanback/SearchOrbView.h"
#include "platform/leanback/TitleView.h"
#include "platform/widget/FrameLayout.h"

namespace Tavro::Platform {

namespace {
int TitleHeight() { return DpToPx(56); }
// Wide enough for the longest row names of both languages at the header font.
int HeadersWidth() { return DpToPx(235); }
}  // namespace

BrowseSupportFragment::BrowseSupportFragment() : m_rows(std::make_shared<RowsSupportFragment>()) {}

BrowseSupportFragment::~BrowseSupportFragment() {
    // The bridge was built on a reference to the headers grid, so it is released while the grid
    // still exists.
    m_headersBridge.reset();
    m_rows->DestroyRowsView();
}

void BrowseSupportFragment::SetTitle(std::string title) {
    m_title = std::move(title);
    if (m_titleView) m_titleView->SetTitle(m_title);
}

void BrowseSupportFragment::SetBadgeDrawable(std::shared_ptr<Drawable> drawable) {
    m_badge = std::move(drawable);
    if (m_titleView) m_titleView->SetBadgeDrawable(m_badge);
}

void BrowseSupportFragment::SetOnSearchClickedListener(View::OnClickListener listener) {
    m_onSearchClicked = std::move(listener);
    if (m_titleView) m_titleView->SetOnSearchClickedListener(m_onSearchClicked);
}

void BrowseSupportFragment::SetHeadersState(int state) {
    if (state != HeadersEnabled && state != HeadersHidden && state != HeadersDisabled) {
        throw Core::ArgumentOutOfRangeException("state");
    }
    m_headersState = state;
    // HeadersHidden starts folded but can still be opened by Left or Back. HeadersDisabled also
    // makes the transition, steering and focus methods return early, so the column stays closed.
    m_showingHeaders = state == HeadersEnabled;
    ApplyHeadersLayout();
}

void BrowseSupportFragment::SetAdapter(std::shared_ptr<ObjectAdapter> adapter) {
    m_adapter = std::move(adapter);
    m_rows->SetAdapter(m_adapter);
    // Both lists get the same adapter, so position 3 in the headers is row 3 in the rows. The
    // selection sync passes positions across unchanged and depends on this.
    if (m_headersBridge) m_headersBridge->SetAdapter(m_adapter);
}

void BrowseSupportFragment::SetOnItemViewClickedListener(OnItemViewClickedListener listener) {
    m_rows->SetOnItemViewClickedListener(std::move(listener));
}
const OnItemViewClickedListener& BrowseSupportFragment::GetOnItemViewClickedListener() const {
    return m_rows->GetOnItemViewClickedListener();
}
void BrowseSupportFragment::SetOnItemViewSelectedListener(OnItemViewSelectedListener listener) {
    m_rows->SetOnItemViewSelectedListener(std::move(listener));
}
const OnItemViewSelectedListener& BrowseSupportFragment::GetOnItemViewSelectedListener() const {
    return m_rows->GetOnItemViewSelectedListener();
}

int BrowseSupportFragment::GetSelectedPosition() const { return m_rows->GetSelectedPosition(); }

void BrowseSupportFragment::SetSelectedPosition(int rowPosition, bool smooth, std::shared_ptr<ViewHolderTask> rowHolderTask) {
    m_rows->SetSelectedPosition(rowPosition, smooth, std::move(rowHolderTask));
}

std::shared_ptr<View> BrowseSupportFragment::OnCreateView(Context& context, ViewGroup*, const Bundle*) {
    m_frame = std::make_shared<BrowseFrameLayout>(&context);
    m_frame->SetId(LeanbackStyle::BrowseFrameId());
    m_frame->SetBackgroundColor(LeanbackStyle::Background);

    m_headersGrid = std::make_shared<VerticalGridView>(&context);
    m_headersGrid->SetId(LeanbackStyle::BrowseHeadersId());
    m_headersGrid->SetBackgroundColor(LeanbackStyle::HeadersBackground);
    m_headersGrid->SetPadding(DpToPx(12), DpToPx(8), DpToPx(12), DpToPx(8));
    m_headersGrid->SetItemSpacing(0, DpToPx(2));
    m_headersGrid->SetFocusOutAllowed(true, false);
    m_headersBridge = std::make_unique<ItemBridgeAdapter>(*m_headersGrid);
    m_headersBridge->SetPresenterOverride(std::make_shared<RowHeaderPresenter>());
    // Selecting header 3 sets m_syncing and then selects row 3. If that fires the row hook below,
    // the hook sees the flag and returns instead of selecting in the headers again. The opposite
    // direction uses the same flag.
    m_headersGrid->SetOnChildSelectedListener([this](BaseGridView&, View*, int position) {
        if (m_syncing) return;
        m_syncing = true;
        m_rows->SetSelectedPosition(position, false);
        m_syncing = false;
    });

    m_rowsDock = std::make_shared<FrameLayout>(&context);
    m_rowsDock->SetId(LeanbackStyle::BrowseRowsId());
    m_rowsDock->AddView(m_rows->CreateRowsView(context),
                        std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
    m_rows->SetOnRowSelectedHook([this](int row) {
        if (m_syncing || !m_headersGrid) return;
        m_syncing = true;
        m_headersGrid->SetSelectedPosition(row);
        m_syncing = false;
    });

    m_titleView = std::make_shared<TitleView>(&context);
    m_titleView->SetTitle(m_title);
    m_titleView->SetBadgeDrawable(m_badge);
    m_titleView->SetOnSearchClickedListener(m_onSearchClicked);

    auto headersParams = std::make_shared<FrameLayoutParams>(HeadersWidth(), LayoutParams::MatchParent);
    // Children of the frame overlap, so headers and rows both start 56 dp down to leave room for a
    // title bar of exactly that height.
    headersParams->TopMargin = TitleHeight();
    m_frame->AddView(m_headersGrid, headersParams);
    auto rowsParams = std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent);
    rowsParams->TopMargin = TitleHeight();
    m_frame->AddView(m_rowsDock, rowsParams);
    m_frame->AddView(m_titleView, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, TitleHeight()));

    m_headersBridge->SetAdapter(m_adapter);
    m_frame->SetFragmentFocusSearch([this](View* focused, int direction) { return SteerFocus(focused, direction); });
    m_frame->SetOnDispatchKeyListener([this](const KeyEvent& event) { return OnUnhandledKey(event); });
    m_frame->SetOnChildFocusListener([this](View*, View* focused) { OnChildFocus(focused); });
    // Comes after the AddView calls because it edits the layout parameters the dock received
    // there.
    ApplyHeadersLayout();
    return m_frame;
}

// The callbacks capture this, so they are cleared before the views are released: another holder
// could keep the frame or grid alive and still fire them. The bridge goes before the grid it
// refers to. Title, badge, search listener and adapter stay in members, so a later OnCreateView
// can restore them.
void BrowseSupportFragment::OnDestroyView() {
    if (m_frame) {
        m_frame->SetFragmentFocusSearch(nullptr);
        m_frame->SetOnDispatchKeyListener(nullptr);
        m_frame->SetOnChildFocusListener(nullptr);
    }
    if (m_headersGrid) m_headersGrid->SetOnChildSelectedListener(nullptr);
    m_rows->SetOnRowSelectedHook(nullptr);
    m_rows->DestroyRowsView();
    m_headersBridge.reset();
    m_headersGrid.reset();
    m_rowsDock.reset();
    m_titleView.reset();
    m_frame.reset();
}

// Walks up the parent chain starting at the view itself, so a group contains itself. A null view
// gives false.
bool BrowseSupportFragment::Contains(const View* group, const View* view) const {
    for (const View* v = view; v; v = v->GetParent()) {
        if (v == group) return true;
    }
    return false;
}

void BrowseSupportFragment::ApplyHeadersLayout() {
    if (!m_headersGrid || !m_rowsDock) return;
    const bool show = m_headersState != HeadersDisabled && m_showingHeaders;
    m_headersGrid->SetVisibility(show ? View::Visible : View::Gone);
    // The dock fills the frame, so its left margin alone keeps it clear of the headers: 235 dp
    // while they show, 0 when folded. The parameters are edited in place and then set again to
    // tell the view of the change.
    if (auto* params = dynamic_cast<FrameLayoutParams*>(m_rowsDock->GetLayoutParams())) {
        params->LeftMargin = show ? HeadersWidth() : 0;
        m_rowsDock->SetLayoutParams(m_rowsDock->LayoutParamsPtr());
    }
}

void BrowseSupportFragment::StartHeadersTransition(bool withHeaders) {
    if (m_headersState == HeadersDisabled) return;
    if (m_showingHeaders == withHeaders) return;
    // Set before the focus requests below, so that OnChildFocus, when they trigger it, finds the
    // state already matching and does nothing.
    m_showingHeaders = withHeaders;
    // Focus is read before the layout changes, because a column that becomes Gone can lose it and
    // the answer with it. Focus held elsewhere, such as in the title bar, is left alone.
    const bool rowsHadFocus = m_rowsDock && m_rowsDock->HasFocus();
    const bool headersHadFocus = m_headersGrid && m_headersGrid->HasFocus();
    ApplyHeadersLayout();
    if (withHeaders && rowsHadFocus && m_headersGrid) m_headersGrid->RequestFocus(View::FocusLeft);
    if (!withHeaders && headersHadFocus && m_rowsDock) m_rowsDock->RequestFocus(View::FocusRight);
}

// Null passes the search on to the frame's geometric search, while returning the focused view
// keeps the focus where it is.
View* BrowseSupportFragment::SteerFocus(View* focused, int direction) {
    if (!focused || !m_headersGrid || !m_rowsDock || m_headersState == HeadersDisabled) return nullptr;
    if (direction == View::FocusRight && Contains(m_headersGrid.get(), focused)) {
        std::vector<View*> rowsFocusables;
        m_rowsDock->AddFocusables(rowsFocusables, direction);
        // With nothing focusable in the rows, Right stays on the header. The headers are not
        // folded here; OnChildFocus does that once the dock really has the focus.
        return rowsFocusables.empty() ? focused : m_rowsDock.get();
    }
    if (direction == View::FocusLeft && Contains(m_rowsDock.get(), focused)) {
        if (m_headersGrid->GetChildCount() == 0) return nullptr;
        if (!m_showingHeaders) {
            // A folded column is Gone and cannot take the focus, so it is opened before being
            // returned as the target.
            m_showingHeaders = true;
            ApplyHeadersLayout();
        }
        return m_headersGrid.get();
    }
    return nullptr;
}

// Also catches focus that moved without SteerFocus, for example through a direct request on a
// card. Focus in the title bar matches neither branch, so the column keeps its state.
void BrowseSupportFragment::OnChildFocus(View* focused) {
    if (!focused || m_headersState == HeadersDisabled) return;
    if (m_showingHeaders && Contains(m_rowsDock.get(), focused)) {
        m_showingHeaders = false;
        ApplyHeadersLayout();
    } else if (!m_showingHeaders && Contains(m_headersGrid.get(), focused)) {
        m_showingHeaders = true;
        ApplyHeadersLayout();
    }
}

bool BrowseSupportFragment::OnUnhandledKey(const KeyEvent& event) {
    if (event.GetKeyCode() != KeyEvent::KeycodeBack) return false;
    if (event.GetAction() == KeyEvent::ActionDown) {
        // The down event decides and the up event acts. Back pressed in the rows is claimed here
        // and opens the headers on release; Back pressed on the headers leaves the flag false, so
        // both events go on unhandled.
        m_backPressed = m_headersTransitionOnBack && m_headersState != HeadersDisabled && !m_showingHeaders &&
                        m_rowsDock && m_rowsDock->HasFocus();
        return m_backPressed;
    }
    if (!m_backPressed) return false;
    m_backPressed = false;
    StartHeadersTransition(true);
    return true;
}

}  // namespace Tavro::Platform
