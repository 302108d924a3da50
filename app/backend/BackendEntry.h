#pragma once

#include <string>

namespace Tavro::App {

// One line of the pairing confirmation: the localized label of a delivered value and what is shown
// for it (secrets masked, list values as their option labels).
struct BackendEntry {
    std::string Label;
    std::string DisplayText;

    bool operator==(const BackendEntry&) const = default;
};

}  // namespace Tavro::App
