/*
 * Chooses one video from a title's list in a single pass. Each video that counts has its JSON data
 * reduced to Facts, which become a rank of three numbers where smaller is better; the publication
 * text decides between equal ranks. Data that cannot be read leaves the defaults, so such a video
 * stays in the race at the back.
 */
#include "trailers/youtube/YouTubeTrailerSelection.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include <nlohmann/json.hpp>

#include "trailers/youtube/YouTubeWatchAddress.h"

namespace Tavro::Trailers::YouTube {
namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The language part of a code or culture name: "cs-CZ" and "cs_CZ" -> "cs".
std::string LanguagePart(const std::string& code) {
    // Without a separator find_first_of gives npos and substr keeps the whole text.
    const auto end = code.find_first_of("-_");
    return Lower(code.substr(0, end));
}

// The defaults are the worst values, so a missing or mistyped member never lifts a video.
struct Facts {
    bool Official = false;
    int Kind = 2;  // 0 trailer, 1 teaser, 2 anything else
    std::string Language;
    std::string Published;
};

Facts ReadFacts(const Core::TrailerVideo& video) {
    Facts facts;
    if (!video.Data) return facts;
    // With exceptions switched off, broken JSON comes back as a discarded value instead of a
    // throw.
    const nlohmann::json data = nlohmann::json::parse(*video.Data, nullptr, false);
    if (data.is_discarded() || !data.is_object()) return facts;
    if (const auto it = data.find("official"); it != data.end() && it->is_boolean()) facts.Official = it->get<bool>();
    if (const auto it = data.find("type"); it != data.end() && it->is_string()) {
        const std::string type = Lower(it->get<std::string>());
        facts.Kind = type == "trailer" ? 0 : type == "teaser" ? 1 : 2;
    }
    if (const auto it = data.find("language"); it != data.end() && it->is_string()) {
        facts.Language = LanguagePart(it->get<std::string>());
    }
    if (const auto it = data.find("published_at"); it != data.end() && it->is_string()) {
        facts.Published = it->get<std::string>();
    }
    return facts;
}

bool IsYouTube(const std::string& site) { return Lower(site) == "youtube"; }

}  // namespace

std::optional<Core::TrailerVideo> YouTubeTrailerSelection::Pick(const std::vector<Core::TrailerVideo>& videos,
                                                                const std::string& viewerLanguage) {
    const std::string wanted = LanguagePart(viewerLanguage);
    // Points into the caller's list, which outlives the loop; the result is a copy.
    const Core::TrailerVideo* best = nullptr;
    // Starts as (0, 0, 0), which no rank can beat, so the first candidate enters through the null
    // check on best.
    std::tuple<int, int, int> bestRank;
    std::string bestPublished;
    for (const auto& video : videos) {
        if (!IsYouTube(video.SiteName) || !YouTubeWatchAddress::IsVideoKey(video.Key)) continue;
        const Facts facts = ReadFacts(video);
        // The empty check keeps videos without a language from matching a viewer without one.
        const int language = !wanted.empty() && facts.Language == wanted ? 0 : facts.Language == "en" ? 1 : 2;
        // Compared from left to right: an official German teaser gives (0, 1, 2) and beats an
        // unofficial trailer in the viewer's language, (1, 0, 0).
        const std::tuple<int, int, int> rank{facts.Official ? 0 : 1, facts.Kind, language};
        // ISO 8601 UTC texts compare in time order; the first of equals stays.
        if (best == nullptr || rank < bestRank || (rank == bestRank && facts.Published > bestPublished)) {
            best = &video;
            bestRank = rank;
            bestPublished = facts.Published;
        }
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

}  // namespace Tavro::Trailers::YouTube
