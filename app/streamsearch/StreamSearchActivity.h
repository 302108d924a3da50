#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/catalogue/ScreenHeader.h"
#include "app/uikit/LoadingIndicator.h"
#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "core/search/ParsedTitle.h"
#include "platform/app/Activity.h"

namespace Tavro::Core {
class CatalogTitle;
}
namespace Tavro::Platform {
class Context;
class ImageView;
}  // namespace Tavro::Platform

namespace Tavro::App {

class NavigationStrip;
class StatusPanel;

// The stream search screen: the playable files the source finds for one title. It owns the
// backdrop, status panel, header, busy indicator and filter strip, and hosts one
// StreamSearchFragment. With the catalogue gate set it hands the search text to the rows page and
// finishes.
class StreamSearchActivity : public Platform::Activity {
public:
    static constexpr const char* ClassName = "StreamSearchActivity";
    static constexpr const char* ExtraQuery = "tavro.search.query";
    static constexpr const char* ExtraTitleText = "tavro.search.title";
    static constexpr const char* ExtraAlternativeQuery = "tavro.search.alternative";
    static constexpr float BackdropAlpha = 0.35f;
    static constexpr std::chrono::milliseconds FadeDuration{220};

    // Opens the screen; empty texts are left out, and an alternative equal to the query too.
    static void Start(Platform::Context* context, std::optional<std::string> query,
                      std::optional<std::string> titleText = std::nullopt,
                      std::optional<std::string> alternativeQuery = std::nullopt);
    // The screen for the entry offset steps from the title's (+1 next, -1 previous); nothing opens
    // when no search text results. Missing context or title: ArgumentNullException.
    static void StartForItemByQueryA(Platform::Context* context, const Core::ParsedTitle* title, const std::string& name,
                                     std::int32_t offset, std::optional<std::string> titleText,
                                     std::optional<std::string> titleName);
    // The next season of the title.
    static void StartForItemByQueryB(Platform::Context* context, const Core::ParsedTitle* title, const std::string& name,
                                     std::optional<std::string> titleText, std::optional<std::string> titleName);
    // The whole title (season or film) of the entry.
    static void StartForItemByQueryC(Platform::Context* context, const Core::ParsedTitle* title, const std::string& name,
                                     std::optional<std::string> titleText, std::optional<std::string> titleName);

    // The screen's layout ids.
    static int BackdropId();
    static int FragmentContainerId();

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    void OnDestroy() override;

    void ShowStatus(const std::string& title, const std::optional<std::string>& detail);
    void HideStatus();
    void ShowSelectedTitle(const Core::CatalogTitle* title, const std::optional<std::string>& detail);
    std::optional<LoadingIndicatorLease> ShowLoading();
    NavigationStrip* Strip() const { return m_strip.get(); }
    void SetBackdrop(const std::optional<std::string>& address);

    // For the screen's tests.
    const std::shared_ptr<Platform::ImageView>& Backdrop() const { return m_backdrop; }
    const std::optional<std::string>& BackdropAddress() const { return m_backdropAddress; }
    const std::shared_ptr<ScreenHeader>& Header() const { return m_overlays.Header; }

private:
    Core::Task<> LoadBackdropAsync(std::string address, Core::CancellationToken token);
    std::shared_ptr<Platform::View> CreateLayout();

    std::shared_ptr<Platform::ImageView> m_backdrop;
    ScreenOverlays m_overlays;
    std::shared_ptr<NavigationStrip> m_strip;
    std::optional<std::string> m_backdropAddress;
    std::optional<Core::CancellationTokenSource> m_backdropLoad;
};

}  // namespace Tavro::App
