/*
 * Picks the demonstration media folder: the first existing directory among the environment
 * variable's path, the built-in default and a folder beside the executable.
 */
#include "metadata/fake/DemoMediaLocation.h"

#include <cstdlib>
#include <system_error>
#include <vector>

#include "metadata/fake/DemoMediaConfig.h"

namespace Tavro::Metadata::Fake {

std::filesystem::path DemoMediaFolder() {
    std::vector<std::filesystem::path> candidates;
    if (const char* fromEnvironment = std::getenv("TAVRO_DEMO_MEDIA"); fromEnvironment && *fromEnvironment) {
        candidates.emplace_back(fromEnvironment);
    }
    candidates.emplace_back(TAVRO_DEMO_MEDIA_DEFAULT);
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) candidates.push_back(executable.parent_path() / "demo-media");
    for (const auto& candidate : candidates) {
        if (std::filesystem::is_directory(candidate, error)) return candidate;
    }
    // With no directory found, the caller gets the first choice, which may not exist; the list
    // holds at least the default.
    return candidates.front();
}

}  // namespace Tavro::Metadata::Fake
