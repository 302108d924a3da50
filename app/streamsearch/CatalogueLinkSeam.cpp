/*
 * Gives the file menu its catalogue calls without any catalogue screen behind them: the two append
 * calls leave the entries as they are, and the grid call writes a log line and opens nothing.
 */
#include "app/streamsearch/CatalogueLinkSeam.h"

#include "app/host/MainApplication.h"
#include "core/di/ServiceCollection.h"
#include "core/logging/Logger.h"

namespace Tavro::App {

void CatalogueLinkSeam::AppendTrailerEntry(std::vector<FileMenuEntry>&, Platform::Activity&,
                                           const std::optional<std::string>&, const std::string&) {}

void CatalogueLinkSeam::AppendDetailsEntry(std::vector<FileMenuEntry>&, Platform::Activity&,
                                           const std::optional<std::string>&, const std::string&) {}

void CatalogueLinkSeam::OpenTitleGrid(Platform::Activity&, const std::string& titleId, const std::string& searchText) {
    auto services = MainApplication::Services();
    auto factory = services ? services->GetService<Core::LoggerFactory>() : nullptr;
    // Without services or a logger factory the request is dropped silently, so the call also works
    // before the services exist.
    if (!factory) return;
    factory->CreateLogger("StreamSearchFragment")
        .Information("The title grid of {TitleId} ({Search}) is not available yet", titleId, searchText);
}

}  // namespace Tavro::App
