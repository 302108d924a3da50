#pragma once

#include <cstdint>
#include <memory>

#include "core/async/Task.h"
#include "platform/leanback/BrowseSupportFragment.h"

namespace Tavro::Platform {
class ArrayObjectAdapter;
}

namespace Tavro::App {

class CategoryCardPresenter;
class CategoryRowsActivity;
class ListEntryPresenter;
class TitleCardPresenter;

// The rows of the category rows screen: the list modes (header −2), the 27 name keys (−1) and one
// row of title cards per catalogue section (header = section id), in the provider's order. Rows are
// rebuilt at every resume and mode change; a newer load supersedes a running one (it stops at its
// next await). Main thread only.
class CategoryRowsFragment : public Platform::BrowseSupportFragment {
public:
    static constexpr const char* ClassName = "CategoryRowsFragment";
    static constexpr std::int64_t ModesRowId = -2;
    static constexpr std::int64_t LettersRowId = -1;

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    void OnResume() override;

    void Reload();
    Core::Task<> LoadAsync();
    void OnItemClicked(const std::shared_ptr<Platform::Object>& item);
    void OnItemSelected(const std::shared_ptr<Platform::Object>& item);

    // For the screen's tests.
    const std::shared_ptr<Platform::ArrayObjectAdapter>& RowsAdapter() const { return m_rowsAdapter; }
    std::uint64_t LoadCount() const { return m_generation; }

private:
    std::shared_ptr<CategoryRowsActivity> Host() const;

    std::shared_ptr<Platform::ArrayObjectAdapter> m_rowsAdapter;
    std::shared_ptr<TitleCardPresenter> m_titlePresenter;
    std::shared_ptr<ListEntryPresenter> m_entryPresenter;
    std::shared_ptr<CategoryCardPresenter> m_categoryPresenter;
    std::uint64_t m_generation = 0;
};

}  // namespace Tavro::App
