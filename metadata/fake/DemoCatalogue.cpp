/*
 * Turns compiled-in tables of films, series, genres and people into catalogue entries, and derives
 * further values (ratings, popularity, credits, episode names) by arithmetic on stems and row
 * positions. The constructor does the work once and fills the member lists, which the const
 * methods then only read. Episodes are not stored: an episode id is parsed into series stem,
 * season and number, and the season is generated again on request. The static artwork plan reads
 * the same tables without needing a catalogue object. Changing a stem or the row order therefore
 * changes derived data as well.
 */
#include "metadata/fake/DemoCatalogue.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>

#include "core/catalogue/CatalogueIdPrefix.h"

namespace Tavro::Metadata::Fake {

namespace {

using Core::CatalogTitle;
using Core::CatalogTitleVariant;

// The rows are filled by position, so the order of these fields must match the order of values in
// Films(). The strings are literals that live for the whole run, which is why plain pointers are
// enough.
struct FilmRow {
    // Used for the title id and the artwork file names, and hashed for ratings and popularity, so
    // a renamed stem gets new figures and needs newly named images.
    const char* Stem;
    const char* Name;
    const char* AlternativeName;  // or nullptr
    std::int32_t Year;
    std::int32_t Runtime;
    // Each name must match an entry of FilmGenres() letter for letter; a name without a match is
    // still listed on the title but yields no category id.
    const char* Genres;  // separated by '|'
    const char* Origin;
    const char* Group;   // group id or nullptr
    const char* Description;
};

struct SeriesRow {
    const char* Stem;
    const char* Name;
    std::int32_t Year;
    std::int32_t Runtime;
    const char* Genres;
    const char* Origin;
    // Position 0 holds season 1. {6, 6, 6} means three seasons of six episodes, and the size of
    // the list is the season count.
    std::vector<std::int32_t> Seasons;  // episodes per season
    const char* Description;
};

// clang-format off
const std::vector<FilmRow>& Films() {
    // Row position matters: the constructor picks people from it and ArtworkPlans() picks colours.
    // A row added in the middle shifts these for the films after it, and any added film shifts
    // them for the series, which continue the same count.
    static const std::vector<FilmRow> rows = {
        {"m01", "Copper Meadow", nullptr, 2012, 104, "Drama", "gb", nullptr,
         "A retired surveyor returns to the valley he mapped forty years ago and finds it about to be flooded."},
        {"m02", "The Glass Orchard", nullptr, 2015, 118, "Drama|Mystery", "fr", nullptr,
         "In a town where fruit grows under glass, a botanist traces a strange blight back to her own family."},
        {"m03", "Saltwind Ledger", nullptr, 2018, 97, "Thriller|Crime", "us", nullptr,
         "A harbour accountant notices a shipment that exists only on paper and becomes its next entry."},
        {"m04", "Nine Lanterns West", nullptr, 2009, 126, "Western|Adventure", "us", nullptr,
         "Nine travellers cross a salt desert by night, guided only by lamps left by those who went before."},
        {"m05", "Paper Comets", nullptr, 2020, 88, "Animation|Family", "cz", "g-comets",
         "Two siblings fold a comet out of old newspapers and accidentally launch it across the city."},
        {"m06", "The Velvet Switchboard", nullptr, 2016, 94, "Comedy", "gb", nullptr,
         "The last telephone operator of a mountain village starts connecting the wrong calls on purpose."},
        {"m07", "Ironbark Hollow", nullptr, 2011, 92, "Horror", "us", nullptr,
         "A logging crew makes camp beside a tree that no saw can cut, and the forest starts to close in."},
        {"m08", "Midnight at Quarry Nine", nullptr, 2019, 109, "Thriller|Crime", "de", nullptr,
         "A night guard at a flooded quarry finds a car at the bottom that was reported stolen in 1987."},
        {"m09", "A Tide of Small Lamps", nullptr, 2014, 113, "Romance|Drama", "fr", nullptr,
         "Every summer a fishing town floats paper lamps for the lost; this year one of them comes back."},
        {"m10", "Brasswork Sparrow", nullptr, 2017, 91, "Animation|Adventure|Family", "cz", nullptr,
         "A mechanical sparrow escapes from a toy fair to find the workshop where it was built."},
        {"m11", "Static over Vellmar", nullptr, 2021, 101, "Science Fiction", "de", nullptr,
         "A lone radio astronomer picks up a broadcast of tomorrow's weather, and then of tomorrow's news."},
        {"m12", "The Ember Road", nullptr, 2008, 131, "Adventure|Fantasy", "gb", "g-ember",
         "A cartographer's daughter carries the last coal of a dying hearth across a frozen kingdom."},
        {"m13", "Ember Crossing", nullptr, 2010, 128, "Adventure|Fantasy", "gb", "g-ember",
         "The hearth burns again, but the bridge to the southern provinces has been sealed from the other side."},
        {"m14", "Ember Homecoming", nullptr, 2013, 139, "Adventure|Fantasy", "gb", "g-ember",
         "The long road ends where it began, and the keeper of the fire must decide who inherits it."},
        {"m15", "Lemon Tree Protocol", nullptr, 2019, 99, "Comedy|Crime", "sk", nullptr,
         "Three pensioners plan a careful heist of the safe in their own retirement home."},
        {"m16", "Under the Tin Roof", "Pod plechovou střechou", 2006, 107, "Drama|Family", "cz", nullptr,
         "A family of five spends one rainy summer rebuilding the house their grandfather never finished."},
        {"m17", "Frostline Station", nullptr, 2022, 103, "Thriller|Science Fiction", "us", nullptr,
         "The winter crew of a polar station counts one more person at dinner than there should be."},
        {"m18", "The Cartwright Variations", nullptr, 2015, 115, "Drama|Music", "de", nullptr,
         "A cellist completes her late teacher's unfinished suite, bar by bar, and learns why he stopped."},
        {"m19", "Kestrel and Kettle", nullptr, 2018, 96, "Comedy|Romance", "gb", nullptr,
         "A falconer and a tea-shop owner are forced to share a market stall for one chaotic season."},
        {"m20", "Bellwater Sound", nullptr, 2010, 111, "Mystery", "us", nullptr,
         "Church bells ring across a lake where no church has stood for a century."},
        {"m21", "Grey Fox Junction", nullptr, 2004, 119, "Western", "us", nullptr,
         "A telegraph clerk holds a railway junction against a gang that wants the one train that never stops."},
        {"m22", "Marrow Lake", nullptr, 2017, 89, "Horror|Mystery", "sk", nullptr,
         "Friends rent a lakeside cabin whose guest book ends, every year, on the same date."},
        {"m23", "The Seventh Umbrella", nullptr, 2012, 93, "Comedy|Family", "fr", nullptr,
         "A lost-property clerk tries to return every umbrella of a very wet year to its owner."},
        {"m24", "Cinder Atlas", nullptr, 2023, 124, "Science Fiction|Adventure", "us", nullptr,
         "Survey pilots chart a planet whose continents move a little further every night."},
        {"m25", "Lowland Hymn", nullptr, 2009, 132, "Drama|War", "de", nullptr,
         "A village choir keeps singing through the winter the dikes were opened."},
        {"m26", "Orchid Ciphers", nullptr, 2016, 106, "Thriller", "gb", nullptr,
         "A florist discovers that her weekly orders spell out messages for someone she has never met."},
        {"m27", "Pebble and the Giant Loom", nullptr, 2021, 84, "Animation|Family|Fantasy", "cz", nullptr,
         "A small stone rolls into a weaver's workshop and becomes the knot that holds the world together."},
        {"m28", "The Quiet Cartwheel", nullptr, 2014, 98, "Comedy|Drama", "sk", nullptr,
         "A former gymnast coaches a team of office workers for a charity tournament nobody expects them to finish."},
        {"m29", "Northbound Sparrows", nullptr, 2011, 112, "Drama", "cz", nullptr,
         "Two brothers drive their father's old bus north to scatter his ashes over the sea he never saw."},
        {"m30", "Velvet Thunder Hotel", nullptr, 2019, 102, "Comedy", "us", nullptr,
         "A rock band past its prime books the wrong hotel for its reunion and has to play the wedding downstairs."},
        {"m31", "Obsidian Choir", nullptr, 2020, 95, "Horror", "gb", nullptr,
         "A sound engineer restores a recording of a choir that no record says ever existed."},
        {"m32", "Rust Belt Lullaby", nullptr, 2013, 108, "Drama|Music", "us", nullptr,
         "A steelworker's daughter turns the sounds of a closing mill into a song the whole town learns."},
        {"m33", "The Moth Keeper of Ardley", nullptr, 2007, 100, "Fantasy|Family", "gb", nullptr,
         "A boy inherits a lighthouse that guides moths, not ships, and a storm is coming."},
        {"m34", "Tangerine Meridian", nullptr, 2018, 97, "Romance|Comedy", "fr", nullptr,
         "Two navigators on rival ferries fall for each other across the same hour of the same crossing."},
        {"m35", "Granite Promise", nullptr, 2015, 116, "Action", "de", nullptr,
         "A mountain rescuer breaks every rule to bring a climbing team down before the pass closes."},
        {"m36", "Short Fuse at Gullhaven", nullptr, 2012, 101, "Action|Comedy", "gb", nullptr,
         "An explosives expert on his last week before retirement is sent to a seaside town that wants nothing blown up."},
        {"m37", "Wintergreen Parade", nullptr, 2022, 90, "Family|Comedy", "cz", nullptr,
         "A small town's winter parade loses its float, its band and its mayor in the same afternoon."},
        {"m38", "Silt and Starlight", nullptr, 2016, 121, "Drama|Romance", "sk", nullptr,
         "A river pilot and an astronomer share a flat-bottomed boat and a map of the sky over the delta."},
        {"m39", "The Hollow Metronome", nullptr, 2010, 105, "Mystery|Thriller", "de", nullptr,
         "A piano tuner hears the same wrong note in every house on one street."},
        {"m40", "Foxglove Vespers", nullptr, 2021, 110, "Mystery|Drama", "fr", nullptr,
         "A herbalist in a silent abbey is asked to identify the flower found in a closed reliquary."},
        {"m41", "Paper Comets: Second Fold", nullptr, 2024, 86, "Animation|Family|Adventure", "cz", "g-comets",
         "The siblings fold a whole constellation, and the night sky starts to fold back."},
        {"m42", "Ninefold Harbour", nullptr, 2019, 114, "Action|Thriller", "us", nullptr,
         "A customs diver has one tide to find the container that nine gangs are searching for."},
    };
    return rows;
}

// Stems must differ within the table, because Find() returns the first title whose id matches and
// episode ids carry the stem of their series.
const std::vector<SeriesRow>& Series() {
    static const std::vector<SeriesRow> rows = {
        {"s01", "Lantern Street", 2016, 52, "Drama|Mystery", "gb", {6, 6, 6},
         "The residents of a narrow street in an old port city share a secret that each new tenant inherits."},
        {"s02", "The Brass Inspectors", 2019, 45, "Crime|Comedy", "cz", {8, 8},
         "Two mismatched inspectors of weights and measures keep stumbling into crimes nobody else noticed."},
        {"s03", "Orbit of Small Things", 2021, 38, "Science Fiction", "us", {10},
         "The maintenance crew of an ageing space station fixes everything except what went wrong with them."},
        {"s04", "Hollowmere", 2014, 55, "Fantasy|Drama", "gb", {6, 6, 6, 6},
         "In a kingdom built on a drained lake, the water is slowly coming back, and so are its old rulers."},
        {"s05", "Tidewater Clinic", 2018, 48, "Drama", "de", {6, 6},
         "A young doctor takes over an island clinic that can be reached only at low tide."},
        {"s06", "Nightjar Files", 2020, 50, "Crime|Thriller", "sk", {5, 5, 5},
         "A night-shift archivist reopens cases that were closed by the same detective, always at 3 a.m."},
        {"s07", "Pocket Kingdoms", 2017, 22, "Animation|Family", "cz", {10, 10},
         "Tiny kingdoms live in the pockets of an old coat, and every wash day is an adventure."},
        {"s08", "The Salt Road Diaries", 2022, 42, "Adventure", "fr", {6},
         "A travelling cook follows an ancient salt route across four countries, one recipe at a time."},
    };
    return rows;
}

// Film ids run from 1 to 16 and series ids from 101 to 110, so the same genre name has a different
// id in each table: Drama is 6 for films and 101 for series.
const std::vector<std::pair<std::int32_t, const char*>>& FilmGenres() {
    static const std::vector<std::pair<std::int32_t, const char*>> genres = {
        {1, "Action"}, {2, "Adventure"}, {3, "Animation"}, {4, "Comedy"}, {5, "Crime"}, {6, "Drama"},
        {7, "Family"}, {8, "Fantasy"}, {9, "Horror"}, {10, "Music"}, {11, "Mystery"}, {12, "Romance"},
        {13, "Science Fiction"}, {14, "Thriller"}, {15, "War"}, {16, "Western"}};
    return genres;
}

const std::vector<std::pair<std::int32_t, const char*>>& SeriesGenres() {
    static const std::vector<std::pair<std::int32_t, const char*>> genres = {
        {101, "Drama"}, {102, "Mystery"}, {103, "Crime"}, {104, "Comedy"}, {105, "Science Fiction"},
        {106, "Fantasy"}, {107, "Animation"}, {108, "Family"}, {109, "Adventure"}, {110, "Thriller"}};
    return genres;
}

// The constructor indexes this list with fixed numbers, 0 to 11 for directors and 12 to 23 for
// performers. It needs at least 24 entries, and moving a person across the boundary changes both
// credits and description.
const std::vector<std::pair<const char*, const char*>>& PeopleNames() {
    // The first twelve direct, the rest act.
    static const std::vector<std::pair<const char*, const char*>> people = {
        {"p01", "Mara Vellin"},      {"p02", "Idris Fennimore"},  {"p03", "Ottilie Branck"},
        {"p04", "Teodor Saltmarsh"}, {"p05", "Junia Okafor-Lind"}, {"p06", "Bastien Crowle"},
        {"p07", "Edda Marrowby"},    {"p08", "Kasimir Volte"},    {"p09", "Priya Hallowend"},
        {"p10", "Lucan Tessaway"},   {"p11", "Hedda Quillfeather"}, {"p12", "Rafe Dunmorrow"},
        {"p13", "Silke Averon"},     {"p14", "Caius Brightwater"}, {"p15", "Noor Emberly"},
        {"p16", "Viggo Thornquist"}, {"p17", "Ansa Koivuranta"},  {"p18", "Felix Marchbank"},
        {"p19", "Ines Calloway-Ruiz"}, {"p20", "Dorian Ashgrove"}, {"p21", "Zofia Wrenfield"},
        {"p22", "Matthias Lowhaven"}, {"p23", "Lena Stormcastle"}, {"p24", "Emeric Pallwood"}};
    return people;
}

// Episodes() takes remainders of 16 for this list and the nouns, and of 8 for the lines below, so
// the array lengths and those divisors must change together.
const char* const kEpisodeAdjectives[] = {"Silent", "Crooked", "Borrowed", "Lantern", "Hidden", "Second",
                                          "Broken", "Midnight", "Copper", "Drowned", "Painted", "Last",
                                          "Northern", "Hollow", "Patient", "Vanishing"};
const char* const kEpisodeNouns[] = {"Door", "Letter", "Harbour", "Key", "Winter", "Bell", "Map", "Stair",
                                     "Garden", "Signal", "Tenant", "Clock", "Bridge", "Lamp", "Window", "Promise"};
const char* const kEpisodeLines[] = {
    "An old favour is called in, and nobody agrees on who owes it.",
    "A stranger arrives with a letter addressed to someone who left years ago.",
    "The power goes out for one night, and every secret looks different by candlelight.",
    "A small mistake at work grows into the week's biggest problem.",
    "Two old rivals are forced to work together, and neither enjoys it.",
    "A celebration goes wrong in the most public way possible.",
    "Someone finally asks the question everyone has been avoiding.",
    "The past catches up, exactly when it is least welcome.",
};

// Colour pairs are dealt out by title position and repeat after 14, so m15 gets the same pair as
// m01, and s01, at position 42, starts the list again.
const std::vector<std::pair<std::string, std::string>> kPalette = {
    {"0x1d3557", "0xe63946"}, {"0x264653", "0xe9c46a"}, {"0x2b2d42", "0x8d99ae"}, {"0x3d405b", "0xf2cc8f"},
    {"0x14213d", "0xfca311"}, {"0x283618", "0xdda15e"}, {"0x003049", "0xfcbf49"}, {"0x22223b", "0xc9ada7"},
    {"0x0b3954", "0x6bd425"}, {"0x361d32", "0xf55c7a"}, {"0x1b263b", "0x778da9"}, {"0x432818", "0xbb9457"},
    {"0x012a4a", "0x61a5c2"}, {"0x3c1642", "0x1dd3b0"}};
// clang-format on

std::vector<std::string> Split(const char* text) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, '|');) parts.push_back(part);
    return parts;
}

