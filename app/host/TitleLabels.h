#pragma once

#include <optional>
#include <string>

namespace Tavro::Core {
class CatalogTitle;
}

namespace Tavro::App {

// The one-line label of a catalogue title in the title match list: its name with its year and
// score, as far as it has them.
class TitleLabels {
public:
    static std::string Format(const Core::CatalogTitle& title);
    // The score shown: the first rating figure, else the fallback figure; none without either.
    static std::optional<double> ScoreOf(const Core::CatalogTitle& title);
};

}  // namespace Tavro::App
