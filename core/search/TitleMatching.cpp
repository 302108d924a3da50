/*
 * Judges how well a file name fits a typed query, working on folded words rather than raw text.
 * The yes/no test and the score share one set of word forms built from the file name, so a word
 * that passes the test is also counted by the score. The score then parses the file name and
 * compares title, year, season and episode with the already parsed query. Nothing is kept between
 * calls.
 */
#include "core/search/TitleMatching.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/search/FileNameFacts.h"
#include "core/search/TextFolding.h"

namespace Tavro::Core {

namespace {

// The words of the text and each pair of adjacent words written together.
std::unordered_set<std::string> WordForms(std::string_view text) {
    // For "Spider-Man 2" split as spider, man, 2 the set also gets "spiderman" and "man2".
    const auto words = TextFolding::Words(text);
    std::unordered_set<std::string> forms(words.begin(), words.end());
    for (std::size_t i = 0; i + 1 < words.size(); ++i) forms.insert(words[i] + words[i + 1]);
    return forms;
}

// The label list runs from best to worst: with 8 labels the first gives 8 and the last 1. A
// missing or unlisted label gives 0, so it ranks below every known one.
std::int32_t ResolutionRank(const std::optional<std::string>& label) {
    if (!label) return 0;
    const auto& labels = FileNameFacts::ResolutionLabels;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (labels[i] == *label) return static_cast<std::int32_t>(labels.size() - i);
    }
    return 0;
}

std::int32_t CodecRank(const std::optional<std::string>& label) {
    if (!label) return 0;
    // Parallel to CodecLabels by index: a label added or moved there needs the same change here,
    // or files get another codec's rank.
    static constexpr std::int32_t ranks[] = {4, 3, 5, 2, 1};  // HEVC, H264, AV1, XVID, MPEG
    const auto& labels = FileNameFacts::CodecLabels;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (labels[i] == *label) return ranks[i];
    }
    return 0;
}

// A value missing on either side is no evidence, so it neither earns nor costs points.
std::int32_t Agreement(const std::optional<std::int32_t>& wanted, const std::optional<std::int32_t>& found,
                       std::int32_t penalty) {
    if (!wanted || !found) return 0;
    return *wanted == *found ? 20 : -penalty;
}

}  // namespace

bool TitleMatching::IsMatch(std::string_view query, std::string_view text) {
    const auto wanted = TextFolding::Words(query);
    // all_of is true for an empty range, so without this check a blank query would match every
    // file.
    if (wanted.empty()) return false;
    const auto forms = WordForms(text);
    return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& word) { return forms.contains(word); });
}

std::int32_t TitleMatching::Score(const ParsedTitle& parsedQuery, std::string_view query, std::string_view secondText,
                                  std::string_view text, bool preferQuality) {
    const auto wanted = TextFolding::Words(query);
    if (wanted.empty()) return 0;
    const auto forms = WordForms(text);
    const auto found = static_cast<std::int32_t>(
        std::count_if(wanted.begin(), wanted.end(), [&](const std::string& word) { return forms.contains(word); }));
    // Repeated query words count each time, in both found and wanted.size(). Two words, both
    // found, give 2 * 10 + 50 = 70; an equal title makes it 110 and an agreeing year 130.
    std::int32_t score = found * 10;
    if (found == static_cast<std::int32_t>(wanted.size())) score += 50;

    const ParsedTitle parsed = FileNameFacts::ParseTitle(text);
    const std::string title = TextFolding::FoldedWords(parsed.Title);
    const std::string queryTitle = TextFolding::FoldedWords(parsedQuery.Title);
    bool related = false;
    if (!title.empty() && !queryTitle.empty()) {
        if (title == queryTitle) {
            score += 40;
            // The space after the prefix keeps the match on whole words: "alien" gets 15 for
            // "alien resurrection" but nothing for "aliens". The size test comes first so that the
            // index stays inside the title.
            related = true;
        } else if (title.size() > queryTitle.size() && title.compare(0, queryTitle.size(), queryTitle) == 0 &&
                   title[queryTitle.size()] == ' ') {
            score += 15;
            related = true;
        }
    }
    const std::string second = TextFolding::FoldedWords(secondText);
    if (!second.empty() && second == title) {
        score += 30;
        related = true;
    }

    // Year, season and episode only earn points for a file of the same title; they always cost.
    auto agreement = [&](const std::optional<std::int32_t>& wanted, const std::optional<std::int32_t>& found,
                         std::int32_t penalty) {
        const std::int32_t points = Agreement(wanted, found, penalty);
        return points > 0 && !related ? 0 : points;
    };
    score += agreement(parsedQuery.Year, parsed.Year, 20);
    score += agreement(parsedQuery.Season, parsed.Season, 30);
    score += agreement(parsedQuery.Episode, parsed.Episode, 30);
    if (FileNameFacts::MatchesKind(FileNameFacts::ExtrasKind, text)) score -= 40;

    if (preferQuality) {
        score += ResolutionRank(FileNameFacts::ResolutionLabelOf(text));
        score += CodecRank(FileNameFacts::CodecLabelOf(text));
    }
    return score;
}

std::int32_t TitleMatching::RankBonus(std::int32_t bonusValue) {
    if (bonusValue <= 0) return 0;
    // Capped before multiplying, so a huge count cannot overflow: 3 gives 15, 10 and 5000 both
    // give 50.
    return std::min(bonusValue, 10) * 5;
}

}  // namespace Tavro::Core
