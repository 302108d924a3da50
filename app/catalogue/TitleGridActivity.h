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
class TextView;
}  // namespace Tavro::Platform

namespace Tavro::App {

class StatusPanel;

// What the title grid lists. Any other value read from the screen's intent acts as Related.
enum class TitleGridMode : std::int32_t {
    Related = 0,  // titles related to a title (key: the title id)
    Group = 1,    // titles of a group (key: the group id)
    Credit = 2,   // titles of a credited person (key: the credit id)
};

// The title grid screen: a grid of catalogue title cards for one key, with a status panel, a
// subtitle under the headline (the credited person's description), the screen header and a busy
// indicator. It hosts one TitleGridFragment.
class TitleGridActivity : public Platform::Activity {
public:
    static constexpr const char* ClassName = "TitleGridActivity";
    static constexpr const char* TitleGridModeExtra = "tavro.grid.mode";
    static constexpr const char* TitleGridKeyExtra = "tavro.grid.key";
    static constexpr const char* TitleGridTitleExtra = "tavro.grid.title";

    // Opens the grid of the titles related to a title, of a group, of a credit. A missing context
    // is an ArgumentNullException ("context"); a blank key an ArgumentException ("key").
    static void Start(Platform::Context* context, const std::string& key, const std::optional<std::string>& title);
    static void StartForGroup(Platform::Context* context, const std::string& key,
                              const std::optional<std::string>& title);
    static void StartForCredit(Platform::Context* context, const std::string& key,
                               const std::optional<std::string>& title);

    // The screen's layout ids.
    static int FragmentContainerId();
    static int SubtitleId();

    // The intent's extras: mode (values other than 1 and 2 read as Related), key and title ("" when
    // absent); the raw mode number too.
    TitleGridMode Mode() const;
    std::int32_t RawMode() const;
    std::string Key() const;
    std::string Title() const;
    static TitleGridMode ModeOf(std::int32_t value);

    void OnCreate(const Platform::Bundle* savedInstanceState) override;

    void ShowStatus(const std::string& title, const std::optional<std::string>& detail);
    void HideStatus();
    // The text under the headline; gone while empty.
    void SetSubtitle(const std::optional<std::string>& text);
    std::optional<LoadingIndicatorLease> ShowBusy();
    // The focused title's summary; none hides the header.
    void UpdateHeader(const Core::CatalogTitle* title);

    // For the screen's tests.
    const std::shared_ptr<Platform::TextView>& Subtitle() const { return m_subtitle; }
    const std::shared_ptr<StatusPanel>& Status() const { return m_overlays.Status; }
    const std::shared_ptr<ScreenHeader>& Header() const { return m_overlays.Header; }

private:
    static void StartGrid(Platform::Context* context, TitleGridMode mode, const std::string& key,
                          const std::optional<std::string>& title);
    std::shared_ptr<Platform::View> CreateLayout();

    std::shared_ptr<Platform::TextView> m_subtitle;
    ScreenOverlays m_overlays;
};

}  // namespace Tavro::App
