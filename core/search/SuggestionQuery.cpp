/*
 * Prepares typed text for suggestion lookups and decides what to do with speech recognition
 * results. Typed text is normalised first and then compared with the last query, so changes in
 * spacing or ASCII case alone cause no new lookup. Recognised texts pass through the same
 * white-space clean-up, lose their repeats, and are then either taken outright or offered as a
 * list, depending on their scores.
 */
#include "core/search/SuggestionQuery.h"

#include <algorithm>
#include <set>

namespace Tavro::Core {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool IsWordByte(unsigned char c) {
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters and count as word bytes without
    // being decoded.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

// The text trimmed, with runs of white space made one space (and ASCII letters lowered).
std::string Collapse(std::string_view text, bool lower = true) {
    std::string result;
    bool space = false;
    for (const char c : text) {
        if (IsSpace(c)) {
            // The space is only noted here and written before the next visible character, so
            // leading and trailing white space vanish: "  Foo   Bar " becomes "foo bar".
            space = !result.empty();
            continue;
        }
        if (space) result.push_back(' ');
        space = false;
        result.push_back(lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return result;
}

}  // namespace

std::optional<std::string> SuggestionQuery::Normalize(std::string_view typed) {
    std::string query = Collapse(typed);
    if (query.size() > MaximumLength) {
        // If the first byte to be dropped is a UTF-8 continuation byte, the cut moves back to that
        // character's lead byte, so no half character remains. The cut can expose a space at the
        // end, which is removed afterwards.
        std::size_t cut = MaximumLength;
        while (cut > 0 && (static_cast<unsigned char>(query[cut]) & 0xC0) == 0x80) --cut;
        query.resize(cut);
        while (!query.empty() && query.back() == ' ') query.pop_back();
    }
    std::size_t characters = 0;
    for (const char c : query) {
        const auto byte = static_cast<unsigned char>(c);
        // Count characters, not bytes: continuation bytes of UTF-8 do not count.
        if (IsWordByte(byte) && (byte & 0xC0) != 0x80) ++characters;
    }
    if (characters < MinimumLength) return std::nullopt;
    return query;
}

bool SuggestionQuery::ShouldLookUp(const std::optional<std::string>& query,
                                   const std::optional<std::string>& lastQuery) {
    return query.has_value() && (!lastQuery || *lastQuery != *query);
}

RecognitionDecision RecognitionChoice::Decide(const std::optional<std::vector<std::string>>& texts,
                                              const std::optional<std::vector<float>>& scores) {
    struct Scored {
        std::string Text;
        float Score;
        std::size_t Position;
    };
    std::vector<Scored> heard;
    if (texts) {
        // Scores are used only when there is exactly one per text; otherwise they cannot be paired
        // and all count as 0.
        const bool scored = scores && scores->size() == texts->size();
        std::set<std::string> seen;
        for (std::size_t i = 0; i < texts->size(); ++i) {
            // The recognised letter case is kept; repeats are found ignoring it.
            std::string text = Collapse((*texts)[i], false);
            // The first spelling of a repeat wins along with its score: "Dune" followed by "dune"
            // leaves only "Dune".
            if (text.empty() || !seen.insert(Collapse(text)).second) continue;
            const float score = scored ? (*scores)[i] : 0.0f;
            // Negative scores and NaN become 0, which also keeps the comparison in the sort below
            // consistent.
            heard.push_back(Scored{std::move(text), score > 0.0f ? score : 0.0f, i});
        }
    }
    RecognitionDecision decision;
    if (heard.empty()) return decision;

    const bool known = std::any_of(heard.begin(), heard.end(), [](const Scored& s) { return s.Score > 0.0f; });
    if (!known) {
        if (heard.size() == 1) return RecognitionDecision{RecognitionDecision::TakeChosen, heard.front().Text, {}};
        decision.Kind = RecognitionDecision::OfferCandidates;
        for (std::size_t i = 0; i < heard.size() && i < MaximumCandidates; ++i)
            decision.Candidates.push_back(heard[i].Text);
        return decision;
    }

    std::stable_sort(heard.begin(), heard.end(), [](const Scored& a, const Scored& b) { return a.Score > b.Score; });
    const float best = heard.front().Score;
    // A lone text is measured against 0, so it too must reach both the threshold and the margin to
    // be taken.
    const float second = heard.size() > 1 ? heard[1].Score : 0.0f;
    if (best >= TakeThreshold && best - second >= ChoiceMargin) {
        return RecognitionDecision{RecognitionDecision::TakeChosen, heard.front().Text, {}};
    }
    // When even the best score is below the offer threshold, the threshold is ignored and the top
    // candidates are offered anyway, so the list is not empty.
    const bool anyOffered = best >= OfferThreshold;
    decision.Kind = RecognitionDecision::OfferCandidates;
    for (const auto& s : heard) {
        if (decision.Candidates.size() >= MaximumCandidates) break;
        if (!anyOffered || s.Score >= OfferThreshold) decision.Candidates.push_back(s.Text);
    }
    return decision;
}

}  // namespace Tavro::Core
