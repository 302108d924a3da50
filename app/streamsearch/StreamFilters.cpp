/*
 * Turns what a file name or the stored media details say about resolution and codec into numbers,
 * and uses them to filter and order cards. Filtering reads the name alone, while sorting prefers
 * the stored width and codec and falls back to the name. The label arrays of FileNameFacts are
 * paired by position with the height and rank tables here, so a change in the order of one needs
 * the same change in the other. Shown filters first and then sorts what is left.
 */
#include "app/streamsearch/StreamFilters.h"

#include <algorithm>
#include <limits>

#include "core/search/FileNameFacts.h"
#include "core/search/MediaLabel.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Core::FileNameFacts;
using Resources::UiTexts;

// Entry i is the height of FileNameFacts::ResolutionLabels[i]. The lookup loop runs to the size of
// the label array, so this table must not be shorter than that one.
constexpr std::array<std::int32_t, 8> ClassHeights{4320, 2160, 1080, 720, 576, 480, 360, 240};

template <std::size_t N>
std::array<std::string, N> Texts(const std::array<std::string_view, N>& views) {
    std::array<std::string, N> texts;
    for (std::size_t i = 0; i < N; ++i) texts[i] = std::string(views[i]);
    return texts;
}

}  // namespace

const std::array<std::string, 4>& StreamFilters::LanguageOptions() {
    static const std::array<std::string, 4> options{"cs", "sk", "en", "de"};
    return options;
}

const std::array<std::string, 3>& StreamFilters::MinimumResolutionOptions() {
    // Positions 3, 2 and 1 of the label table give 720p, 1080p and 2160p, smallest first.
    // ResolutionClassName relies on this order when it compares with options 0, 1 and 2.
    static const std::array<std::string, 3> options{std::string(FileNameFacts::ResolutionLabels[3]),
                                                    std::string(FileNameFacts::ResolutionLabels[2]),
                                                    std::string(FileNameFacts::ResolutionLabels[1])};
    return options;
}

const std::array<std::string, 5>& StreamFilters::CodecOptions() {
    static const std::array<std::string, 5> options = Texts(FileNameFacts::CodecLabels);
    return options;
}

std::int32_t StreamFilters::NominalHeightFromLabel(const std::optional<std::string>& label) {
    if (!label) return 0;
    for (std::size_t i = 0; i < FileNameFacts::ResolutionLabels.size(); ++i) {
        if (*label == FileNameFacts::ResolutionLabels[i]) return ClassHeights[i];
    }
    return 0;
}

// The width is first turned into a class label, so the result is a class height such as 1080 and
// not the true height of the frame. A width without a label gives 0.
std::int32_t StreamFilters::NominalHeightFromWidth(std::int32_t width) {
    return NominalHeightFromLabel(Core::MediaLabel::ResolutionOfWidth(width));
}

std::string StreamFilters::ResolutionClassName(const std::string& label) {
    const auto& options = MinimumResolutionOptions();
    if (label == options[0]) return UiTexts::SearchResolution720();
    if (label == options[1]) return UiTexts::SearchResolution1080();
    if (label == options[2]) return UiTexts::SearchResolution2160();
    return label;
}

std::optional<std::string> StreamFilters::CodecLabel(const std::optional<std::string>& identifier) {
    if (!identifier) return std::nullopt;
    return Core::MediaLabel::VideoCodecLabel(*identifier);
}

std::int32_t StreamFilters::RankOfLabel(const std::optional<std::string>& label) {
    if (!label) return 0;
    // Ranks by FileNameFacts::CodecLabels position: HEVC, H264, AV1, XVID, MPEG.
    static constexpr std::array<std::int32_t, 5> ranks{4, 3, 5, 2, 1};
    // A match at position i takes ranks[i]: AV1 stands at position 2 and so gets 5, the highest.
    for (std::size_t i = 0; i < FileNameFacts::CodecLabels.size(); ++i) {
        if (*label == FileNameFacts::CodecLabels[i]) return ranks[i];
    }
    return 0;
}

std::int32_t StreamFilters::SortHeight(const StreamItemCardModel& card) {
    const auto& details = card.MediaDetails();
    // A stored width above 0 settles the matter even when it maps to no class: the result is then
    // 0 and the name is not asked. CodecRank differs, since there an unmapped identifier falls
    // back to the name.
    if (details && details->Video && details->Video->Width > 0) return NominalHeightFromWidth(details->Video->Width);
    return NominalHeightFromLabel(FileNameFacts::ResolutionLabelOf(card.Name()));
}

