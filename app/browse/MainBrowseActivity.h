#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/catalogue/ScreenHeader.h"
#include "app/uikit/LoadingIndicator.h"
#include "core/async/Task.h"
#include "platform/app/Activity.h"

namespace Tavro::Core {
class CatalogTitle;
struct MediaDetails;
}  // namespace Tavro::Core
namespace Tavro::Platform {
class Context;
class Toast;
}  // namespace Tavro::Platform

namespace Tavro::App {

class StatusPanel;

// The main browse screen: the catalogue and library rows, the first screen of the application.
// It hosts one MainBrowseFragment, owns the status panel, the title header and the busy indicator
// on the fragment's behalf, runs the start checks at every creation and makes Back a two-press exit.
class MainBrowseActivity : public Platform::Activity {
public:
    static constexpr const char* ClassName = "MainBrowseActivity";
    static constexpr const char* LayoutName = "main_browse";
    // The one text extra.
    static constexpr const char* ExtraText = "tavro.browse.text";
    // A second Back within this time leaves.
    static constexpr std::int64_t BackExitWindowMillis = 2000;

    // Opens the screen: with clearTask as the root of a new task (0x10008000), else brought to the
    // top (0x24000000). A text that is present and not empty goes along as the extra.
    static void Start(Platform::Context* context, bool clearTask, std::optional<std::string> text = std::nullopt);

    // The id of the fragment container in the layout.
    static int FragmentContainerId();

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    void OnBackPressed() override;

    // The start gate first; when it did not take over, the offer of a pending crash report.
    Core::Task<> RunStartChecksAsync();

    // Forwarding for the fragment; each does nothing without its element.
    void ShowStatusPanel(const std::string& title, const std::optional<std::string>& detail);
    void HideStatusPanel();
    std::optional<LoadingIndicatorLease> ShowBusy();
    // Without a title the header fades out.
    void ShowTitleHeader(const Core::CatalogTitle* title, const std::optional<std::string>& extra);
    // Without details or text the header fades out.
    void ShowTextHeader(const std::string& text, const Core::MediaDetails* details);

    const std::shared_ptr<StatusPanel>& GetStatusPanel() const { return m_overlays.Status; }
    const std::shared_ptr<ScreenHeader>& GetHeader() const { return m_overlays.Header; }
    const std::shared_ptr<Platform::Toast>& BackToast() const { return m_backToast; }

private:
    ScreenOverlays m_overlays;
    std::shared_ptr<Platform::Toast> m_backToast;
    std::int64_t m_lastBackPress = 0;
};

}  // namespace Tavro::App
