#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/trailers/ITrailerProvider.h"
#include "core/trailers/TrailerVideo.h"

namespace Tavro::Core {

class TrailerSelection {
public:
    // The link to ask the trailer provider for: the first with a site name and a key; none when
    // there is none (or no list).
    static std::optional<TrailerVideo> PickLink(const std::optional<std::vector<TrailerVideo>>& links) {
        if (!links) return std::nullopt;
        for (const auto& link : *links) {
            if (!link.SiteName.empty() && !link.Key.empty()) return link;
        }
        return std::nullopt;
    }

    // The registered trailer provider when its Name equals the wanted name (ordinal, ignoring
    // letter case); none without a registration or when the provider has another name.
    static std::shared_ptr<ITrailerProvider> ProviderNamed(std::shared_ptr<ITrailerProvider> registered,
                                                           std::string_view wantedName) {
        if (!registered || !NamesMatch(registered->Name(), wantedName)) return nullptr;
        return registered;
    }

    // Ordinal comparison that ignores the letter case of ASCII letters.
    static bool NamesMatch(std::string_view name, std::string_view wantedName) noexcept {
        if (name.size() != wantedName.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (Lower(name[i]) != Lower(wantedName[i])) return false;
        }
        return true;
    }

private:
    static constexpr char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
};

}  // namespace Tavro::Core
