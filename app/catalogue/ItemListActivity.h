#pragma once

#include <optional>
#include <string>

#include "platform/app/Activity.h"

namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

// The full-screen chooser of a profile picture: one ItemListFragment. Main thread only.
class ItemListActivity : public Platform::Activity {
public:
    static constexpr const char* ClassName = "ItemListActivity";
    // The picture chosen now (absent when there is none).
    static constexpr const char* ItemListSelectionExtra = "tavro.itemlist.selection";

    // Missing context: ArgumentNullException.
    static void Start(Platform::Context* context, const std::optional<std::string>& currentKey);

    static int FragmentContainerId();

    void OnCreate(const Platform::Bundle* savedInstanceState) override;

    std::optional<std::string> SelectedKey() const;
};

}  // namespace Tavro::App
