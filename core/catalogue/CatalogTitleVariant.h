#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/TitleCredit.h"
#include "core/catalogue/TitleEpisode.h"
#include "core/catalogue/TitleGroup.h"
#include "core/catalogue/TitleRatings.h"

namespace Tavro::Core {

// One candidate record for a catalogue title, as one metadata source or language supplied it.
// An empty text or list counts as "no value" when CatalogTitle projects over its variants.
struct CatalogTitleVariant {
    std::string Id{};
    std::string Name{};
    std::optional<std::string> AlternativeName{};
    std::string Description{};               // may be ""
    std::optional<std::string> PosterUri{};
    std::optional<std::string> BackdropUri{};
    std::optional<std::int32_t> SeasonCount{};  // series only
    std::optional<std::int32_t> Year{};
    std::optional<std::int32_t> RuntimeMinutes{};
    std::optional<TitleEpisode> Episode{};
    std::optional<TitleGroup> Group{};
    std::vector<TitleCredit> Credits{};
    std::vector<std::string> Genres{};
    std::vector<std::string> ListA{};
    std::vector<std::string> ListB{};
    std::optional<TitleRatings> Ratings{};

    bool operator==(const CatalogTitleVariant&) const = default;
};

}  // namespace Tavro::Core
