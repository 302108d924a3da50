/*
 * Builds a title's label by choosing a text pattern from which of year and score are present, and
 * falls back to the bare name when both are absent.
 */
#include "app/host/TitleLabels.h"

#include <cmath>

#include "app/uikit/TextFormat.h"
#include "core/catalogue/CatalogTitle.h"
#include "platform/os/Culture.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;

std::optional<double> TitleLabels::ScoreOf(const Core::CatalogTitle& title) {
    const auto ratings = Core::CatalogTitle::GetRatings(title);
    if (ratings.First) return ratings.First;
    return ratings.Fallback;
}

std::string TitleLabels::Format(const Core::CatalogTitle& title) {
    const std::string name = title.Name();
    const auto year = title.Year();
    const auto score = ScoreOf(title);
    // The score with one decimal in the current culture (7.25 → "7.3", "7,3" in Czech).
    const auto scoreText = [&] {
        // Dereferences the score, so it may be called only in the branches below that have tested
        // it; a title without a score must not reach this line.
        return Platform::Culture::FormatNumber(std::round(*score * 10.0) / 10.0, 1, Platform::Culture::Current());
    };
    if (year && score) return TextFormat::Format(UiTexts::TitleLabelYearScore(), name, *year, scoreText());
    if (year) return TextFormat::Format(UiTexts::TitleLabelYear(), name, *year);
    if (score) return TextFormat::Format(UiTexts::TitleLabelScore(), name, scoreText());
    return name;
}

}  // namespace Tavro::App
