#pragma once

#include <string>

namespace Tavro::Platform {
class Activity;
}

namespace Tavro::App {

// Where the catalogue screens open a series' details screen. The details screen is not part of
// this build yet: until it is, the series' item menu (its information, group and credits) opens
// instead. Replace the body with DetailsActivity::Start once that screen is registered.
class DetailsScreenLink {
public:
    static void Open(Platform::Activity* activity, const std::string& titleId, const std::string& titleName);
};

}  // namespace Tavro::App
