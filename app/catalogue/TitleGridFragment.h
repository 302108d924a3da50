#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/async/Task.h"
#include "platform/leanback/VerticalGridSupportFragment.h"

namespace Tavro::Core {
class IMetadataProvider;
}
namespace Tavro::Platform {
class Activity;
class ArrayObjectAdapter;
class Object;
}  // namespace Tavro::Platform

namespace Tavro::App {

class TitleCardPresenter;
class TitleGridActivity;

// The grid of the title grid screen: five columns of title cards, reloaded on every resume. A
// series card opens the details screen, any other title plays; MENU or a long press opens the
// card's options.
class TitleGridFragment : public Platform::VerticalGridSupportFragment {
public:
    static constexpr int Columns = 5;

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    void OnResume() override;

    // Loads the mode's list into the grid (a newer load supersedes an older one that is still
    // running). A failing list call clears the grid and shows the mode's empty status.
    Core::Task<> LoadAsync();
    // The headline: the title extra for a group or a credit, the related-titles text otherwise.
    std::string HeadlineText() const;
    void ShowEmpty();
    // The credited person's description under the headline, when the provider also looks up.
    Core::Task<> LoadCreditInfoAsync(Platform::Activity* activity, std::shared_ptr<Core::IMetadataProvider> provider);

    // For the screen's tests.
    const std::shared_ptr<Platform::ArrayObjectAdapter>& GridAdapter() const { return m_gridAdapter; }
    void OnItemClicked(const std::shared_ptr<Platform::Object>& item);

private:
    TitleGridActivity* Host() const;
    void OnItemSelected(const std::shared_ptr<Platform::Object>& item);

    std::shared_ptr<Platform::ArrayObjectAdapter> m_gridAdapter;
    std::shared_ptr<TitleCardPresenter> m_cardPresenter;
    std::uint64_t m_loadGeneration = 0;
};

}  // namespace Tavro::App
