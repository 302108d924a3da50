#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tavro::Platform {

// One answer to the desktop's search: the id is what activation hands back.
struct DesktopSearchResult {
    std::string Id;
    std::string Name;
    std::string Description;
    // A local picture file shown beside the result; none for anything else.
    std::optional<std::string> IconFile;

    bool operator==(const DesktopSearchResult&) const = default;
};

// Answers the desktop's search on the session bus while the program runs: as a GNOME Shell search
// provider (org.gnome.Shell.SearchProvider2, the terms joined with spaces) and as a KRunner runner
// (org.kde.krunner1). Every reply is delayed and sent from a pool thread, so the main loop never
// waits for a search; activation comes on the main thread. Exceptions of the callbacks go to
// Platform::ReportFailure.
class DesktopSearch {
public:
    static constexpr const char* BusName = "org.tavro.Tavro.SearchProvider";
    static constexpr const char* GnomePath = "/org/tavro/Tavro/SearchProvider";
    static constexpr const char* KRunnerPath = "/org/tavro/Tavro/Runner";
    static constexpr const char* GnomeInterface = "org.gnome.Shell.SearchProvider2";
    static constexpr const char* KRunnerInterface = "org.kde.krunner1";

    // Blocking search (pool thread).
    using SearchFunction = std::function<std::vector<DesktopSearchResult>(const std::string& text)>;
    // Opens a result (main thread).
    using ActivateFunction = std::function<void(const std::string& id)>;

    // Connects to the bus named by DBUS_SESSION_BUS_ADDRESS and takes busName; none (logged) when
    // there is no bus or the name is taken.
    static std::shared_ptr<DesktopSearch> Start(SearchFunction search, ActivateFunction activate,
                                                std::string busName = BusName);
    virtual ~DesktopSearch() = default;
};

}  // namespace Tavro::Platform
