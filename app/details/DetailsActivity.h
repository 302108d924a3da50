#pragma once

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

// The details screen of one series: hosts one DetailsFragment (the actions row and a row per
// season) and owns the status panel, the title header and the busy indicator on its behalf.
class DetailsActivity : public Platform::Activity {
public:
    static constexpr const char* ClassName = "DetailsActivity";
    static constexpr const char* LayoutName = "details";
    static constexpr const char* DetailsTitleIdExtra = "tavro.details.title_id";
    static constexpr const char* DetailsTitleNameExtra = "tavro.details.title_name";

    // Opens the page of the series. A missing context is an ArgumentNullException ("context"), an
    // empty title id an ArgumentException ("titleId"). The name goes along as given (none: empty).
    static void Start(Platform::Context* context, const std::string& titleId,
                      std::optional<std::string> titleName = std::nullopt);

    // The id of the fragment container in the layout.
    static int FragmentContainerId();

    void OnCreate(const Platform::Bundle* savedInstanceState) override;

    // The two extras; the empty text when the intent or the extra is missing.
    std::string TitleId() const;
    std::string TitleName() const;

    // Forwarding for the fragment; each does nothing without its element.
    void ShowStatus(const std::string& title, const std::optional<std::string>& detail);
    void HideStatus();
    std::optional<LoadingIndicatorLease> ShowBusy();
    // Without a title the header fades out; with one it shows the title's summary (no note).
    void UpdateHeader(const Core::CatalogTitle* title);

    const std::shared_ptr<StatusPanel>& GetStatusPanel() const { return m_overlays.Status; }
    const std::shared_ptr<ScreenHeader>& GetHeader() const { return m_overlays.Header; }
    const std::shared_ptr<LoadingIndicator>& GetLoadingIndicator() const { return m_overlays.Busy; }

private:
    ScreenOverlays m_overlays;
};

}  // namespace Tavro::App
