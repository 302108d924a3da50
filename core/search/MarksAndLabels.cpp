/*
 * Turns known facts into small choices for the screens: the mark for a logged search, the display
 * mode for a frame rate, the label of a file's real media details, and the search language from
 * stored track choices. The four parts are independent and keep no state between calls. The label
 * and the search language both pass language values through FileNameFacts::NormalizeLanguage, so
 * different codes for one language compare equal.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "core/search/CardMarks.h"
#include "core/search/DisplayModeSelector.h"
#include "core/search/FileNameFacts.h"
#include "core/search/MediaLabel.h"
#include "core/search/TrackChoices.h"

namespace Tavro::Core {

namespace {

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string Trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The resolution class of a frame width (the class widths of 16:9 pictures).
std::optional<std::string> WidthClass(std::int32_t width) {
    struct Step {
        std::int32_t Width;
        const char* Label;
    };
    static constexpr Step steps[] = {{7680, "4320p"}, {3840, "2160p"}, {1920, "1080p"}, {1280, "720p"},
                                     {854, "480p"},   {640, "360p"},   {426, "240p"}};
    // Widths run downwards and the first one reached wins. A wide film of 1920x800 is still
    // "1080p", since the height is not looked at; 1440 gives "720p", and less than 426 gives none.
    for (const auto& step : steps) {
        if (width >= step.Width) return std::string(step.Label);
    }
    return std::nullopt;
}

// Video codec identifiers (four-character codes and short names, upper-cased) and their labels.
std::optional<std::string> VideoCodecOf(const std::string& identifier) {
    // Four-character codes may be padded with spaces and vary in case, so "avc " becomes "AVC"
    // before the lookup. Table ids must therefore be in upper case.
    const std::string id = Upper(Trimmed(identifier));
    struct Entry {
        const char* Id;
        const char* Label;
    };
    static constexpr Entry table[] = {
        {"HEVC", "HEVC"}, {"H265", "HEVC"}, {"HVC1", "HEVC"}, {"H264", "H264"}, {"AVC1", "H264"},
        {"X264", "H264"}, {"AVC", "H264"},  {"AV1", "AV1"},   {"AV01", "AV1"},  {"MP4V", "XVID"},
        {"MPGV", "MPEG"}, {"MP2V", "MPEG"}, {"MP1V", "MPEG"},
    };
    for (const auto& entry : table) {
        if (id == entry.Id) return std::string(entry.Label);
    }
    return std::nullopt;
}

std::optional<std::string> AudioCodecLabel(const std::string& identifier) {
    const std::string id = Upper(Trimmed(identifier));
    struct Entry {
        const char* Id;
        const char* Label;
    };
    static constexpr Entry table[] = {
        {"A52", "AC3"},    {"AC3", "AC3"},     {"AC-3", "AC3"},      {"EAC3", "DD+"},    {"EC3", "DD+"},
        {"E-AC-3", "DD+"}, {"DTS", "DTS"},     {"MLP", "TrueHD"},    {"TRHD", "TrueHD"}, {"TRUEHD", "TrueHD"},
        {"MP4A", "AAC"},   {"AAC", "AAC"},     {"MPGA", "MP3"},      {"MP3", "MP3"},     {"FLAC", "FLAC"},
        {"OPUS", "Opus"},  {"VORB", "Vorbis"}, {"VORBIS", "Vorbis"}, {"LPCM", "PCM"},    {"ARAW", "PCM"},
    };
    for (const auto& entry : table) {
        if (id == entry.Id) return std::string(entry.Label);
    }
    return std::nullopt;
}

}  // namespace

// ---- CardMarks ----

CardMark CardMarks::Evaluate(const std::optional<SearchLogEntry>& entry, std::chrono::system_clock::time_point now,
                             std::optional<std::chrono::milliseconds> recentWindow,
                             std::optional<std::chrono::milliseconds> maximumAge) {
    if (!entry || entry->Count > 0) return None;
    const auto window = recentWindow.value_or(std::chrono::milliseconds(DefaultRecentWindow));
    const auto maximum = maximumAge.value_or(std::chrono::milliseconds(DefaultMaximumAge));
    // Rounded up, so an entry even a fraction of a millisecond past a limit is already outside it,
    // while one exactly at the limit is still inside. A search time later than now gives an age of
    // zero or less.
    const auto age = std::chrono::ceil<std::chrono::milliseconds>(now - entry->SearchedAt);
    if (age <= window) return NothingFound;
    if (age <= maximum) return NothingFoundEarlier;
    return None;
}

// ---- DisplayModeSelector ----

std::optional<DisplayModeInfo> DisplayModeSelector::FindBest(double frameRate, const DisplayModeInfo& current,
                                                             const std::vector<DisplayModeInfo>& supportedModes) {
    // Written as a negated comparison so that NaN is refused too; the refresh rate test below does
    // the same.
    if (!(frameRate > 0) || !std::isfinite(frameRate)) return std::nullopt;
    const DisplayModeInfo* best = nullptr;
    long bestMultiple = 0;
    double bestError = 0;
    for (const auto& mode : supportedModes) {
        if (mode.Width != current.Width || mode.Height != current.Height || !(mode.RefreshRate > 0)) continue;
        const double ratio = mode.RefreshRate / frameRate;
        const long multiple = std::lround(ratio);
        // A refresh rate below half the frame rate rounds to 0, which would also be the divisor in
        // the next step.
        if (multiple < 1) continue;
        // The error is relative to the multiple, so Tolerance means the same at higher rates: for
        // 23.976 fps, 24 Hz and 120 Hz (ratio 5.005) both give about 0.001. 59.94 Hz has a ratio
        // near 2.5 and is far outside.
        const double error = std::abs(ratio - static_cast<double>(multiple)) / static_cast<double>(multiple);
        if (error > Tolerance) continue;
        // A smaller multiple beats a closer match. Errors within 1e-9 count as equal, so rounding
        // noise does not decide; such a tie goes to the current mode, otherwise to the mode listed
        // first.
        const bool better =
            best == nullptr || multiple < bestMultiple || (multiple == bestMultiple && error < bestError - 1e-9) ||
            (multiple == bestMultiple && std::abs(error - bestError) <= 1e-9 && mode.ModeId == current.ModeId);
        if (better) {
            best = &mode;
            bestMultiple = multiple;
            bestError = error;
        }
    }
    if (best == nullptr || best->ModeId == current.ModeId) return std::nullopt;
    return *best;
}

// ---- MediaLabel ----

std::optional<std::string> MediaLabel::ResolutionOfWidth(std::int32_t width) { return WidthClass(width); }

std::optional<std::string> MediaLabel::VideoCodecLabel(const std::string& identifier) { return VideoCodecOf(identifier); }

std::optional<std::string> MediaLabel::FromDetails(const std::optional<MediaDetails>& details) {
    if (!details) return std::nullopt;
    std::string label;
    auto add = [&](const std::optional<std::string>& part) {
        if (!part || part->empty()) return;
        if (!label.empty()) label += ' ';
        label += *part;
    };
    if (details->Video) {
        add(WidthClass(details->Video->Width));
        if (details->Video->Codec) add(VideoCodecOf(*details->Video->Codec));
    }
    // The first track that names a codec decides, even when that codec has no label.
    for (const auto& track : details->AudioTracks) {
        if (track.Codec) {
            add(AudioCodecLabel(*track.Codec));
            break;
        }
    }
    std::vector<std::string> languages;
    for (const auto& track : details->AudioTracks) {
        const std::string code = FileNameFacts::NormalizeLanguage(track.Language);
        // Codes are compared after normalizing, so tracks marked "cze" and "cs" count once, in
        // track order. A 1920 wide HEVC video with EAC3 sound in "cze" and "eng" gives "1080p HEVC
        // DD+ CS/EN".
        if (code.empty() || std::find(languages.begin(), languages.end(), code) != languages.end()) continue;
        languages.push_back(code);
    }
    if (!languages.empty()) {
        std::string joined;
        // At most three languages are shown; further ones are dropped.
        for (std::size_t i = 0; i < languages.size() && i < 3; ++i) {
            if (!joined.empty()) joined += '/';
            joined += Upper(languages[i]);
        }
        add(joined);
    }
    if (label.empty()) return std::nullopt;
    return label;
}

// ---- TrackChoices ----

std::optional<std::string> TrackChoices::ToSearchPreferences(const std::vector<TrackChoice>& choices) {
    for (const auto& choice : choices) {
        // IsUsable is tested before the key is read. A choice of "off" is skipped and does not end
        // the search, so a later choice can still supply the language.
        if (!choice.IsUsable() || *choice.Key == TrackChoice::OffKey) continue;
        const std::string code = FileNameFacts::NormalizeLanguage(choice.Key);
        if (!code.empty()) return code;
    }
    return std::nullopt;
}

}  // namespace Tavro::Core
