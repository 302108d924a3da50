#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/leanback/VerticalGridSupportFragment.h"

namespace Tavro::Platform {
class ArrayObjectAdapter;
}

namespace Tavro::App {

// The grid of the picture list: seven columns, the no-picture card first, then one card per
// profile picture key. A click hands the key to the waiting profile step and closes the screen.
// Main thread only.
class ItemListFragment : public Platform::VerticalGridSupportFragment {
public:
    static constexpr const char* ClassName = "ItemListFragment";
    static constexpr int Columns = 7;

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    void OnResume() override;

    void LoadItems();
    void OnItemClicked(const std::shared_ptr<Platform::Object>& item);

    // For the screen's tests.
    const std::shared_ptr<Platform::ArrayObjectAdapter>& Items() const { return m_adapter; }
    int SelectedPosition() const { return m_selectedPosition; }

private:
    std::shared_ptr<Platform::ArrayObjectAdapter> m_adapter;
    std::optional<std::string> m_selectedKey;
    int m_selectedPosition = 0;
};

}  // namespace Tavro::App
