#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/app/Fragment.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/RowPresenter.h"

namespace Tavro::Platform {

class BrowseFrameLayout;
class EditText;
class FrameLayout;
class LinearLayout;
class RowsSupportFragment;
class SearchOrbView;

// A search screen: a search bar (speech orb and text field) above rows of results. Typing
// reaches the result provider's OnQueryTextChange; Enter (or an IME action) and SetSearchQuery
// with submit reach OnQueryTextSubmit. The views carry the names lb_search_frame (the browse
// frame), lb_search_bar, lb_search_text_editor, lb_search_bar_speech_orb and lb_results_frame.
class SearchSupportFragment : public Fragment {
public:
    class SearchResultProvider {
    public:
        virtual ~SearchResultProvider() = default;
        // The adapter of result rows shown under the search bar.
        virtual std::shared_ptr<ObjectAdapter> GetResultsAdapter() = 0;
        virtual bool OnQueryTextChange(const std::string& newQuery) = 0;
        virtual bool OnQueryTextSubmit(const std::string& query) = 0;
    };

    SearchSupportFragment();
    ~SearchSupportFragment() override;

    // Held weakly when the provider is the fragment itself or its owner; kept alive otherwise.
    void SetSearchResultProvider(std::shared_ptr<SearchResultProvider> provider);
    void SetSearchResultProvider(SearchResultProvider* provider);
    // Puts the text in the search bar (the provider hears the change); submit also submits it.
    // Safe before the view exists and after it is gone.
    void SetSearchQuery(const std::string& query, bool submit);
    const std::string& GetSearchQuery() const { return m_query; }
    void SetOnItemViewClickedListener(OnItemViewClickedListener listener);
    void SetOnItemViewSelectedListener(OnItemViewSelectedListener listener);
    void SetTitle(std::string title);
    const std::string& GetTitle() const { return m_title; }

    RowsSupportFragment* GetRowsSupportFragment() const { return m_rows.get(); }
    EditText* GetSearchTextEditor() const { return m_editor.get(); }
    SearchOrbView* GetSpeechOrb() const { return m_orb.get(); }

    std::shared_ptr<View> OnCreateView(Context& context, ViewGroup* container, const Bundle* savedInstanceState) override;
    void OnDestroyView() override;

private:
    SearchResultProvider* Provider() const;
    void OnTextChanged(const std::string& text);
    void Submit(const std::string& text);
    void RefreshResultsAdapter();
    void FocusOnResultsIfReady();

    std::shared_ptr<SearchResultProvider> m_ownedProvider;
    SearchResultProvider* m_provider = nullptr;
    std::string m_query;
    std::string m_title;
    bool m_settingQuery = false;
    bool m_pendingResultsFocus = false;
    std::shared_ptr<RowsSupportFragment> m_rows;
    std::shared_ptr<ObjectAdapter::DataObserver> m_resultsObserver;
    std::shared_ptr<ObjectAdapter> m_observedResults;
    std::shared_ptr<BrowseFrameLayout> m_frame;
    std::shared_ptr<LinearLayout> m_bar;
    std::shared_ptr<EditText> m_editor;
    std::shared_ptr<SearchOrbView> m_orb;
    std::shared_ptr<FrameLayout> m_results;
};

}  // namespace Tavro::Platform