// A small deterministic hash (FNV-1a), so figures stay the same on every run and platform.
std::uint32_t Hash(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    // Reading bytes as unsigned keeps the result independent of whether plain char is signed;
    // otherwise a non-ASCII byte could be sign-extended and alter the upper bits too.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

std::string FileAddress(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string address = "file://";
    // isalnum needs a value in the range of unsigned char, and so does the shift used as an index
    // below; a negative char would break both.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            address.push_back(static_cast<char>(c));
        } else {
            address.push_back('%');
            address.push_back(hex[c >> 4]);
            address.push_back(hex[c & 15]);
        }
    }
    return address;
}

// Yields an address only for a file that exists now, so a missing folder or image leaves the title
// without artwork and is not an error.
std::optional<std::string> Artwork(const std::optional<std::string>& folder, const std::string& fileName) {
    if (!folder) return std::nullopt;
    std::error_code error;
    auto path = std::filesystem::path(*folder) / fileName;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    // A relative folder is made absolute first, as a file address needs the full path.
    return FileAddress(std::filesystem::absolute(path, error).string());
}

// All figures come from the stem's hash, so a title keeps its ratings on each run, whatever its
// row position.
Core::TitleRatings RatingsFor(const std::string& stem) {
    const std::uint32_t h = Hash(stem);
    // The remainder is 0 to 37, which puts the figure between 5.2 and 8.9 in steps of 0.1.
    const double first = 5.2 + static_cast<double>(h % 38) / 10.0;
    Core::TitleRatings ratings;
    if (h % 9 == 4) {
        ratings.Fallback = first;  // a few titles have only one figure
    } else {
        ratings.First = first;
        // Second is on a scale ten times as large and stays within about 3 points of First on that
        // scale: a remainder of 10 gives First 6.2, and with h % 7 == 5 Second is 62 + 5 - 3 = 64.
        ratings.Second = static_cast<double>(static_cast<int>(first * 10.0) + static_cast<int>(h % 7) - 3);
    }
    return ratings;
}

