#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/catalogue/IStreamItem.h"
#include "core/search/StreamSearchRequest.h"

namespace Tavro::App {

class StreamItemCardModel;

// The fixed pieces of the composed card texts (lengths in characters).
struct CardLiterals {
    // Between a size number and its unit, and between a mark label and an entry's text (1).
    static constexpr std::string_view SizeSeparator = " ";
    // Between the lines of a file description: it starts a new line (5).
    static constexpr std::string_view EntrySeparator = "\n  · ";
    // Between the parts of one card line (3).
    static constexpr std::string_view CardSeparator = " · ";
    // Before the saved position on a file card (2).
    static constexpr std::string_view PositionPrefix = "▶ ";
    // Between position and duration on a history card (3).
    static constexpr std::string_view ProgressSeparator = " / ";
    // Before the first number of a number pair (3) and between the two numbers (6).
    static constexpr std::string_view PairPrefix = "S: ";
    static constexpr std::string_view PairInfix = " – E: ";
    // Units of 1, 1024, 1024², 1024³ and 1024⁴ bytes.
    static constexpr std::array<std::string_view, 5> SizeUnits{"B", "KB", "MB", "GB", "TB"};
    // Between a card's title and its badge label in the card's description.
    static constexpr std::string_view BadgeDescriptionSeparator = ", ";
};

// Texts describing files: their size and the multi-line label of a file (choice lists of the
// player and the catalogue screens, the stream search screen).
class EntryTexts {
public:
    // The size in the largest unit that keeps the number at 1024 or below (up to the fifth unit),
    // with at most two decimals in the current culture; values below 1024, negative ones included,
    // stay in bytes.
    static std::string FormatByteSize(std::int64_t sizeBytes);
    // Name, size and the name's media label, one per line; with further files, the grouped-files
    // text around it. A missing item is an ArgumentNullException.
    static std::string DescribeStreamItem(const std::shared_ptr<const Core::IStreamItem>& item, std::int32_t count);
    // The description of the group's first file with the number of its other files.
    static std::string DescribeStreamItemOf(const Core::SearchEntry& group);
};

// Texts of file cards and the names of the profile colours.
class CardTexts {
public:
    static std::string FormatByteSize(std::int64_t sizeBytes) { return EntryTexts::FormatByteSize(sizeBytes); }
    // The description line of a file card: [kind prefix · ][password prefix · ][▶ position · ]size
    // [· season/episode][· media label], inside the grouped-files text when there are duplicates.
    static std::string BuildDescription(const StreamItemCardModel& model);
    // "S: 1" or "S: 1 – E: 2"; none without a pair or with a first number of 0 or less.
    static std::optional<std::string> FormatNumberPair(const StreamItemCardModel& model);
    // The localized name of one of the eight profile colours (Core::PreferenceOptions, any letter
    // case); any other code comes back unchanged.
    static std::string PreferenceOptionLabel(std::string_view code);
};

}  // namespace Tavro::App
