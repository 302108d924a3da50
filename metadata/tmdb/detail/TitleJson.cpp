/*
 * Converts a title to JSON text for storage and back. EncodeTitle runs EncodeVariant over the
 * title's variants and wraps the results with a version number; DecodeTitle checks that wrapper
 * first and then runs DecodeVariant on the entries. The two sides are tied together only by the
 * member names, so a name changed on one side alone silently loses that value on reading. Reading
 * is lenient inside a variant but strict about the wrapper, where a mismatch yields none.
 */
#include "metadata/tmdb/detail/TitleJson.h"

#include "metadata/tmdb/detail/TmdbJson.h"

namespace Tavro::Metadata::Tmdb::detail {

using Core::CatalogTitleVariant;

namespace {

// Raising this number makes DecodeTitle return none for text stored under the earlier one, since
// nothing converts between versions.
constexpr int FormatVersion = 1;

// An empty optional leaves its member out instead of writing null, so an unknown year stays
// distinct from a stored 0.
template <class T>
void Put(Json& object, const char* name, const std::optional<T>& value) {
    if (value) object[name] = *value;
}

Json TextList(const std::vector<std::string>& texts) {
    Json list = Json::array();
    for (const auto& text : texts) list.push_back(text);
    return list;
}

// Without a list the result is empty, and entries that are not strings are dropped: ["a", 5, "b"]
// reads as "a" and "b".
std::vector<std::string> ReadTextList(const Json& object, std::string_view name) {
    std::vector<std::string> texts;
    if (const Json* list = Array(object, name)) {
        for (const auto& item : *list) {
            if (item.is_string()) texts.push_back(item.get<std::string>());
        }
    }
    return texts;
}

Json EncodeVariant(const CatalogTitleVariant& v) {
    Json out = Json::object();
    out["id"] = v.Id;
    out["name"] = v.Name;
    Put(out, "alternativeName", v.AlternativeName);
    out["description"] = v.Description;
    Put(out, "poster", v.PosterUri);
    Put(out, "backdrop", v.BackdropUri);
    Put(out, "seasonCount", v.SeasonCount);
    Put(out, "year", v.Year);
    Put(out, "runtime", v.RuntimeMinutes);
    // The presence of this nested object is what tells DecodeVariant that the variant has an
    // episode, so it is written even when its optional members are all empty.
    if (v.Episode) {
        Json episode = Json::object();
        episode["season"] = v.Episode->Season;
        episode["episode"] = v.Episode->Episode;
        Put(episode, "name", v.Episode->Name);
        Put(episode, "runtime", v.Episode->RuntimeMinutes);
        Put(episode, "total", v.Episode->Total);
        out["episode"] = std::move(episode);
    }
    if (v.Group) out["group"] = Json{{"id", v.Group->Id}, {"name", v.Group->Name}};
    Json credits = Json::array();
    for (const auto& credit : v.Credits) credits.push_back(Json{{"id", credit.Id}, {"name", credit.Name}});
    out["credits"] = std::move(credits);
    out["genres"] = TextList(v.Genres);
    out["listA"] = TextList(v.ListA);
    out["listB"] = TextList(v.ListB);
    if (v.Ratings) {
        Json ratings = Json::object();
        Put(ratings, "first", v.Ratings->First);
        Put(ratings, "second", v.Ratings->Second);
        Put(ratings, "fallback", v.Ratings->Fallback);
        out["ratings"] = std::move(ratings);
    }
    return out;
}

CatalogTitleVariant DecodeVariant(const Json& in) {
    CatalogTitleVariant v;
    v.Id = TextOr(in, "id");
    v.Name = TextOr(in, "name");
    v.AlternativeName = Text(in, "alternativeName");
    v.Description = TextOr(in, "description");
    v.PosterUri = Text(in, "poster");
    v.BackdropUri = Text(in, "backdrop");
    v.SeasonCount = Int32(in, "seasonCount");
    v.Year = Int32(in, "year");
    v.RuntimeMinutes = Int32(in, "runtime");
    if (const Json* episode = Object(in, "episode")) {
        Core::TitleEpisode record;
        // Season and episode are plain numbers in the record, so a missing one becomes 0 while the
        // episode itself is kept.
        record.Season = Int32(*episode, "season").value_or(0);
        record.Episode = Int32(*episode, "episode").value_or(0);
        record.Name = Text(*episode, "name");
        record.RuntimeMinutes = Int32(*episode, "runtime");
        record.Total = Int32(*episode, "total");
        v.Episode = record;
    }
    if (const Json* group = Object(in, "group")) v.Group = Core::TitleGroup{TextOr(*group, "id"), TextOr(*group, "name")};
    if (const Json* credits = Array(in, "credits")) {
        for (const auto& credit : *credits) {
            if (credit.is_object()) v.Credits.push_back(Core::TitleCredit{TextOr(credit, "id"), TextOr(credit, "name")});
        }
    }
    v.Genres = ReadTextList(in, "genres");
    v.ListA = ReadTextList(in, "listA");
    v.ListB = ReadTextList(in, "listB");
    if (const Json* ratings = Object(in, "ratings")) {
        v.Ratings = Core::TitleRatings{Number(*ratings, "first"), Number(*ratings, "second"), Number(*ratings, "fallback")};
    }
    return v;
}

}  // namespace

std::string EncodeTitle(const std::optional<Core::CatalogTitle>& title) {
    // This text parses as a JSON null, which is not an object, so DecodeTitle returns none for it.
    // That result is the same as for unreadable text; only the stored text tells the two apart.
    if (!title) return "null";
    Json variants = Json::array();
    for (const auto& variant : title->Variants()) variants.push_back(EncodeVariant(variant));
    Json out = Json::object();
    out["v"] = FormatVersion;
    out["variants"] = std::move(variants);
    // Replacement of invalid UTF-8 keeps a stray byte in a name from failing the save.
    return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Core::CatalogTitle> DecodeTitle(const std::string& text) {
    // With exceptions turned off, malformed text comes back as a discarded value, which has to be
    // tested before any member is read.
    const Json in = Json::parse(text, nullptr, false);
    if (in.is_discarded() || !in.is_object() || Int(in, "v") != FormatVersion) return std::nullopt;
    const Json* variants = Array(in, "variants");
    if (variants == nullptr) return std::nullopt;
    std::vector<CatalogTitleVariant> decoded;
    for (const auto& variant : *variants) {
        if (variant.is_object()) decoded.push_back(DecodeVariant(variant));
    }
    // A title needs at least one variant to be restored: {"v":1,"variants":[]} reads back as none,
    // and so does a list that holds no objects.
    if (decoded.empty()) return std::nullopt;
    return Core::CatalogTitle(std::move(decoded));
}

}  // namespace Tavro::Metadata::Tmdb::detail
