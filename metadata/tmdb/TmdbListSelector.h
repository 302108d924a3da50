#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tavro::Metadata::Tmdb {

// The list selectors of GetListScreenTitlesAsync and GetMoreTitlesAsync: texts naming one of the
// provider's lists, built and read here.
//   "featured/<kind>"                      GetFeaturedListAsync(kind)
//   "second-featured/<kind>[/<CC>]"        GetSecondFeaturedListAsync(kind, content code CC)
//   "row/<n>[/<CC>]"                       GetRowList<n>Async (a code only for rows 1 and 3)
//   "films/genre/<id>/<mode>"              GetCategoryTitlesAsync(id, mode)
//   "series/genre/<id>/<mode>"             GetOtherCategoryTitlesAsync(id, mode)
//   "related/<title id>", "group/<group id>", "credit/<credit id>"   the title grid's lists
struct TmdbListSelector {
    enum class Kind { Featured, SecondFeatured, Row, FilmCategory, SeriesCategory, Related, Group, Credit };

    Kind ListKind = Kind::Featured;
    std::int32_t Number = 0;                  // featured kind, row number or category id
    std::int32_t Mode = 0;                    // categories: list mode 0, 1 or 2
    std::optional<std::string> ContentCode{};  // upper-case two-letter code
    std::string Key{};                        // the grid lists' title, group or credit id

    static std::string Featured(std::int32_t kind);
    static std::string SecondFeatured(std::int32_t kind, std::optional<std::string> contentCode = std::nullopt);
    static std::string Row(std::int32_t number, std::optional<std::string> contentCode = std::nullopt);
    static std::string FilmCategory(std::int32_t categoryId, std::int32_t listMode);
    static std::string SeriesCategory(std::int32_t categoryId, std::int32_t listMode);
    static std::string Related(std::string titleId);
    static std::string Group(std::string groupId);
    static std::string Credit(std::string creditId);

    // The selector's parts, or none when the text is no selector of the forms above.
    static std::optional<TmdbListSelector> Parse(std::string_view text);

    bool operator==(const TmdbListSelector&) const = default;
};

}  // namespace Tavro::Metadata::Tmdb
