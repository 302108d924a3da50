#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/catalogue/ScreenHeader.h"
#include "app/uikit/LoadingIndicator.h"
#include "platform/app/Activity.h"

namespace Tavro::Core {
class CatalogTitle;
}
namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

class StatusPanel;

// The category rows: the catalogue browser of one kind (list modes, the name keys, one row per
// catalogue section). It owns the status panel, header, busy indicator and the list mode, and
// hosts one CategoryRowsFragment. Main thread only.
class CategoryRowsActivity : public Platform::Activity {
public:
    static constexpr const char* ClassName = "CategoryRowsActivity";
    static constexpr const char* CategoryRowsKindExtra = "tavro.categoryrows.kind";
    static constexpr const char* CategoryRowsModeState = "tavro.categoryrows.mode";
    static constexpr std::int32_t ModeCount = 3;

    // Missing context: ArgumentNullException.
    static void Start(Platform::Context* context, std::int32_t kind);

    static int FragmentContainerId();
    // A stored mode as it is read back: 1 and 2 stay, anything else is 0.
    static std::int32_t ReadMode(std::int32_t stored);

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    void OnSaveInstanceState(Platform::Bundle& outState) override;

    bool IsSecondary() const;
    std::int32_t Mode() const { return m_mode; }
    // Another mode reloads the rows; the current one does nothing.
    void SetMode(std::int32_t mode);
    void ShowStatus(const std::string& title, const std::optional<std::string>& detail);
    void HideStatus();
    std::optional<LoadingIndicatorLease> ShowLoading();
    void ShowHeaderFor(const Core::CatalogTitle* title);

    const std::shared_ptr<ScreenHeader>& Header() const { return m_overlays.Header; }

private:
    std::shared_ptr<Platform::View> CreateLayout();

    ScreenOverlays m_overlays;
    std::int32_t m_mode = 0;
};

}  // namespace Tavro::App
