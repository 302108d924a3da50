#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "core/catalogue/CatalogTitle.h"
#include "platform/leanback/SearchSupportFragment.h"

namespace Tavro::Platform {
class ArrayObjectAdapter;
}

namespace Tavro::App {

class RowsPageActivity;
class TitleCardPresenter;

// The content of the catalogue title search: its own result provider and click listener. A
// submitted query asks the lookup for films and series (page 1), merges them by turns, passes them
// through the catalogue gate and shows them as one row. A newer search supersedes the running one.
// Main thread only.
class RowsPageFragment : public Platform::SearchSupportFragment,
                         public Platform::SearchSupportFragment::SearchResultProvider {
public:
    static constexpr const char* ClassName = "RowsPageFragment";
    static constexpr std::int64_t ResultsRowId = 1;

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    void OnViewCreated(Platform::View& view, const Platform::Bundle* savedInstanceState) override;
    void OnDestroyView() override;

    std::shared_ptr<Platform::ObjectAdapter> GetResultsAdapter() override;
    bool OnQueryTextChange(const std::string& newQuery) override;
    bool OnQueryTextSubmit(const std::string& query) override;

    Core::Task<> LoadAsync(std::string query);
    void OnItemClicked(const std::shared_ptr<Platform::Object>& item);

    // A[0], B[0], A[1], B[1], ... then the rest of the longer list; one list empty: the other.
    static std::vector<Core::CatalogTitle> Interleave(const std::vector<Core::CatalogTitle>& first,
                                                      const std::vector<Core::CatalogTitle>& second);

    // For the screen's tests.
    const std::shared_ptr<Platform::ArrayObjectAdapter>& RowsAdapter() const { return m_rowsAdapter; }
    const std::optional<std::string>& LastQuery() const { return m_lastQuery; }

private:
    std::shared_ptr<RowsPageActivity> Host() const;

    std::shared_ptr<Platform::ArrayObjectAdapter> m_rowsAdapter;
    std::shared_ptr<TitleCardPresenter> m_cardPresenter;
    std::optional<Core::CancellationTokenSource> m_search;
    std::optional<std::string> m_lastQuery;
    bool m_restored = false;
};

}  // namespace Tavro::App
