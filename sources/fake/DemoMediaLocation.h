#pragma once

#include <filesystem>
#include <string>

namespace Tavro::Sources::Fake {

// The folder of the demonstration media (clips made by the build): the TAVRO_DEMO_MEDIA
// environment variable, else the build tree's folder compiled in, else a "demo-media" folder
// beside the executable; the first that exists wins. When none exists, the first candidate is
// returned (links then point at missing files and fail when opened).
std::filesystem::path DemoMediaFolder();

// The file:// address of an absolute path, percent-encoded.
std::string FileAddress(const std::filesystem::path& path);

}  // namespace Tavro::Sources::Fake
