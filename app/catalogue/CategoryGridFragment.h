#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/async/Task.h"
#include "platform/leanback/VerticalGridSupportFragment.h"

namespace Tavro::Core {
class CatalogTitle;
}
namespace Tavro::Platform {
class ArrayObjectAdapter;
class View;
}  // namespace Tavro::Platform

namespace Tavro::App {

class CategoryGridActivity;
class TitleCardPresenter;

// The grid of the category grid screen: five columns of the titles whose name (or else
// alternative name) starts with the prefix, from several lookup pages at once, each title once.
// A newer load supersedes a running one: the older stops at its next await. Main thread only.
class CategoryGridFragment : public Platform::VerticalGridSupportFragment {
public:
    static constexpr const char* ClassName = "CategoryGridFragment";
    static constexpr int Columns = 5;
    static constexpr std::int32_t ShortPrefixPages = 6;
    static constexpr std::int32_t LongPrefixPages = 3;
    static constexpr std::size_t TitlesPerPage = 20;
    // Between the name and the year in the stream search text of a title without details page.
    static constexpr char SearchSeparator = ' ';

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    void OnResume() override;

    const std::string& Prefix() const { return m_prefix; }
    void SetPrefix(std::string prefix) { m_prefix = std::move(prefix); }
    // A blank prefix is an ArgumentException; the current prefix does nothing.
    void Reload(const std::string& prefix, std::shared_ptr<Platform::View> focusView);
    Core::Task<> LoadAsync();
    void RestoreFocus();
    void UpdateTitle();

    void OnItemClicked(const std::shared_ptr<Platform::Object>& item);
    void OnItemSelected(const std::shared_ptr<Platform::Object>& item);

    // The lookup's query and page count of a prefix.
    static std::string QueryFor(const std::string& prefix);
    static std::int32_t PageCountFor(const std::string& prefix);
    // The stream search text of a title: its name, with the separator and the year when it has one.
    static std::string SearchTextFor(const Core::CatalogTitle& title);

    // For the screen's tests.
    const std::shared_ptr<Platform::ArrayObjectAdapter>& GridAdapter() const { return m_adapter; }
    std::uint64_t LoadCount() const { return m_generation; }

private:
    std::shared_ptr<CategoryGridActivity> Host() const;

    std::shared_ptr<Platform::ArrayObjectAdapter> m_adapter;
    std::shared_ptr<TitleCardPresenter> m_cardPresenter;
    std::string m_prefix = "A";
    std::shared_ptr<Platform::View> m_pendingFocus;
    std::uint64_t m_generation = 0;
};

}  // namespace Tavro::App
