#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tavro::Core {

// The query behind search suggestions while the viewer types.
class SuggestionQuery {
public:
    static constexpr std::size_t MinimumLength = 2;
    static constexpr std::size_t MaximumLength = 100;

    // The typed text trimmed, with runs of white space made one space and ASCII letters lowered;
    // none when fewer than two letters or digits remain. Longer texts are cut to 100 bytes (at a
    // character boundary).
    static std::optional<std::string> Normalize(std::string_view typed);
    // True when there is a query and it differs from the one looked up last.
    static bool ShouldLookUp(const std::optional<std::string>& query, const std::optional<std::string>& lastQuery);
};

// The outcome of a voice search: Kind 1 takes Chosen as the query, 2 offers Candidates as
// choices, any other value means that recognition failed.
struct RecognitionDecision {
    static constexpr std::int32_t Failed = 0;
    static constexpr std::int32_t TakeChosen = 1;
    static constexpr std::int32_t OfferCandidates = 2;

    std::int32_t Kind = Failed;
    std::optional<std::string> Chosen;
    std::vector<std::string> Candidates;

    bool operator==(const RecognitionDecision&) const = default;
};

class RecognitionChoice {
public:
    // A text is taken at once when its confidence is at least this and it leads the next one by
    // at least ChoiceMargin.
    static constexpr float TakeThreshold = 0.7f;
    static constexpr float ChoiceMargin = 0.15f;
    // Texts below this confidence are not offered (when any text reaches it).
    static constexpr float OfferThreshold = 0.3f;
    static constexpr std::size_t MaximumCandidates = 5;

    // Decides from the recognised texts and their confidence scores (either may be absent; scores
    // of 0 or less, or a score list of another length, count as unknown). Blank and repeated texts
    // are dropped. No text: failed. Unknown scores: one text is taken, several are offered. Known
    // scores: the best is taken when it reaches TakeThreshold with the margin; otherwise the texts
    // reaching OfferThreshold (all texts when none does) are offered, best first.
    static RecognitionDecision Decide(const std::optional<std::vector<std::string>>& texts,
                                      const std::optional<std::vector<float>>& scores);
};

}  // namespace Tavro::Core
