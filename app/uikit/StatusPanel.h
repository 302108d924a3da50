#pragma once

#include <memory>
#include <optional>
#include <string>

namespace Tavro::Platform {
class Activity;
class Context;
class TextView;
class View;
}  // namespace Tavro::Platform

namespace Tavro::App {

// The panel a screen shows in place of its content when a load yields nothing or fails: a title,
// a detail line (gone when empty) and an extra line. The views carry the UiKitResources status ids.
class StatusPanel {
public:
    StatusPanel(std::shared_ptr<Platform::View> panel, std::shared_ptr<Platform::TextView> title,
                std::shared_ptr<Platform::TextView> detail, std::shared_ptr<Platform::TextView> extra);

    // The activity's panel, or none when its layout has none. A missing activity is an
    // ArgumentNullException.
    static std::shared_ptr<StatusPanel> Find(Platform::Activity* activity);
    // The panel a screen layout puts in (gone until shown): the three lines in a centred column.
    static std::shared_ptr<Platform::View> CreateView(Platform::Context& context);

    void Show(const std::string& title, const std::optional<std::string>& detail);
    void ShowDetailed(const std::string& title, const std::optional<std::string>& detail,
                      const std::optional<std::string>& extra);
    void Hide();

    const std::shared_ptr<Platform::View>& GetView() const { return m_panel; }

private:
    std::shared_ptr<Platform::View> m_panel;
    std::shared_ptr<Platform::TextView> m_title, m_detail, m_extra;
};

}  // namespace Tavro::App
