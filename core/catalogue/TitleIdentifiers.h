#pragma once

#include <string>

namespace Tavro::Core {

// The identifiers of a catalogue title in outside catalogues (used by the subtitle search).
struct TitleIdentifiers {
    std::string PrimaryId{};
    std::string SecondaryId{};

    bool operator==(const TitleIdentifiers&) const = default;
};

}  // namespace Tavro::Core
