#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/lists/Callables.h"
#include "core/lists/OrderingText.h"
#include "core/search/FileNameFacts.h"
#include "core/search/TitleMatching.h"

namespace Tavro::Core {

// Orderings of search results by whether they match the query, in place and stable.
class QueryMatchOrdering {
public:
    // Moves the elements whose text matches the query (TitleMatching::IsMatch) in front of the
    // others, both parts in input order. Nothing happens for a blank query, fewer than two
    // elements, or when all or none match. The list and the selector are required.
    template <class T, class Allocator, class TextSelector>
    static void MoveMatchesToFront(std::vector<T, Allocator>& list, std::string_view query, TextSelector textSelector);
    template <class T, class Allocator, class TextSelector>
    static void MoveMatchesToFront(std::vector<T, Allocator>* list, std::string_view query, TextSelector textSelector) {
        if (list == nullptr) throw ArgumentNullException("list");
        MoveMatchesToFront(*list, query, std::move(textSelector));
    }

    // Sorts by a score of 0 to 3, highest first, ties in input order: 2 when the text matches the
    // query, plus 1 when a preferred language code is given (not empty) and
    // FileNameFacts::LanguageOf(text) equals it (ordinal). Nothing happens for a blank query, fewer
    // than two elements, or equal scores.
    template <class T, class Allocator, class TextSelector>
    static void SortByMatchAndLanguage(std::vector<T, Allocator>& list, std::string_view query,
                                       TextSelector textSelector,
                                       const std::optional<std::string>& preferredLanguage = std::nullopt);
    template <class T, class Allocator, class TextSelector>
    static void SortByMatchAndLanguage(std::vector<T, Allocator>* list, std::string_view query,
                                       TextSelector textSelector,
                                       const std::optional<std::string>& preferredLanguage = std::nullopt) {
        if (list == nullptr) throw ArgumentNullException("list");
        SortByMatchAndLanguage(*list, query, std::move(textSelector), preferredLanguage);
    }
};

template <class T, class Allocator, class TextSelector>
void QueryMatchOrdering::MoveMatchesToFront(std::vector<T, Allocator>& list, std::string_view query,
                                            TextSelector textSelector) {
    if (Callables::IsMissing(textSelector)) throw ArgumentNullException("textSelector");
    if (OrderingText::IsBlank(query) || list.size() < 2) return;

    std::vector<bool> matches(list.size(), false);
    std::size_t matching = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto text = OrderingText::From(std::invoke(textSelector, list[i]));
        matches[i] = text && TitleMatching::IsMatch(query, *text);
        if (matches[i]) ++matching;
    }
    if (matching == 0 || matching == list.size()) return;
    std::vector<T, Allocator> reordered;
    reordered.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (matches[i]) reordered.push_back(std::move(list[i]));
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!matches[i]) reordered.push_back(std::move(list[i]));
    }
    list = std::move(reordered);
}

template <class T, class Allocator, class TextSelector>
void QueryMatchOrdering::SortByMatchAndLanguage(std::vector<T, Allocator>& list, std::string_view query,
                                                TextSelector textSelector,
                                                const std::optional<std::string>& preferredLanguage) {
    if (Callables::IsMissing(textSelector)) throw ArgumentNullException("textSelector");
    if (OrderingText::IsBlank(query) || list.size() < 2) return;

    const bool withLanguage = preferredLanguage && !preferredLanguage->empty();
    struct Entry {
        std::int32_t Score;
        std::int32_t Position;
    };
    std::vector<Entry> entries;
    entries.reserve(list.size());
    bool differs = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto text = OrderingText::From(std::invoke(textSelector, list[i]));
        std::int32_t score = 0;
        if (text && TitleMatching::IsMatch(query, *text)) score += 2;
        if (withLanguage && text && FileNameFacts::LanguageOf(*text) == *preferredLanguage) score += 1;
        if (!entries.empty() && score != entries.front().Score) differs = true;
        entries.push_back(Entry{score, static_cast<std::int32_t>(i)});
    }
    if (!differs) return;

    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.Score != b.Score ? a.Score > b.Score : a.Position < b.Position;
    });
    std::vector<T, Allocator> sorted;
    sorted.reserve(list.size());
    for (const auto& entry : entries) sorted.push_back(std::move(list[static_cast<std::size_t>(entry.Position)]));
    list = std::move(sorted);
}

}  // namespace Tavro::Core