// Ids follow the order of the genres, not of the table, so "Thriller|Crime" with the film table
// gives 14 and then 5.
std::vector<std::int32_t> CategoryIds(const std::vector<std::string>& genres,
                                      const std::vector<std::pair<std::int32_t, const char*>>& table) {
    std::vector<std::int32_t> ids;
    for (const auto& genre : genres) {
        for (const auto& [id, name] : table) {
            if (genre == name) ids.push_back(id);
        }
    }
    return ids;
}

// A code without an entry comes back unchanged, so a new origin still shows something; add it here
// and in LanguageName() together.
std::string CountryName(const std::string& code) {
    static const std::map<std::string, std::string> names = {{"gb", "United Kingdom"}, {"us", "United States"},
                                                            {"cz", "Czechia"},        {"sk", "Slovakia"},
                                                            {"de", "Germany"},        {"fr", "France"}};
    auto found = names.find(code);
    return found == names.end() ? code : found->second;
}

std::string LanguageName(const std::string& code) {
    static const std::map<std::string, std::string> names = {{"gb", "English"}, {"us", "English"},
                                                            {"cz", "Czech"},   {"sk", "Slovak"},
                                                            {"de", "German"},  {"fr", "French"}};
    auto found = names.find(code);
    return found == names.end() ? code : found->second;
}

