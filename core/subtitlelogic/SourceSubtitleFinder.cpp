/*
 * Finds the subtitle files that belong to a video by turning the stream's name into a search on
 * the source and filtering what comes back. The name loses its extension, its separators become
 * spaces for the query, and each result is then tested against the base name with its punctuation
 * intact. The search only proposes items; the name test decides which are returned. No state is
 * kept between calls.
 */
#include "core/subtitlelogic/SourceSubtitleFinder.h"

#include <array>
#include <string_view>

#include "core/Errors.h"

namespace Tavro::Core {

namespace {

// Only ASCII letters are folded, so accented or other non-ASCII letters must match byte for byte.
std::string Lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// Expects text that is already lower-cased; "EN" would be refused here.
bool IsLanguagePart(std::string_view part) {
    if (part.size() < 2 || part.size() > 3) return false;
    for (char c : part) {
        if (!(c >= 'a' && c <= 'z')) return false;
    }
    return true;
}

// The base name as the source's search sees words: separators become spaces.
std::string QueryOf(const std::string& baseName) {
    std::string query;
    for (char c : baseName) {
        const bool separator = c == '.' || c == '_' || c == '-' || c == ' ' || c == '[' || c == ']' || c == '(' ||
                               c == ')';
        if (separator) {
            // Runs of separators give one space and leading ones give none: "[Grp]_Film.2020"
            // becomes "Grp Film 2020".
            if (!query.empty() && query.back() != ' ') query.push_back(' ');
        } else {
            query.push_back(c);
        }
    }
    while (!query.empty() && query.back() == ' ') query.pop_back();
    return query;
}

}  // namespace

// A dot in first place does not start an extension, so ".srt" comes back whole instead of empty.
std::string SourceSubtitleFinder::BaseNameOf(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

bool SourceSubtitleFinder::IsSubtitleFor(const std::string& fileName, const std::string& videoBaseName) {
    static constexpr std::array<std::string_view, 5> extensions{".srt", ".ass", ".ssa", ".sub", ".vtt"};
    // Without this check, an empty base would match a name such as ".en.srt".
    if (videoBaseName.empty()) return false;
    const std::string lowerName = Lower(fileName);
    for (const auto extension : extensions) {
        if (lowerName.size() <= extension.size() ||
            lowerName.compare(lowerName.size() - extension.size(), extension.size(), extension) != 0) {
            continue;
        }
        std::string stem = lowerName.substr(0, lowerName.size() - extension.size());
        const std::string base = Lower(videoBaseName);
        if (stem == base) return true;
        // "<base>.<language>" with a two- or three-letter language code.
        const auto dot = stem.rfind('.');
        // For the base "Film", "Film.en.srt" leaves "film" and "en" and matches, while
        // "Film.2020.srt" fails because "2020" is not a language part.
        return dot != std::string::npos && stem.substr(0, dot) == base && IsLanguagePart(stem.substr(dot + 1));
    }
    return false;
}

Task<std::vector<std::shared_ptr<const IStreamItem>>> SourceSubtitleFinder::FindAsync(
    std::shared_ptr<IStreamSource> source, std::string streamName, CancellationToken cancellationToken) {
    if (!source) throw ArgumentNullException("source");
    std::vector<std::shared_ptr<const IStreamItem>> found;
    const std::string baseName = BaseNameOf(streamName);
    const std::string query = QueryOf(baseName);
    // A name made only of separators, such as "---", leaves nothing to search for.
    if (query.empty()) co_return found;
    const auto result = co_await source->SearchAsync(query, 0, SearchLimit, std::nullopt, cancellationToken);
    for (const auto& item : result.Items) {
        if (item && IsSubtitleFor(item->Name(), baseName)) found.push_back(item);
    }
    co_return found;
}

}  // namespace Tavro::Core
