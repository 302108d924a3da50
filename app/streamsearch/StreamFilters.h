#pragma once

// The filters and sort orders of the stream search results: what a file's name (and its stored
// media details) say about its resolution class and codec, and which cards the row shows in which
// order. Pure functions over the core's label tables; main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/uikit/StreamItemCardModel.h"

namespace Tavro::App {

enum class StreamSortOrder : std::int32_t {
    SourceOrder = 0,
    HighestResolutionFirst = 1,
    LowestResolutionFirst = 2,
    BestCodecFirst = 3,
};

// The viewer's five settings of the results row; empty values show everything in source order.
struct StreamFilterState {
    std::optional<std::string> LanguageFilter;
    std::optional<std::string> MinimumResolutionFilter;
    std::optional<std::string> CodecFilter;
    bool HdrOnlyFilter = false;
    StreamSortOrder SortOrder = StreamSortOrder::SourceOrder;
};

class StreamFilters {
public:
    using CardPtr = std::shared_ptr<StreamItemCardModel>;

    // Language codes offered (FileNameFacts::LanguageOf codes), the minimum-resolution classes
    // (720p, 1080p, 2160p) and the codec labels in the order the dialogs show them.
    static const std::array<std::string, 4>& LanguageOptions();
    static const std::array<std::string, 3>& MinimumResolutionOptions();
    static const std::array<std::string, 5>& CodecOptions();
    static constexpr std::array<StreamSortOrder, 4> SortOrders{
        StreamSortOrder::SourceOrder, StreamSortOrder::HighestResolutionFirst,
        StreamSortOrder::LowestResolutionFirst, StreamSortOrder::BestCodecFirst};

    // The height of a class label (exact text); 0 for none or any other text.
    static std::int32_t NominalHeightFromLabel(const std::optional<std::string>& label);
    static std::int32_t NominalHeightFromWidth(std::int32_t width);
    // The localized name of 720p, 1080p and 2160p; any other label as it is.
    static std::string ResolutionClassName(const std::string& label);
    // The codec label of a stored codec identifier (any case), or none.
    static std::optional<std::string> CodecLabel(const std::optional<std::string>& identifier);
    // Rank of a codec label for BestCodecFirst (AV1 5, HEVC 4, H264 3, XVID 2, MPEG 1), else 0.
    static std::int32_t RankOfLabel(const std::optional<std::string>& label);
    // The stored frame width decides when there is one, else the file name; 0 when unknown.
    static std::int32_t SortHeight(const StreamItemCardModel& card);
    // The stored codec identifier decides when it maps to a label, else the file name; 0 unranked.
    static std::int32_t CodecRank(const StreamItemCardModel& card);

    // The filters read the file name only, in the order language, resolution, codec, HDR.
    static bool MatchesFilters(const StreamFilterState& state, const StreamItemCardModel& card);
    // A stable sort on keys computed once per card; SourceOrder (or an unknown value) keeps the order.
    static std::vector<CardPtr> SortCards(std::vector<CardPtr> cards, StreamSortOrder order);
    // The cards to show: filtered (load order), then sorted.
    static std::vector<CardPtr> Shown(const StreamFilterState& state, const std::vector<CardPtr>& loaded);

    static std::string SortOrderLabel(StreamSortOrder order);
};

}  // namespace Tavro::App