std::string GroupName(const std::string& groupId) {
    if (groupId == "g-ember") return "The Ember Road Collection";
    if (groupId == "g-comets") return "Paper Comets Collection";
    return groupId;
}

std::string SeasonCaption(const SeriesRow& row) {
    const auto seasons = row.Seasons.size();
    return "Series · " + std::to_string(seasons) + (seasons == 1 ? " season" : " seasons");
}

}  // namespace

// Builds the lists in a fixed order: films, series, people, then categories. People come after
// both title loops because their descriptions quote the credit counts gathered there. No method
// changes the lists afterwards, so pointers from Find() stay valid while the catalogue object is
// alive and neither moved from nor assigned to.
DemoCatalogue::DemoCatalogue(std::optional<std::string> artworkFolder) {
    const auto& peopleNames = PeopleNames();
    std::map<std::string, std::int32_t> creditCounts;

    // Counts across both loops, so the series start at 42 and the people keep rotating instead of
    // starting over.
    std::int32_t index = 0;
    for (const auto& row : Films()) {
        const std::string stem = row.Stem;
        CatalogTitleVariant variant;
        variant.Id = FilmId(stem);
        variant.Name = row.Name;
        if (row.AlternativeName) variant.AlternativeName = row.AlternativeName;
        variant.Description = row.Description;
        variant.PosterUri = Artwork(artworkFolder, PosterFileName(stem));
        variant.BackdropUri = Artwork(artworkFolder, BackdropFileName(stem));
        variant.Year = row.Year;
        variant.RuntimeMinutes = row.Runtime;
        if (row.Group) variant.Group = Core::TitleGroup{row.Group, GroupName(row.Group)};
        // 7 and 12 share no factor, so twelve titles in a row get twelve different directors. For
        // m02 the index is 1: director 7 (p08), lead 12 + 5 = 17 (p18), support 12 + 8 = 20 (p21).
        const std::size_t director = static_cast<std::size_t>(index * 7) % 12;
        const std::size_t lead = 12 + static_cast<std::size_t>(index * 5) % 12;
        // The offset of 3 within the twelve performers keeps support different from lead in each
        // film.
        const std::size_t support = 12 + static_cast<std::size_t>(index * 5 + 3) % 12;
        for (std::size_t person : {director, lead, support}) {
            variant.Credits.push_back({peopleNames[person].first, peopleNames[person].second});
            ++creditCounts[peopleNames[person].first];
        }
        variant.Genres = Split(row.Genres);
        variant.ListA = {CountryName(row.Origin)};
        variant.ListB = {LanguageName(row.Origin)};
        variant.Ratings = RatingsFor(stem);

        DemoTitle title;
        title.CategoryIds = CategoryIds(variant.Genres, FilmGenres());
        title.Title = CatalogTitle({variant});
        title.Stem = stem;
        title.Origin = row.Origin;
        // The suffix gives a hash separate from the ratings. Its remainder is 0 to 999, and each
        // year after 2000 adds 20, so a 2012 film such as m01 gets 240 on top.
        title.Popularity = static_cast<std::int32_t>(Hash(stem + "#popularity") % 1000) + (row.Year - 2000) * 20;
        m_titles.push_back(std::move(title));
        ++index;
    }

    for (const auto& row : Series()) {
        const std::string stem = row.Stem;
        CatalogTitleVariant variant;
        variant.Id = SeriesId(stem);
        variant.Name = row.Name;
        variant.Description = row.Description;
        variant.PosterUri = Artwork(artworkFolder, PosterFileName(stem));
        variant.BackdropUri = Artwork(artworkFolder, BackdropFileName(stem));
        variant.SeasonCount = static_cast<std::int32_t>(row.Seasons.size());
        variant.Year = row.Year;
        variant.RuntimeMinutes = row.Runtime;
        // The index goes on from the films: s01 has 42, so the creator is 294 % 12 = 6 (p07) and
        // the lead is 12 + 210 % 12 = 18 (p19). A series gets no third credit.
        const std::size_t creator = static_cast<std::size_t>(index * 7) % 12;
        const std::size_t lead = 12 + static_cast<std::size_t>(index * 5) % 12;
        for (std::size_t person : {creator, lead}) {
            variant.Credits.push_back({peopleNames[person].first, peopleNames[person].second});
            ++creditCounts[peopleNames[person].first];
        }
        variant.Genres = Split(row.Genres);
        variant.ListA = {CountryName(row.Origin)};
        variant.ListB = {LanguageName(row.Origin)};
        variant.Ratings = RatingsFor(stem);

        DemoTitle title;
        title.CategoryIds = CategoryIds(variant.Genres, SeriesGenres());
        title.Title = CatalogTitle({variant});
        title.IsSeries = true;
        title.Stem = stem;
        title.Origin = row.Origin;
        title.Popularity = static_cast<std::int32_t>(Hash(stem + "#popularity") % 1000) + (row.Year - 2000) * 20;
        title.EpisodesPerSeason = row.Seasons;
        m_titles.push_back(std::move(title));
        ++index;
    }

    for (std::size_t i = 0; i < peopleNames.size(); ++i) {
        const auto& [id, name] = peopleNames[i];
        // A person without credits gets a zero here, and the text below then reads "0 titles."
        const std::int32_t count = creditCounts[id];
        m_people.push_back({id, name,
                            std::string(name) + " is an invented " + (i < 12 ? "director" : "performer") +
                                " of the demonstration catalogue, credited on " + std::to_string(count) +
                                (count == 1 ? " title." : " titles.")});
    }
    for (const auto& [id, name] : FilmGenres()) m_filmCategories.push_back({name, id});
    for (const auto& [id, name] : SeriesGenres()) m_seriesCategories.push_back({name, id});
}

