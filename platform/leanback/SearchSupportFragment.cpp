/*
 * Text typed in the editor or passed to SetSearchQuery goes to a result provider, and the
 * provider's adapter of rows is shown by a rows fragment that this class drives itself. The query,
 * title and provider are kept in the fragment and not in the views, so they can be set before
 * OnCreateView and outlive OnDestroyView. A submit arms a flag that moves the focus into the
 * results once they hold something focusable, at once or on a later adapter change.
 * RefreshResultsAdapter keeps the observed adapter and the one given to the rows fragment the
 * same.
 */
#include "platform/leanback/SearchSupportFragment.h"

#include "core/Errors.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/leanback/BaseGridView.h"
#include "platform/leanback/BrowseFrameLayout.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/leanback/RowsSupportFragment.h"
#include "platform/leanback/SearchOrbView.h"
#include "platform/view/Gravity.h"
#include "platform/widget/EditText.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/LinearLayout.h"

namespace Tavro::Platform {

namespace {

int SearchBarHeight() { return DpToPx(64); }

// Results arriving after a submit take the focus.
class ResultsObserver : public ObjectAdapter::DataObserver {
public:
    explicit ResultsObserver(std::function<void()> onChanged) : m_onChanged(std::move(onChanged)) {}
    void OnChanged() override { if (m_onChanged) m_onChanged(); }
    void Detach() { m_onChanged = nullptr; }

private:
    std::function<void()> m_onChanged;
};

}  // namespace

SearchSupportFragment::SearchSupportFragment() : m_rows(std::make_shared<RowsSupportFragment>()) {}

// The observer's callback captures this, while the adapter can outlive the fragment through its
// provider. Unregistering stops further notices, and Detach empties the callback in case the
// observer object is still held elsewhere.
SearchSupportFragment::~SearchSupportFragment() {
    if (m_observedResults && m_resultsObserver) m_observedResults->UnregisterObserver(m_resultsObserver.get());
    if (auto* observer = dynamic_cast<ResultsObserver*>(m_resultsObserver.get())) observer->Detach();
    m_rows->DestroyRowsView();
}

void SearchSupportFragment::SetSearchResultProvider(std::shared_ptr<SearchResultProvider> provider) {
    m_ownedProvider = std::move(provider);
    m_provider = m_ownedProvider.get();
    RefreshResultsAdapter();
}

// Takes no ownership and drops a provider owned so far, so the caller must keep this one alive
// while it is set. Null leaves the screen without results.
void SearchSupportFragment::SetSearchResultProvider(SearchResultProvider* provider) {
    m_ownedProvider.reset();
    m_provider = provider;
    RefreshResultsAdapter();
}

SearchSupportFragment::SearchResultProvider* SearchSupportFragment::Provider() const { return m_provider; }

void SearchSupportFragment::SetOnItemViewClickedListener(OnItemViewClickedListener listener) {
    m_rows->SetOnItemViewClickedListener(std::move(listener));
}

void SearchSupportFragment::SetOnItemViewSelectedListener(OnItemViewSelectedListener listener) {
    m_rows->SetOnItemViewSelectedListener(std::move(listener));
}

void SearchSupportFragment::SetTitle(std::string title) {
    m_title = std::move(title);
    // The title doubles as the hint of the empty text field; without a title the hint is "Search".
    if (m_editor) m_editor->SetHint(m_title.empty() ? std::optional<std::string>("Search") : std::optional<std::string>(m_title));
}

void SearchSupportFragment::RefreshResultsAdapter() {
    auto adapter = m_provider ? m_provider->GetResultsAdapter() : nullptr;
    // Nothing to do when this adapter is both observed and shown. Without the return, each submit
    // would register the observer and set the adapter again.
    if (adapter == m_observedResults && m_rows->GetAdapter() == adapter) return;
    // Must come before m_observedResults is overwritten, or the old adapter would keep calling the
    // observer and could no longer be reached to unregister it.
    if (m_observedResults && m_resultsObserver) m_observedResults->UnregisterObserver(m_resultsObserver.get());
    m_observedResults = adapter;
    if (!m_resultsObserver) m_resultsObserver = std::make_shared<ResultsObserver>([this] { FocusOnResultsIfReady(); });
    if (adapter) adapter->RegisterObserver(m_resultsObserver);
    m_rows->SetAdapter(adapter);
}

void SearchSupportFragment::SetSearchQuery(const std::string& query, bool submit) {
    m_query = query;
    if (m_editor) {
        // A new text reaches the provider through the editor's text listener. An equal text is
        // reported by hand, so the provider hears the query in both cases.
        if (m_editor->GetText() != query) m_editor->SetText(query);
        else OnTextChanged(query);
    } else if (auto* provider = Provider()) {
        // Without a view the provider is told directly; m_query fills the editor when OnCreateView
        // runs.
        provider->OnQueryTextChange(query);
    }
    if (submit) Submit(query);
}

void SearchSupportFragment::OnTextChanged(const std::string& text) {
    m_query = text;
    if (auto* provider = Provider()) provider->OnQueryTextChange(text);
}

// The order matters. The provider may now offer another adapter, so that is fetched first, and the
// flag is set before OnQueryTextSubmit because the provider may fill the adapter during that call
// and so trigger the observer. The last call covers results that were already there.
void SearchSupportFragment::Submit(const std::string& text) {
    m_query = text;
    RefreshResultsAdapter();
    m_pendingResultsFocus = true;
    if (auto* provider = Provider()) provider->OnQueryTextSubmit(text);
    FocusOnResultsIfReady();
}

void SearchSupportFragment::FocusOnResultsIfReady() {
    if (!m_pendingResultsFocus || !m_results) return;
    auto* grid = m_rows->GetVerticalGridView();
    if (!grid) return;
    std::vector<View*> focusables;
    grid->AddFocusables(focusables, View::FocusDown);
    // Leaves the flag set, so the next adapter change tries again. Once something is focusable the
    // flag is cleared, and further changes no longer pull the focus away from where the user moved
    // it.
    if (focusables.empty()) return;
    m_pendingResultsFocus = false;
    grid->RequestFocus(View::FocusDown);
}

std::shared_ptr<View> SearchSupportFragment::OnCreateView(Context& context, ViewGroup*, const Bundle*) {
    m_frame = std::make_shared<BrowseFrameLayout>(&context);
    m_frame->SetId(LeanbackStyle::SearchFrameId());
    m_frame->SetBackgroundColor(LeanbackStyle::Background);

    m_bar = std::make_shared<LinearLayout>(&context, LinearLayout::Horizontal);
    m_bar->SetId(LeanbackStyle::SearchBarId());
    m_bar->SetGravity(Gravity::CenterVertical);
    m_bar->SetPadding(DpToPx(36), DpToPx(10), DpToPx(36), DpToPx(10));
    m_orb = std::make_shared<SearchOrbView>(&context, SearchOrbView::Glyph::Speech);
    m_orb->SetId(LeanbackStyle::SearchSpeechOrbId());
    m_orb->SetContentDescription(std::string("Speak to search"));
    auto orbParams = std::make_shared<LinearLayoutParams>(DpToPx(40), DpToPx(40));
    orbParams->RightMargin = DpToPx(16);
    m_bar->AddView(m_orb, orbParams);
    m_editor = std::make_shared<EditText>(&context);
    m_editor->SetId(LeanbackStyle::SearchTextEditorId());
    m_editor->SetTextSize(20);
    m_editor->SetImeOptions(EditorInfo::ImeActionSearch);
    m_editor->SetHint(m_title.empty() ? std::optional<std::string>("Search") : std::optional<std::string>(m_title));
    // Set before the text listener is added, so restoring the query is not reported to the
    // provider as typing.
    m_editor->SetText(m_query);
    m_editor->AddTextChangedListener([this](const std::string& text) { OnTextChanged(text); });
    m_editor->SetOnEditorActionListener([this](TextView&, int, const KeyEvent*) {
        if (m_editor) Submit(m_editor->GetText());
        return true;
    });
    // Width 0 with weight 1 gives the editor the width that the orb and the paddings leave over.
    m_bar->AddView(m_editor, std::make_shared<LinearLayoutParams>(0, LayoutParams::WrapContent, 1.0f));

    m_results = std::make_shared<FrameLayout>(&context);
    m_results->SetId(LeanbackStyle::ResultsFrameId());
    m_results->AddView(m_rows->CreateRowsView(context),
                       std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
    auto resultsParams = std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent);
    // The results and the bar share one frame, so the results start where the bar ends, 64 dp
    // down.
    resultsParams->TopMargin = SearchBarHeight();
    m_frame->AddView(m_results, resultsParams);
    m_frame->AddView(m_bar, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, SearchBarHeight(), Gravity::Top));
    RefreshResultsAdapter();
    // The search bar takes the first focus.
    m_editor->RequestFocus();
    return m_frame;
}

// The rows fragment, the observer and the query stay, so a later OnCreateView shows the same query
// and adapter again.
void SearchSupportFragment::OnDestroyView() {
    if (m_editor) m_editor->SetOnEditorActionListener(nullptr);
    m_rows->DestroyRowsView();
    m_results.reset();
    m_editor.reset();
    m_orb.reset();
    m_bar.reset();
    m_frame.reset();
}

}  // namespace Tavro::Platform
