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

// Relevance orderings of search results, in place. Each element's text (through the selector) and
// score are computed once; sorts are stable on the input position.
class RelevanceOrdering {
public:
    // Sorts by TitleMatching::Score (query parsed once, `secondText` passed on, `preferQuality` as
    // the scoring option) plus TitleMatching::RankBonus of the bonus selector's value, highest
    // first, ties in input order. Nothing happens for a blank query, fewer than two elements, or
    // when every element scores the same. The list and the text selector are required.
    template <class T, class Allocator, class TextSelector, class BonusSelector = std::nullptr_t>
    static void SortByRelevance(std::string_view query, std::string_view secondText, std::vector<T, Allocator>& list,
                                TextSelector textSelector, bool preferQuality = false,
                                BonusSelector bonusSelector = nullptr);
    template <class T, class Allocator, class TextSelector, class BonusSelector = std::nullptr_t>
    static void SortByRelevance(std::string_view query, std::string_view secondText, std::vector<T, Allocator>* list,
                                TextSelector textSelector, bool preferQuality = false,
                                BonusSelector bonusSelector = nullptr) {
        if (list == nullptr) throw ArgumentNullException("list");
        SortByRelevance(query, secondText, *list, std::move(textSelector), preferQuality, std::move(bonusSelector));
    }

    // Moves the elements of the kind (FileNameFacts::MatchesKind) behind the others, both parts in
    // input order. Nothing happens for kind 0, fewer than two elements, or when none is of the kind.
    template <class T, class Allocator, class TextSelector>
    static void MoveKindToEnd(std::vector<T, Allocator>& list, TextSelector textSelector, std::int32_t kind);
    template <class T, class Allocator, class TextSelector>
    static void MoveKindToEnd(std::vector<T, Allocator>* list, TextSelector textSelector, std::int32_t kind) {
        if (list == nullptr) throw ArgumentNullException("list");
        MoveKindToEnd(*list, std::move(textSelector), kind);
    }
};

template <class T, class Allocator, class TextSelector, class BonusSelector>
void RelevanceOrdering::SortByRelevance(std::string_view query, std::string_view secondText,
                                        std::vector<T, Allocator>& list, TextSelector textSelector, bool preferQuality,
                                        BonusSelector bonusSelector) {
    if (Callables::IsMissing(textSelector)) throw ArgumentNullException("textSelector");
    if (OrderingText::IsBlank(query) || list.size() < 2) return;

    const ParsedTitle parsedQuery = FileNameFacts::ParseTitle(query);
    struct Entry {
        std::int32_t Score;
        std::int32_t Position;
    };
    std::vector<Entry> entries;
    entries.reserve(list.size());
    bool differs = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto text = OrderingText::From(std::invoke(textSelector, list[i]));
        std::int32_t score =
            TitleMatching::Score(parsedQuery, query, secondText, text.value_or(std::string()), preferQuality);
        if constexpr (!std::is_same_v<BonusSelector, std::nullptr_t>) {
            if (!Callables::IsMissing(bonusSelector)) {
                score += TitleMatching::RankBonus(static_cast<std::int32_t>(std::invoke(bonusSelector, list[i])));
            }
        }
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

template <class T, class Allocator, class TextSelector>
void RelevanceOrdering::MoveKindToEnd(std::vector<T, Allocator>& list, TextSelector textSelector, std::int32_t kind) {
    if (Callables::IsMissing(textSelector)) throw ArgumentNullException("textSelector");
    if (kind == 0 || list.size() < 2) return;

    std::vector<bool> ofKind(list.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto text = OrderingText::From(std::invoke(textSelector, list[i]));
        ofKind[i] = text && FileNameFacts::MatchesKind(kind, *text);
        any = any || ofKind[i];
    }
    if (!any) return;
    std::vector<T, Allocator> reordered;
    reordered.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!ofKind[i]) reordered.push_back(std::move(list[i]));
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (ofKind[i]) reordered.push_back(std::move(list[i]));
    }
    list = std::move(reordered);
}

}  // namespace Tavro::Core