namespace {

constexpr std::string_view FilmPrefix = "movie:";
constexpr std::string_view EpisodePrefix = "episode:";

struct EpisodeKey {
    std::string SeriesStem;
    std::int32_t Season = 0;
    std::int32_t Episode = 0;
};

// "episode:<stem>:<season>:<episode>" with positive decimal numbers, or none.
std::optional<EpisodeKey> ParseEpisodeId(const std::string& id) {
    if (!id.starts_with(EpisodePrefix)) return std::nullopt;
    const std::string rest = id.substr(EpisodePrefix.size());
    // Splitting from the right lets the stem hold colons of its own. For "episode:s04:2:5" the
    // rest is "s04:2:5", the separators are at 5 and 3, and the parts are s04, 2 and 5.
    const auto second = rest.rfind(':');
    // A separator at 0 leaves no room for a stem and season, and the check also keeps second - 1
    // below from wrapping around.
    if (second == std::string::npos || second == 0) return std::nullopt;
    const auto first = rest.rfind(':', second - 1);
    if (first == std::string::npos || first == 0) return std::nullopt;
    auto number = [](std::string_view text) -> std::optional<std::int32_t> {
        // Four digits at most means a largest value of 9999, so the sum below cannot overflow.
        if (text.empty() || text.size() > 4) return std::nullopt;
        std::int32_t value = 0;
        for (char c : text) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        // Zero is refused because seasons and episodes count from 1; leading zeros pass, so "02"
        // is read as 2.
        return value > 0 ? std::optional<std::int32_t>(value) : std::nullopt;
    };
    const auto season = number(std::string_view(rest).substr(first + 1, second - first - 1));
    const auto episode = number(std::string_view(rest).substr(second + 1));
    if (!season || !episode) return std::nullopt;
    return EpisodeKey{rest.substr(0, first), *season, *episode};
}

}  // namespace

