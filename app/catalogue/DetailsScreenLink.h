#pragma once

#include <string>

namespace Tavro::Platform {
class Activity;
}

namespace Tavro::App {

// Where the catalogue screens open a series' details screen.
class DetailsScreenLink {
public:
    static void Open(Platform::Activity* activity, const std::string& titleId, const std::string& titleName);
};

}  // namespace Tavro::App
