#pragma once

// The fixed, invented catalogue of the demonstration provider: films, series with their seasons,
// people, groups and categories. Every run yields the same data. Artwork addresses point at the
// images the build generates into the demonstration media folder (none when they are missing).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/CatalogSection.h"
#include "core/catalogue/CatalogTitle.h"

namespace Tavro::Metadata::Fake {

struct DemoTitle {
    Core::CatalogTitle Title;
    bool IsSeries = false;
    std::string Stem;                  // artwork file stem, e.g. "m07"
    std::vector<std::int32_t> CategoryIds{};
    std::string Origin;                // two-letter region code
    std::int32_t Popularity = 0;       // higher is more popular
    std::vector<std::int32_t> EpisodesPerSeason{};  // series only
};

struct DemoPerson {
    std::string Id;
    std::string Name;
    std::string Description;
};

// What the artwork generator draws for one title.
struct DemoArtworkPlan {
    std::string Stem;
    std::string Name;
    std::string Caption;  // year, or years and seasons
    std::string ColourA;  // "0xRRGGBB"
    std::string ColourB;
};

class DemoCatalogue {
public:
    // Builds the catalogue; artwork addresses point into `artworkFolder` when its files exist.
    explicit DemoCatalogue(std::optional<std::string> artworkFolder);

    const std::vector<DemoTitle>& Titles() const { return m_titles; }
    const std::vector<DemoPerson>& People() const { return m_people; }
    const std::vector<Core::CatalogSection>& FilmCategories() const { return m_filmCategories; }
    const std::vector<Core::CatalogSection>& SeriesCategories() const { return m_seriesCategories; }

    // Title ids: a film "movie:<stem>", a series CatalogueIdPrefix + stem (only series have a
    // details page), an episode "episode:<series stem>:<season>:<episode>", each its own entry.
    static std::string FilmId(const std::string& stem);
    static std::string SeriesId(const std::string& stem);
    static std::string EpisodeId(const std::string& seriesStem, std::int32_t season, std::int32_t episode);

    // The film or series with exactly this id.
    const DemoTitle* Find(const std::string& id) const;
    // The film or series with this id, or the series an episode id belongs to.
    const DemoTitle* FindOrSeriesOf(const std::string& id) const;
    // The episode an episode id names, when its series has that season and episode.
    std::optional<Core::CatalogTitle> FindEpisode(const std::string& id) const;
    // The episodes of one season of a series (empty when there is no such season).
    std::vector<Core::CatalogTitle> Episodes(const DemoTitle& series, std::int32_t season) const;

    // The images the build draws: one poster and one backdrop per title.
    static std::vector<DemoArtworkPlan> ArtworkPlans();
    static std::string PosterFileName(const std::string& stem) { return stem + "-poster.png"; }
    static std::string BackdropFileName(const std::string& stem) { return stem + "-backdrop.png"; }

private:
    std::vector<DemoTitle> m_titles;
    std::vector<DemoPerson> m_people;
    std::vector<Core::CatalogSection> m_filmCategories;
    std::vector<Core::CatalogSection> m_seriesCategories;
};

}  // namespace Tavro::Metadata::Fake