std::string DemoCatalogue::FilmId(const std::string& stem) { return std::string(FilmPrefix) + stem; }

std::string DemoCatalogue::SeriesId(const std::string& stem) { return std::string(Core::CatalogueIdPrefix) + stem; }

std::string DemoCatalogue::EpisodeId(const std::string& seriesStem, std::int32_t season, std::int32_t episode) {
    return std::string(EpisodePrefix) + seriesStem + ":" + std::to_string(season) + ":" + std::to_string(episode);
}

// A linear search over m_titles, where ids are compared in full, so an episode id finds nothing
// here. The returned pointer refers to an element of that list and belongs to the catalogue; null
// means no match.
const DemoTitle* DemoCatalogue::Find(const std::string& id) const {
    auto found = std::find_if(m_titles.begin(), m_titles.end(),
                              [&](const DemoTitle& title) { return title.Title.Id() == id; });
    return found == m_titles.end() ? nullptr : &*found;
}

// An id in episode form is resolved through its stem alone; season and episode are not checked.
// "episode:s01:9:9" therefore returns the series s01, while FindEpisode() finds nothing for it.
const DemoTitle* DemoCatalogue::FindOrSeriesOf(const std::string& id) const {
    if (const auto key = ParseEpisodeId(id)) return Find(SeriesId(key->SeriesStem));
    return Find(id);
}

