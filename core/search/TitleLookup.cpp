/*
 * Finds the catalog title for a parsed name and fits it to the episode wanted. A lookup by id
 * comes first, then a search for series or films, whose results BestFit narrows to one. MatchHint
 * takes season and episode from the parsed name, and PickBest writes them into a title's variants.
 */
#include "core/search/TitleLookup.h"

#include "core/Errors.h"
#include "core/search/TextFolding.h"
#include "core/search/TitleMatching.h"

namespace Tavro::Core {

namespace {

// Goes through the list twice, so that an equal name later in the list beats a looser match
// earlier. The year counts in the first pass alone.
std::optional<CatalogTitle> BestFit(const std::vector<CatalogTitle>& titles, const std::string& text,
                                    std::optional<std::int32_t> year) {
    const std::string wanted = TextFolding::FoldedWords(text);
    for (const auto& title : titles) {
        const bool sameName = TextFolding::FoldedWords(title.Name()) == wanted ||
                              TextFolding::FoldedWords(title.AlternativeName().value_or("")) == wanted;
        const auto titleYear = title.Year();
        if (sameName && !(year && titleYear && *year != *titleYear)) return title;
    }
    for (const auto& title : titles) {
        if (TitleMatching::IsMatch(text, title.Name()) ||
            TitleMatching::IsMatch(text, title.AlternativeName().value_or(""))) {
            return title;
        }
    }
    return std::nullopt;
}

// The parameters are taken by value because a coroutine may resume after the caller's own objects
// are gone.
Task<std::optional<CatalogTitle>> SearchCoreAsync(std::shared_ptr<TitleSearchService> service, ParsedTitle parsed,
                                                  std::optional<std::int32_t> year, std::optional<std::string> language,
                                                  std::optional<std::string> titleId,
                                                  CancellationToken cancellationToken) {
    if (titleId && !titleId->empty()) {
        auto byId = service->GetTitleAsync(*titleId, language, cancellationToken);
        auto title = co_await byId;
        // An id that finds nothing is not the end; the search by title follows.
        if (title) co_return title;
    }
    // A title without word characters is not searched. This also keeps the wanted text in BestFit
    // from being empty and so equal to a missing alternative name.
    const std::string text = TextFolding::FoldedWords(parsed.Title).empty() ? std::string() : parsed.Title;
    if (text.empty()) co_return std::nullopt;

    if (parsed.IsEpisode()) {
        auto series = service->SearchSeriesAsync(text, std::nullopt, 1, language, cancellationToken);
        const auto titles = co_await series;
        // No year is passed for an episode, neither to the search nor to the choice.
        co_return BestFit(titles, text, std::nullopt);
    }
    auto films = service->SearchFilmsAsync(text, year, 1, language, cancellationToken);
    const auto titles = co_await films;
    // The second search runs when a year was given and found nothing. The year still goes to
    // BestFit, where it rules out equal names with a different known year.
    if (!titles.empty() || !year) co_return BestFit(titles, text, year);
    auto withoutYear = service->SearchFilmsAsync(text, std::nullopt, 1, language, cancellationToken);
    const auto more = co_await withoutYear;
    co_return BestFit(more, text, year);
}

}  // namespace

Task<std::optional<CatalogTitle>> TitleLookup::SearchAsync(std::shared_ptr<TitleSearchService> service,
                                                           ParsedTitle parsed, std::optional<std::int32_t> year,
                                                           std::optional<std::string> language,
                                                           std::optional<std::string> titleId,
                                                           CancellationToken cancellationToken) {
    // This function is not a coroutine itself, so a missing service throws at the call and not
    // when the task is awaited.
    if (!service) throw ArgumentNullException("service");
    return SearchCoreAsync(std::move(service), std::move(parsed), year, std::move(language), std::move(titleId),
                           cancellationToken);
}

TitleMatchHint TitleLookup::MatchHint(const ParsedTitle& parsed) {
    // Without an episode the hint stays empty, and PickBest then returns the title as it is.
    if (!parsed.IsEpisode()) return {};
    return TitleMatchHint{parsed.Season, parsed.Episode};
}

// Works on a copy of the variants and leaves the given title unchanged. A title with an empty id
// gives no result.
std::optional<CatalogTitle> TitleLookup::PickBest(const std::optional<CatalogTitle>& title,
                                                  const TitleMatchHint& hint) {
    if (!title || title->Id().empty()) return std::nullopt;
    if (!hint.Season || !hint.Episode) return title;
    std::vector<CatalogTitleVariant> variants = title->Variants();
    for (auto& variant : variants) {
        // Variants already at the wanted episode keep their details.
        if (!variant.Episode || variant.Episode->Season != *hint.Season || variant.Episode->Episode != *hint.Episode) {
            // The season's episode count still holds for another episode of the same season.
            std::optional<std::int32_t> total;
            // For a hint of S02E05, a variant at S02E01 of 10 keeps the total 10, while one from
            // season 1 gets an unknown total.
            if (variant.Episode && variant.Episode->Season == *hint.Season) total = variant.Episode->Total;
            variant.Episode = TitleEpisode{*hint.Season, *hint.Episode, std::nullopt, std::nullopt, total};
        }
    }
    return CatalogTitle(std::move(variants));
}

}  // namespace Tavro::Core
