/*
 * Composes the texts shown for files: sizes, multi-line descriptions, the one-line card
 * description and colour names. The descriptions are built by appending parts, each with its
 * separator in front, so a part that is absent leaves no stray separator. Both kinds of
 * description take their size and media label first and are wrapped in the grouped-files text
 * last, when there are further files. Numbers follow the current culture.
 */
#include "app/uikit/CardTexts.h"

#include "app/uikit/StreamItemCardModel.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/player/PlaybackTime.h"
#include "core/profiles/ProfileOptions.h"
#include "core/search/FileNameFacts.h"
#include "core/search/MediaLabel.h"
#include "platform/os/Culture.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;

namespace {

// The size number: at most two decimals, trailing zeros dropped, no grouping.
std::string SizeNumber(double value, bool whole, const std::string& culture) {
    std::string text = Platform::Culture::FormatNumber(value, whole ? 0 : 2, culture);
    if (whole) return text;
    const std::string separator = Platform::Culture::DecimalSeparator(culture);
    const auto point = text.rfind(separator);
    // Without a separator there are no decimals, and stripping would eat zeros of the number
    // itself.
    if (point == std::string::npos) return text;
    std::size_t end = text.size();
    while (end > point + separator.size() && text[end - 1] == '0') --end;
    // When all decimals were zeros the separator goes too: "12.00" is cut to "12", while "1.50"
    // keeps "1.5".
    if (end == point + separator.size()) end = point;
    text.erase(end);
    return text;
}

void Append(std::string& line, std::string_view separator, std::string_view part) {
    line += separator;
    line += part;
}

}  // namespace

std::string EntryTexts::FormatByteSize(std::int64_t sizeBytes) {
    double value = static_cast<double>(sizeBytes);
    std::size_t unit = 0;
    // Stops at the last unit, so larger sizes just get a larger number. The unit is chosen before
    // rounding: 1536 bytes become 1.5 KB, but 1048575 bytes stay in KB and round to 1024.
    while (value >= 1024.0 && unit < CardLiterals::SizeUnits.size() - 1) {
        value /= 1024.0;
        ++unit;
    }
    // Plain bytes are whole, so they are formatted without decimals.
    std::string text = SizeNumber(value, unit == 0, Platform::Culture::Current());
    Append(text, CardLiterals::SizeSeparator, CardLiterals::SizeUnits[unit]);
    return text;
}

std::string EntryTexts::DescribeStreamItem(const std::shared_ptr<const Core::IStreamItem>& item, std::int32_t count) {
    if (!item) throw Core::ArgumentNullException("item");
    const std::string name = item->Name();
    std::string line = name;
    Append(line, CardLiterals::EntrySeparator, FormatByteSize(item->SizeBytes()));
    if (const auto label = Core::FileNameFacts::MediaLabelOf(name); label && !label->empty()) {
        Append(line, CardLiterals::EntrySeparator, *label);
    }
    // The count is that of the other files, so zero means the file stands alone and its lines are
    // returned unwrapped.
    if (count > 0) return TextFormat::Format(UiTexts::CardGroupedFiles(), count, line);
    return line;
}

std::string EntryTexts::DescribeStreamItemOf(const Core::SearchEntry& group) {
    return DescribeStreamItem(group.Item, static_cast<std::int32_t>(group.Duplicates.size()));
}

std::string CardTexts::BuildDescription(const StreamItemCardModel& model) {
    std::string line;
    if (const auto& details = model.Details()) {
        line = CardLiterals::PositionPrefix;
        line += Core::PlaybackTime::Format(details->Position);
        Append(line, CardLiterals::CardSeparator, model.SizeText());
    } else {
        line = model.SizeText();
    }
    if (const auto pair = FormatNumberPair(model)) Append(line, CardLiterals::CardSeparator, *pair);
    // The file name is consulted only when there are no media details; details that yield no label
    // don't fall back to it.
    const auto label = model.MediaDetails() ? Core::MediaLabel::FromDetails(model.MediaDetails())
                                            : Core::FileNameFacts::MediaLabelOf(model.Name());
    if (label && !label->empty()) Append(line, CardLiterals::CardSeparator, *label);
    // Prefixes are put in front one after the other, so the last one added leads: with both, the
    // kind prefix stands before the password prefix.
    if (model.IsPasswordProtected()) line = UiTexts::CardPasswordPrefix() + std::string(CardLiterals::CardSeparator) + line;
    if (model.MatchesKind()) line = UiTexts::CardKindMatchPrefix() + std::string(CardLiterals::CardSeparator) + line;
    if (!model.Duplicates().empty()) {
        // Wrapping comes last so that the grouped-files text encloses the prefixes as well.
        return TextFormat::Format(UiTexts::CardGroupedFiles(), static_cast<std::int64_t>(model.Duplicates().size()), line);
    }
    return line;
}

std::optional<std::string> CardTexts::FormatNumberPair(const StreamItemCardModel& model) {
    const auto pair = model.ParsedNumbers();
    // The second number is never shown alone: 0 and 4 give none, while 3 and 0 give "S: 3".
    if (!pair || pair->First <= 0) return std::nullopt;
    std::string text(CardLiterals::PairPrefix);
    text += std::to_string(pair->First);
    if (pair->Second > 0) Append(text, CardLiterals::PairInfix, std::to_string(pair->Second));
    return text;
}

std::string CardTexts::PreferenceOptionLabel(std::string_view code) {
    // The case numbers are positions in the colour list behind ColourIndexOf, so reordering that
    // list means reordering these cases.
    switch (Core::ProfileOptions::ColourIndexOf(code)) {
        case 0: return UiTexts::ColourBlue();
        case 1: return UiTexts::ColourRed();
        case 2: return UiTexts::ColourGreen();
        case 3: return UiTexts::ColourOrange();
        case 4: return UiTexts::ColourPurple();
        case 5: return UiTexts::ColourCyan();
        case 6: return UiTexts::ColourYellow();
        case 7: return UiTexts::ColourBrown();
        default: return std::string(code);
    }
}

}  // namespace Tavro::App
