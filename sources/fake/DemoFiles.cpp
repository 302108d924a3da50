/*
 * Builds the demonstration file list from two small tables of films and series. A hash of each
 * title decides which releases it gets, their sizes and the group tag, so the list looks varied
 * yet is the same on every run. Build walks the films, then the series, then the few subtitle
 * files, and Builder numbers the files in that order. The list is made on first use and then
 * shared, so its order and keys hold for the life of the program.
 */
#include "sources/fake/DemoFiles.h"

#include <cstdio>

#include "core/subtitlelogic/SourceSubtitleFinder.h"

namespace Tavro::Sources::Fake {

using Core::SourceSubtitleFinder;

namespace {

// The titles of the demonstration catalogue (metadata/fake) as the file host names them.
struct FilmRow {
    const char* Name;
    int Year;
};
struct SeriesRow {
    const char* Name;
    std::vector<int> Seasons;  // episodes per season
};

// clang-format off
const std::vector<FilmRow> kFilms = {
    {"Copper Meadow", 2012}, {"The Glass Orchard", 2015}, {"Saltwind Ledger", 2018},
    {"Nine Lanterns West", 2009}, {"Paper Comets", 2020}, {"The Velvet Switchboard", 2016},
    {"Ironbark Hollow", 2011}, {"Midnight at Quarry Nine", 2019}, {"A Tide of Small Lamps", 2014},
    {"Brasswork Sparrow", 2017}, {"Static over Vellmar", 2021}, {"The Ember Road", 2008},
    {"Ember Crossing", 2010}, {"Ember Homecoming", 2013}, {"Lemon Tree Protocol", 2019},
    {"Under the Tin Roof", 2006}, {"Frostline Station", 2022}, {"The Cartwright Variations", 2015},
    {"Kestrel and Kettle", 2018}, {"Bellwater Sound", 2010}, {"Grey Fox Junction", 2004},
    {"Marrow Lake", 2017}, {"The Seventh Umbrella", 2012}, {"Cinder Atlas", 2023},
    {"Lowland Hymn", 2009}, {"Orchid Ciphers", 2016}, {"Pebble and the Giant Loom", 2021},
    {"The Quiet Cartwheel", 2014}, {"Northbound Sparrows", 2011}, {"Velvet Thunder Hotel", 2019},
    {"Obsidian Choir", 2020}, {"Rust Belt Lullaby", 2013}, {"The Moth Keeper of Ardley", 2007},
    {"Tangerine Meridian", 2018}, {"Granite Promise", 2015}, {"Short Fuse at Gullhaven", 2012},
    {"Wintergreen Parade", 2022}, {"Silt and Starlight", 2016}, {"The Hollow Metronome", 2010},
    {"Foxglove Vespers", 2021}, {"Paper Comets: Second Fold", 2024}, {"Ninefold Harbour", 2019},
};
const std::vector<SeriesRow> kSeries = {
    {"Lantern Street", {6, 6, 6}}, {"The Brass Inspectors", {8, 8}}, {"Orbit of Small Things", {10}},
    {"Hollowmere", {6, 6, 6, 6}}, {"Tidewater Clinic", {6, 6}}, {"Nightjar Files", {5, 5, 5}},
    {"Pocket Kingdoms", {10, 10}}, {"The Salt Road Diaries", {6}},
};
// Build picks from these with "% 6", so a change in their number needs the same change there.
const char* const kGroups[] = {"KOSTKA", "VYDRA", "NOCTILUX", "PAPRSEK", "MODRIN", "SKLIPEK"};
// clang-format on

constexpr std::int64_t MiB = 1024 * 1024;
// Listed size of each subtitle file, a nominal 2 KiB.
constexpr std::int64_t DemoSubtitleBytes = 2 * 1024;

// 32-bit FNV-1a. Its unsigned arithmetic wraps by definition, so the same title gives the same
// value on every platform, which std::hash does not promise. Another hash would reshuffle
// releases, sizes and keys.
std::uint32_t Hash(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// "The Ember Road" -> "The.Ember.Road"; punctuation is dropped.
std::string Dotted(const std::string& name) {
    std::string dotted;
    for (char c : name) {
        if (c == ' ') {
            dotted.push_back('.');
        } else if (c != ':' && c != '\'' && c != ',') {
            dotted.push_back(c);
        }
    }
    return dotted;
}

// Drops the colon but keeps the spaces: "Paper Comets: Second Fold" becomes "Paper Comets Second
// Fold".
std::string Plain(const std::string& name) {
    std::string plain;
    for (char c : name) {
        if (c != ':') plain.push_back(c);
    }
    return plain;
}

// A size from lowMiB up to, but not including, highMiB, which must be the larger or the remainder
// has no valid divisor. The second term adds up to 1,000,002 bytes, less than one MiB, so sizes
// are not round and still stay below the limit. With 700 and 1400, a hash of 1500 gives 800 MiB
// and 1500 bytes.
std::int64_t SizeBetween(std::uint32_t hash, std::int64_t lowMiB, std::int64_t highMiB) {
    return (lowMiB + static_cast<std::int64_t>(hash % static_cast<std::uint32_t>(highMiB - lowMiB))) * MiB +
           static_cast<std::int64_t>(hash % 1000003);
}

// Pads to two digits: season 1, episode 3 gives "S01E03".
std::string EpisodeCode(int season, int episode) {
    char code[16];
    std::snprintf(code, sizeof code, "S%02dE%02d", season, episode);
    return code;
}

class Builder {
public:
    // The key is the position in the list, starting at "df0001", so a file inserted in the middle
    // shifts the keys of all after it.
    void Add(std::string name, std::int64_t size, const char* clip, bool isProtected = false) {
        char key[16];
        std::snprintf(key, sizeof key, "df%04d", static_cast<int>(m_files.size() + 1));
        m_files.push_back(DemoFile{key, std::move(name), size, clip, isProtected});
    }
    // Moves the list out, so it is the last call on a builder.
    std::vector<DemoFile> Take() { return std::move(m_files); }

private:
    std::vector<DemoFile> m_files;
};

std::vector<DemoFile> Build() {
    Builder files;
    // Subtitle files the source keeps beside a few films; added after every video so that the
    // videos keep their keys.
    std::vector<std::string> subtitled;
    int index = 0;
    for (const auto& film : kFilms) {
        const std::string dotted = Dotted(film.Name) + "." + std::to_string(film.Year);
        const std::string plain = Plain(film.Name) + " (" + std::to_string(film.Year) + ")";
        // One hash serves the whole film. The remainders below choose its releases, and the shifts
        // take other bits for the sizes, so these do not simply follow the Blu-ray size.
        const std::uint32_t h = Hash(film.Name);
        const char* group = kGroups[h % 6];

        const std::int64_t bluRay = SizeBetween(h, 8200, 13100);
        files.Add(dotted + ".1080p.BluRay.x264.DTS-HD.MA.5.1-" + group + ".mkv", bluRay, DemoClipMkv);
        if (h % 5 < 2) {
            // The same release uploaded again under a slightly different name and size.
            files.Add(Plain(film.Name) + " " + std::to_string(film.Year) + " 1080p BluRay x264 DTS-HD MA 5.1-" +
                          group + ".mkv",
                      bluRay + bluRay / 500, DemoClipMkv);
        }
        if (h % 2 == 0) {
            files.Add(dotted + ".720p.WEB-DL.AAC2.0.H.264.CZ.mkv", SizeBetween(h >> 3, 1200, 2600), DemoClipMkv);
        }
        if (h % 3 == 0) {
            files.Add(plain + " 2160p UHD HDR10 HEVC Atmos EN CZ titulky.mkv", SizeBetween(h >> 5, 18000, 31000),
                      DemoClipMkv);
        }
        files.Add(plain + " CZ dabing 1080p.mp4", SizeBetween(h >> 7, 2000, 4500), DemoClipMp4);
        // Such a hash is odd, so a film with this release never has the 720p one above.
        if (h % 4 == 1) {
            // The longer clip, so that these films can be left part-way and resumed.
            const std::string name = dotted + ".DVDRip.XviD.AC3-CZ.avi";
            files.Add(name, SizeBetween(h >> 9, 700, 1400), DemoClipLong);
            // Stops at three films. The name starts from SourceSubtitleFinder's own BaseNameOf, so
            // it stays tied to the video beside it.
            if (subtitled.size() < 3) subtitled.push_back(SourceSubtitleFinder::BaseNameOf(name) + ".cs.srt");
        }
        // Chosen by position and not by hash: the third film and every sixth after it, so
        // protected files are certain to exist.
        if (index % 6 == 2) {
            files.Add(dotted + ".1080p.WEB-DL.DDP5.1.H.264-" + std::string(group) + ".mkv",
                      SizeBetween(h >> 11, 3500, 6200), DemoClipMkv, true);
        }
        ++index;
    }
    for (const auto& series : kSeries) {
        const std::uint32_t h = Hash(series.Name);
        const char* group = kGroups[h % 6];
        for (std::size_t season = 1; season <= series.Seasons.size(); ++season) {
            for (int episode = 1; episode <= series.Seasons[season - 1]; ++episode) {
                const std::string code = EpisodeCode(static_cast<int>(season), episode);
                // Hashed with the episode code so that episodes differ in size, while the group
                // comes from the series hash and stays the same throughout.
                const std::uint32_t e = Hash(series.Name + code);
                files.Add(Dotted(series.Name) + "." + code + ".1080p.WEB-DL.DDP5.1.H.264-" + group + ".mkv",
                          SizeBetween(e, 1100, 3200), DemoClipMkv);
                files.Add(Plain(series.Name) + " " + code + " 720p CZ titulky.mp4", SizeBetween(e >> 4, 400, 900),
                          DemoClipMp4);
            }
        }
    }
    for (const auto& name : subtitled) files.Add(name, DemoSubtitleBytes, DemoSubtitleFile);
    return files.Take();
}

}  // namespace

// Built once, on the first call, even if several threads arrive together. The list is never
// changed afterwards, so callers may keep pointers to its elements, as DemoStreamSource does.
const std::vector<DemoFile>& DemoFiles() {
    static const std::vector<DemoFile> files = Build();
    return files;
}

const std::vector<std::string>& DemoTitleNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        // Titles keep their punctuation here, unlike in the file names; films come before series.
        for (const auto& film : kFilms) all.emplace_back(film.Name);
        for (const auto& series : kSeries) all.emplace_back(series.Name);
        return all;
    }();
    return names;
}

}  // namespace Tavro::Sources::Fake
