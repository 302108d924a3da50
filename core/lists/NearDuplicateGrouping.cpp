/*
 * Supplies the two steps of near-duplicate detection that need no template: turning a name into a
 * comparison key and deciding whether two measures are close. The templates in the header look up
 * earlier elements by key and compare measures only among those.
 */
#include "core/lists/NearDuplicateGrouping.h"

#include <algorithm>
#include <array>

#include "core/search/TextFolding.h"

namespace Tavro::Core {

namespace {

// File extensions dropped from keys: containers, subtitle files and archives.
constexpr std::array<std::string_view, 33> KnownExtensions{
    "3gp", "7z",  "aac", "ass", "avi", "divx", "flac", "flv",  "iso", "m2ts", "m4a",
    "m4v", "mkv", "mov", "mp3", "mp4", "mpeg", "mpg",  "ogm",  "ogv", "rar",  "srt",
    "ssa", "sub", "ts",  "vob", "vtt", "webm", "wmv",  "xvid", "zip", "mts",  "rmvb"};

bool IsKnownExtension(std::string_view extension) {
    if (extension.empty() || extension.size() > 4) return false;
    std::string lowered(extension);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return std::find(KnownExtensions.begin(), KnownExtensions.end(), lowered) != KnownExtensions.end();
}

}  // namespace

std::string NearDuplicateGrouping::NormalizeKey(std::string_view text) {
    const auto dot = text.find_last_of('.');
    // Only the last ending goes, and only if it is in the table: "a.srt.zip" becomes "a.srt",
    // while "Film.2010" stays whole.
    if (dot != std::string_view::npos && IsKnownExtension(text.substr(dot + 1))) text = text.substr(0, dot);
    return TextFolding::FoldedWords(text);
}

bool NearDuplicateGrouping::IsNear(std::int64_t measure, std::int64_t earlierMeasure, double tolerance) {
    // With both values at 0 or above, the subtraction below cannot overflow.
    const std::int64_t a = measure < 0 ? 0 : measure;
    const std::int64_t b = earlierMeasure < 0 ? 0 : earlierMeasure;
    if (a == b) return true;
    // Scaling by the larger value makes the result independent of argument order. With tolerance
    // 0.25, 750 and 1000 are near (250 <= 250), but 749 and 1000 are not (251 > 250).
    const std::int64_t larger = a > b ? a : b;
    const std::int64_t difference = a > b ? a - b : b - a;
    return static_cast<double>(difference) <= tolerance * static_cast<double>(larger);
}

}  // namespace Tavro::Core