// Generates the whole season and picks the entry by number. A malformed id, an unknown series and
// a season or episode out of range all end in an empty result.
std::optional<Core::CatalogTitle> DemoCatalogue::FindEpisode(const std::string& id) const {
    const auto key = ParseEpisodeId(id);
    if (!key) return std::nullopt;
    const DemoTitle* series = Find(SeriesId(key->SeriesStem));
    if (!series) return std::nullopt;
    for (auto& episode : Episodes(*series, key->Season)) {
        if (episode.Episode()->Episode == key->Episode) return episode;
    }
    return std::nullopt;
}

// Computes the season from the stem's hash, the series entry and the numbers alone, so repeated
// calls give the same names, texts and runtimes and nothing has to be stored.
std::vector<CatalogTitle> DemoCatalogue::Episodes(const DemoTitle& series, std::int32_t season) const {
    std::vector<CatalogTitle> episodes;
    if (!series.IsSeries || season < 1 || season > static_cast<std::int32_t>(series.EpisodesPerSeason.size())) {
        return episodes;
    }
    const std::int32_t total = series.EpisodesPerSeason[static_cast<std::size_t>(season - 1)];
    const std::uint32_t seed = Hash(series.Stem);
    const auto& base = series.Title.Variants().front();
    for (std::int32_t number = 1; number <= total; ++number) {
        // 7 is odd, so the adjective does not repeat within a season of up to 16 episodes; the
        // longest here has 10. Wrapping of the unsigned sum does no harm, since 16 divides 2^32.
        const std::uint32_t a = (seed + static_cast<std::uint32_t>(season * 5 + number * 7)) % 16;
        // Dividing by 16 first takes other hash bits than the adjective uses, so stems with the
        // same adjective need not share the noun.
        const std::uint32_t n = (seed / 16 + static_cast<std::uint32_t>(season * 3 + number)) % 16;
        // A step of 3 reaches each of the 8 lines before one repeats, so in a season of 10
        // episodes the ninth reuses the first one's line.
        const std::uint32_t line = (seed + static_cast<std::uint32_t>(season + number * 3)) % 8;
        std::string name = std::string("The ") + kEpisodeAdjectives[a] + " " + kEpisodeNouns[n];
        // Starts from a copy of the series entry, so name, credits, genres, ratings and artwork
        // carry over; the episode's own name goes into variant.Episode.
        CatalogTitleVariant variant = base;
        variant.Id = EpisodeId(series.Stem, season, number);
        variant.Description = kEpisodeLines[line];
        // The remainder 0 to 6 minus 3 moves the runtime by up to three minutes: a 52-minute
        // series has episodes of 49 to 55.
        variant.RuntimeMinutes = base.RuntimeMinutes.value_or(45) - 3 + static_cast<std::int32_t>((seed + number) % 7);
        // One season per year is assumed, so season 3 of a 2016 series is dated 2018.
        variant.Year = base.Year.value_or(2000) + season - 1;
        variant.Episode = Core::TitleEpisode{season, number, name, variant.RuntimeMinutes, total};
        episodes.push_back(CatalogTitle({variant}));
    }
    return episodes;
}

// Being static, it needs no catalogue object and no artwork folder, so the plans can be read
// before the images exist.
std::vector<DemoArtworkPlan> DemoCatalogue::ArtworkPlans() {
    std::vector<DemoArtworkPlan> artworks;
    std::size_t index = 0;
    for (const auto& row : Films()) {
        const auto& colours = kPalette[index++ % kPalette.size()];
        // front() needs at least one genre, so a film row must not have an empty genre text. m02
        // gives the caption "2015 · Drama".
        artworks.push_back({row.Stem, row.Name, std::to_string(row.Year) + " · " + Split(row.Genres).front(),
                         colours.first, colours.second});
    }
    for (const auto& row : Series()) {
        const auto& colours = kPalette[index++ % kPalette.size()];
        artworks.push_back({row.Stem, row.Name, SeasonCaption(row), colours.first, colours.second});
    }
    return artworks;
}

}  // namespace Tavro::Metadata::Fake