std::int32_t StreamFilters::CodecRank(const StreamItemCardModel& card) {
    std::optional<std::string> label;
    const auto& details = card.MediaDetails();
    if (details && details->Video && details->Video->Codec && !details->Video->Codec->empty()) {
        label = CodecLabel(details->Video->Codec);
    }
    if (!label) label = FileNameFacts::CodecLabelOf(card.Name());
    return RankOfLabel(label);
}

bool StreamFilters::MatchesFilters(const StreamFilterState& state, const StreamItemCardModel& card) {
    const std::string& name = card.Name();
    if (state.LanguageFilter) {
        const auto language = FileNameFacts::LanguageOf(name);
        // A name without a recognised language fails as soon as a language is chosen.
        if (!language || *language != *state.LanguageFilter) return false;
    }
    if (state.MinimumResolutionFilter) {
        const auto label = FileNameFacts::ResolutionLabelOf(name);
        // Classes are compared by height: with a 1080p minimum, a 2160p name passes (2160 >= 1080)
        // and a 720p name fails. A name without a class label fails as well.
        if (!label || NominalHeightFromLabel(label) < NominalHeightFromLabel(state.MinimumResolutionFilter)) return false;
    }
    if (state.CodecFilter) {
        const auto codec = FileNameFacts::CodecLabelOf(name);
        if (!codec || *codec != *state.CodecFilter) return false;
    }
    if (state.HdrOnlyFilter && !FileNameFacts::IsHdr(name)) return false;
    return true;
}

std::vector<StreamFilters::CardPtr> StreamFilters::SortCards(std::vector<CardPtr> cards, StreamSortOrder order) {
    std::vector<std::pair<std::int64_t, CardPtr>> keyed;
    keyed.reserve(cards.size());
    switch (order) {
        case StreamSortOrder::HighestResolutionFirst:
            // Negated keys let the one ascending sort put the largest first: 2160 becomes -2160
            // and stands before -720. An unknown height stays 0 and so lands last. The move is
            // only a cast here; the pointer is taken when the pair is built, after the key was
            // computed.
            for (auto& card : cards) keyed.emplace_back(-static_cast<std::int64_t>(SortHeight(*card)), std::move(card));
            break;
        case StreamSortOrder::LowestResolutionFirst:
            for (auto& card : cards) {
                const std::int32_t height = SortHeight(*card);
                // An unknown height would sort first as 0, so it gets the largest 32-bit value and
                // lands last in this order too.
                keyed.emplace_back(height == 0 ? std::numeric_limits<std::int32_t>::max() : height, std::move(card));
            }
            break;
        case StreamSortOrder::BestCodecFirst:
            for (auto& card : cards) keyed.emplace_back(-static_cast<std::int64_t>(CodecRank(*card)), std::move(card));
            break;
        default:
            // No card has been moved out on this path, so the vector goes back as it came.
            return cards;
    }
    // Only the keys are compared; cards with equal keys keep the order they were passed in, which
    // for Shown is the load order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CardPtr> sorted;
    sorted.reserve(keyed.size());
    for (auto& entry : keyed) sorted.push_back(std::move(entry.second));
    return sorted;
}

std::vector<StreamFilters::CardPtr> StreamFilters::Shown(const StreamFilterState& state,
                                                         const std::vector<CardPtr>& loaded) {
    std::vector<CardPtr> kept;
    for (const auto& card : loaded) {
        // Only the pointers are copied, so the loaded list stays whole and can be filtered again
        // with other settings. Every entry must be non-null.
        if (MatchesFilters(state, *card)) kept.push_back(card);
    }
    return SortCards(std::move(kept), state.SortOrder);
}

std::string StreamFilters::SortOrderLabel(StreamSortOrder order) {
    switch (order) {
        case StreamSortOrder::HighestResolutionFirst: return UiTexts::SearchSortHighest();
        case StreamSortOrder::LowestResolutionFirst: return UiTexts::SearchSortLowest();
        case StreamSortOrder::BestCodecFirst: return UiTexts::SearchSortCodec();
        default: return UiTexts::SearchSortSource();
    }
}

}  // namespace Tavro::App
