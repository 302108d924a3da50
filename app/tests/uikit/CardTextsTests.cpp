/*
 * Compares card texts with exact expected strings, mostly in English and in places in Czech. The
 * fixture sets two pieces of process-wide state before each test, the platform culture and the
 * culture source of UiTexts, and puts both back to a default afterwards. Inputs are in-memory
 * items made from a file name, wrapped in a StreamItemCardModel or passed straight to EntryTexts,
 * and WatchHistoryEntry values for the history text. Media labels are computed with FileNameFacts
 * or MediaLabel instead of being written out, so these tests pin where a label goes, not its
 * wording.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>

#include "app/uikit/CardTexts.h"
#include "app/uikit/MediaCardInfo.h"
#include "app/uikit/StreamItemCardModel.h"
#include "core/Errors.h"
#include "core/profiles/ProfileOptions.h"
#include "core/search/FileNameFacts.h"
#include "core/search/MediaLabel.h"
#include "core/testing/InMemoryStreamItem.h"
#include "platform/os/Culture.h"
#include "resources/UiTexts.h"

namespace Tavro::App::Tests {
namespace {

using namespace std::chrono_literals;
using Core::Testing::InMemoryStreamItem;

// Code points, which is how the literals' lengths count.
std::size_t Characters(std::string_view text) {
    std::size_t count = 0;
    // In UTF-8 a continuation byte has the bits 10xxxxxx, so it gives 0x80 under this mask and is
    // skipped; each other byte starts a character. The middle dot takes two bytes but counts as
    // one.
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

class CardTextsTest : public ::testing::Test {
protected:
    void SetUp() override { Use("en-US"); }
    void TearDown() override {
        // UiTexts holds the source beyond a single test, so it is cleared here before the platform
        // culture goes back to English.
        Resources::UiTexts::SetCultureSource(nullptr);
        Platform::Culture::SetCurrent("en-US");
    }
    static void Use(const std::string& culture) {
        Platform::Culture::SetCurrent(culture);
        // The lambda keeps its own copy of the name because it is called long after Use has
        // returned.
        Resources::UiTexts::SetCultureSource([culture] { return culture; });
    }
};

TEST_F(CardTextsTest, LiteralsHaveTheirLengths) {
    EXPECT_EQ(Characters(CardLiterals::SizeSeparator), 1u);
    EXPECT_EQ(Characters(CardLiterals::EntrySeparator), 5u);
    EXPECT_EQ(CardLiterals::EntrySeparator.front(), '\n');
    EXPECT_EQ(Characters(CardLiterals::CardSeparator), 3u);
    EXPECT_EQ(Characters(CardLiterals::PositionPrefix), 2u);
    EXPECT_EQ(Characters(CardLiterals::ProgressSeparator), 3u);
    EXPECT_EQ(Characters(CardLiterals::PairPrefix), 3u);
    EXPECT_EQ(Characters(CardLiterals::PairInfix), 6u);
    // One length per unit, from the single letter of bytes up to TB. The loop is bounded by
    // SizeUnits, so a unit added there needs an entry here too, or the index runs past this array.
    const std::size_t unitLengths[] = {1, 2, 2, 2, 2};
    for (std::size_t i = 0; i < CardLiterals::SizeUnits.size(); ++i) {
        EXPECT_EQ(Characters(CardLiterals::SizeUnits[i]), unitLengths[i]);
    }
}

TEST_F(CardTextsTest, ByteSizesInBothCultures) {
    constexpr std::int64_t KiB = 1024;
    struct Case {
        std::int64_t bytes;
        const char* english;
        const char* czech;
    };
    // The rows cover the borders of the scale: 1023 stays in bytes and 1024 becomes 1 KB. 1536 /
    // 1024 gives 1.5, with a decimal comma in Czech, and a whole result drops its decimals. A
    // negative size stays in bytes, and 1024 to the fifth power shows as 1024 TB because TB is the
    // last unit.
    const Case cases[] = {
        {0, "0 B", "0 B"},
        {-5, "-5 B", "-5 B"},
        {1023, "1023 B", "1023 B"},
        {1024, "1 KB", "1 KB"},
        {1536, "1.5 KB", "1,5 KB"},
        {1288490189, "1.2 GB", "1,2 GB"},
        {KiB * KiB * KiB * KiB * KiB, "1024 TB", "1024 TB"},
    };
    for (const auto& c : cases) {
        Use("en-US");
        EXPECT_EQ(EntryTexts::FormatByteSize(c.bytes), c.english) << c.bytes;
        EXPECT_EQ(CardTexts::FormatByteSize(c.bytes), c.english) << c.bytes;
        Use("cs-CZ");
        EXPECT_EQ(EntryTexts::FormatByteSize(c.bytes), c.czech) << c.bytes;
    }
}

// The size is fixed at 2048 bytes, which is where "2 KB" in the expected texts comes from.
std::shared_ptr<const Core::IStreamItem> Item(std::string name, bool locked = false) {
    return std::make_shared<InMemoryStreamItem>("k", std::move(name), 2048, "https://files.example/x", locked);
}

TEST_F(CardTextsTest, FileDescriptionPartsInOrder) {
    // No season or media tags in the plain name: only what the test adds shows.
    const std::string plain = "Holiday film";
    const std::string tagged = "Dusk.Harbour.S02E05.1080p.x265.mkv";
    ASSERT_FALSE(Core::FileNameFacts::MediaLabelOf(plain));
    // The optional is dereferenced unchecked, so this name must go on yielding a label.
    const std::string taggedLabel = *Core::FileNameFacts::MediaLabelOf(tagged);

    Core::MediaDetails details;
    details.Video = Core::VideoTrackDetails{"h264", 1280, 720, 25.0};
    const std::string detailsLabel = *Core::MediaLabel::FromDetails(details);

    Core::WatchHistoryEntry progress;
    // 754 s is 12 × 60 + 34, shown as 12:34.
    progress.Position = 754s;

    struct Case {
        std::string name;
        bool locked;
        std::int32_t kind;
        bool withProgress;
        bool withDetails;
        int duplicates;
        std::string expected;
    };
    // Together the rows fix the order: duplicate count, unwanted kind, password, progress, size,
    // number pair, media label. The count is followed by a plain space, the other parts are joined
    // by the card separator. In the fourth row the label from the media details replaces the one
    // from the file name.
    const Case cases[] = {
        {plain, false, 0, false, false, 0, "2 KB"},
        {plain, false, 0, true, false, 0, "▶ 12:34 · 2 KB"},
        {tagged, false, 0, false, false, 0, "2 KB · S: 2 – E: 5 · " + taggedLabel},
        {tagged, false, 0, false, true, 0, "2 KB · S: 2 – E: 5 · " + detailsLabel},
        {plain, true, 0, false, false, 0, "Password · 2 KB"},
        {"Holiday film sample", true, Core::FileNameFacts::ExtrasKind, true, false, 0,
         "Unwanted kind · Password · ▶ 12:34 · 2 KB"},
        {plain, false, 0, false, false, 2, "[+2 more] 2 KB"},
        {"Holiday film sample", true, Core::FileNameFacts::ExtrasKind, false, false, 1,
         "[+1 more] Unwanted kind · Password · 2 KB"},
    };
    for (const auto& c : cases) {
        StreamItemCardModel model(Item(c.name, c.locked));
        model.SetKind(c.kind);
        // Progress and details are set only where a row asks for them, so the other rows cover a
        // model that never received them.
        if (c.withProgress) model.SetDetails(progress);
        if (c.withDetails) model.SetMediaDetails(details);
        std::vector<StreamItemCardModel::ItemPtr> others;
        // Only the number of duplicates reaches the text; the name "other" must not show up.
        for (int i = 0; i < c.duplicates; ++i) others.push_back(Item("other"));
        model.SetDuplicates(others);
        EXPECT_EQ(CardTexts::BuildDescription(model), c.expected) << c.name;
    }
}

// A first number of 0 drops the whole pair, so S00E02 gives nothing although its second number is
// 2. A missing second number drops only the second half.
TEST_F(CardTextsTest, NumberPairNeedsAFirstNumberAboveZero) {
    EXPECT_EQ(CardTexts::FormatNumberPair(StreamItemCardModel(Item("Show.S03E07.mkv"))), std::optional<std::string>("S: 3 – E: 7"));
    EXPECT_EQ(CardTexts::FormatNumberPair(StreamItemCardModel(Item("Show.S03.mkv"))), std::optional<std::string>("S: 3"));
    EXPECT_EQ(CardTexts::FormatNumberPair(StreamItemCardModel(Item("Show.S00E02.mkv"))), std::nullopt);
    EXPECT_EQ(CardTexts::FormatNumberPair(StreamItemCardModel(Item("Holiday film"))), std::nullopt);
}

TEST_F(CardTextsTest, StreamItemDescriptionIsMultiLine) {
    const std::string name = "Amber.Tide.2016.2160p.HEVC.mkv";
    const std::string label = *Core::FileNameFacts::MediaLabelOf(name);
    const auto item = Item(name);
    // Each part after the name starts a new line with the five characters of EntrySeparator, and
    // the label comes last.
    EXPECT_EQ(EntryTexts::DescribeStreamItem(item, 0), name + "\n  · 2 KB\n  · " + label);
    EXPECT_EQ(EntryTexts::DescribeStreamItem(Item("Holiday film"), 0), "Holiday film\n  · 2 KB");
    EXPECT_EQ(EntryTexts::DescribeStreamItem(Item("Holiday film"), 3), "[+3 more] Holiday film\n  · 2 KB");
    // Here the count isn't passed in but follows from the two further items that the entry holds.
    EXPECT_EQ(EntryTexts::DescribeStreamItemOf(Core::SearchEntry{Item("Holiday film"), {Item("a"), Item("b")}}),
              "[+2 more] Holiday film\n  · 2 KB");
    EXPECT_THROW(EntryTexts::DescribeStreamItem(nullptr, 0), Core::ArgumentNullException);
}

TEST_F(CardTextsTest, HistoryContentText) {
    struct Case {
        bool finished;
        bool saved;
        std::chrono::milliseconds position, duration;
        std::string expected;
    };
    // Finished wins over the saved mark and the position: the first row stands at 20 minutes yet
    // shows only the full 95 minutes as 1:35:00. A zero duration is left out, and a zero position
    // beside the saved mark shows no time. With nothing else to show, the text is "0:00", so it is
    // never empty in these rows.
    const Case cases[] = {
        {true, false, 20min, 95min, "Watched · 1:35:00"},
        {true, true, 95min, 0ms, "Watched"},
        {false, true, 0ms, 95min, "On my list"},
        {false, true, 754s, 95min, "On my list · 12:34 / 1:35:00"},
        {false, false, 754s, 95min, "12:34 / 1:35:00"},
        {false, false, 754s, 0ms, "12:34"},
        {false, false, 0ms, 0ms, "0:00"},
    };
    for (const auto& c : cases) {
        Core::WatchHistoryEntry entry;
        // A name without media tags, so no label is appended to the expected texts.
        entry.FileName = "Holiday film";
        entry.Finished = c.finished;
        entry.SavedListMark = c.saved;
        entry.Position = c.position;
        entry.Duration = c.duration;
        EXPECT_EQ(MediaCardInfo::BuildContentText(entry, std::nullopt), c.expected);
    }
}

TEST_F(CardTextsTest, HistoryContentTextEndsWithTheMediaLabel) {
    Core::WatchHistoryEntry entry;
    entry.FileName = "Amber.Tide.2016.1080p.mkv";
    entry.Position = 60s;
    const std::string nameLabel = *Core::FileNameFacts::MediaLabelOf(entry.FileName);
    EXPECT_EQ(MediaCardInfo::BuildContentText(entry, std::nullopt), "1:00 · " + nameLabel);
    Core::MediaDetails details;
    details.Video = Core::VideoTrackDetails{"hevc", 3840, 2160, 24.0};
    // Known media details take the place of the label read from the file name, which is still
    // 1080p here.
    EXPECT_EQ(MediaCardInfo::BuildContentText(entry, details), "1:00 · " + *Core::MediaLabel::FromDetails(details));
}

TEST_F(CardTextsTest, PreferenceOptionLabels) {
    // Codes are recognised in lower case here and in upper case below. An unknown code comes back
    // unchanged, and so does an empty one.
    EXPECT_EQ(CardTexts::PreferenceOptionLabel("#1e88e5"), "Blue");
    EXPECT_EQ(CardTexts::PreferenceOptionLabel(Core::PreferenceOptions[7]), "Brown");
    EXPECT_EQ(CardTexts::PreferenceOptionLabel("#123456"), "#123456");
    EXPECT_EQ(CardTexts::PreferenceOptionLabel(""), "");
    Use("cs-CZ");
    EXPECT_EQ(CardTexts::PreferenceOptionLabel("#E53935"), "Červená");
    // Every colour has a name of its own.
    std::set<std::string> names;
    // The set drops repeats, so two colours sharing a name would make it smaller than the option
    // list. The culture is still Czech at this point, so it is the Czech names that are compared.
    for (const auto code : Core::PreferenceOptions) names.insert(CardTexts::PreferenceOptionLabel(code));
    EXPECT_EQ(names.size(), Core::PreferenceOptions.size());
}

}  // namespace
}  // namespace Tavro::App::Tests
