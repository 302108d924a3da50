#pragma once

#include <filesystem>

namespace Tavro::Metadata::Fake {

// The folder of the demonstration media (clips and artwork, made by the build): the
// TAVRO_DEMO_MEDIA environment variable, else the build tree's folder compiled in, else a
// "demo-media" folder beside the executable; the first that exists wins. When none exists, the
// first candidate given is returned (its files are then missing and artwork is left out).
std::filesystem::path DemoMediaFolder();

}  // namespace Tavro::Metadata::Fake
