/*
 * Checks the rules that turn file names and stored media details into filter and sort results, and
 * the point at which the navigation strip becomes visible. Cards are built from bare names, passed
 * through the filter functions and compared again as lists of names, which makes order and
 * omissions visible in one comparison. No application or source is started; the strip test needs
 * just a platform harness and a context.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/streamsearch/NavigationStrip.h"
#include "app/streamsearch/StreamFilters.h"
#include "core/testing/InMemoryStreamItem.h"
#include "platform/app/Application.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::App {
namespace {

// The name also serves as the item's key, and the size is the same for all cards, so differences
// in a result come from the name or from details set later.
std::shared_ptr<StreamItemCardModel> Card(const std::string& name) {
    return std::make_shared<StreamItemCardModel>(
        std::make_shared<Core::Testing::InMemoryStreamItem>(name, name, 1000, std::string("http://127.0.0.1/") + name));
}

std::vector<std::string> Names(const std::vector<std::shared_ptr<StreamItemCardModel>>& cards) {
    std::vector<std::string> names;
    for (const auto& card : cards) names.push_back(card->Name());
    return names;
}

// A width belongs to the highest class whose lower bound it reaches, without rounding: 3839 is
// still 1080 while 3840 is 2160, and 853 gives 360 while 854 gives 480. Below the smallest class,
// as with 425, the height is 0 for unknown.
TEST(StreamFileFacts, WidthsGiveTheirClassHeights) {
    const std::pair<int, int> cases[] = {{3839, 1080}, {3840, 2160}, {425, 0}, {854, 480}, {853, 360}, {7680, 4320}};
    for (const auto& [width, height] : cases) EXPECT_EQ(StreamFilters::NominalHeightFromWidth(width), height) << width;
}

// Case matters, so "1080P" is as unknown as a missing label, and both give 0.
TEST(StreamFileFacts, LabelsCompareExactly) {
    EXPECT_EQ(StreamFilters::NominalHeightFromLabel(std::string("1080p")), 1080);
    EXPECT_EQ(StreamFilters::NominalHeightFromLabel(std::string("1080P")), 0);
    EXPECT_EQ(StreamFilters::NominalHeightFromLabel(std::nullopt), 0);
}

// Height and codec are judged separately. Width 1920 gives 1080 although the name says 2160p, and
// an unrecognised stored codec falls back to the name without losing the stored width.
TEST(StreamFileFacts, StoredDetailsBeatTheName) {
    auto card = Card("Film.2020.2160p.HEVC.mkv");
    Core::MediaDetails details;
    details.Video = Core::VideoTrackDetails{};
    details.Video->Width = 1920;
    details.Video->Codec = "avc1";
    card->SetMediaDetails(details);
    EXPECT_EQ(StreamFilters::SortHeight(*card), 1080);
    EXPECT_EQ(StreamFilters::CodecRank(*card), 3);  // H264 from the stored identifier, not HEVC
    details.Video->Codec = "unknown";
    card->SetMediaDetails(details);
    EXPECT_EQ(StreamFilters::CodecRank(*card), 4);  // falls back to the name's HEVC
}

// The bound is inclusive. A card of unknown height, such as E.mkv, is dropped along with the 720p
// one.
TEST(StreamFilters, MinimumResolutionKeepsHigherClassesOnly) {
    StreamFilterState state;
    state.MinimumResolutionFilter = "1080p";
    const std::vector<std::shared_ptr<StreamItemCardModel>> cards{
        Card("A.1080p.mkv"), Card("B.2160p.mkv"), Card("C.4320p.mkv"), Card("D.720p.mkv"), Card("E.mkv")};
    EXPECT_EQ(Names(StreamFilters::Shown(state, cards)),
              (std::vector<std::string>{"A.1080p.mkv", "B.2160p.mkv", "C.4320p.mkv"}));
}

// Unknown heights need their own rule: as plain zeros they would come first in the ascending
// order. Cards of equal height, a and c at 720p, keep their load order in both directions.
TEST(StreamFilters, SortsAreStableWithUnknownHeightsLastBothWays) {
    const std::vector<std::shared_ptr<StreamItemCardModel>> cards{
        Card("none1.mkv"), Card("a.720p.mkv"), Card("b.1080p.mkv"), Card("none2.mkv"), Card("c.720p.mkv")};
    EXPECT_EQ(Names(StreamFilters::SortCards(cards, StreamSortOrder::HighestResolutionFirst)),
              (std::vector<std::string>{"b.1080p.mkv", "a.720p.mkv", "c.720p.mkv", "none1.mkv", "none2.mkv"}));
    EXPECT_EQ(Names(StreamFilters::SortCards(cards, StreamSortOrder::LowestResolutionFirst)),
              (std::vector<std::string>{"a.720p.mkv", "c.720p.mkv", "b.1080p.mkv", "none1.mkv", "none2.mkv"}));
    EXPECT_EQ(Names(StreamFilters::SortCards(cards, StreamSortOrder::SourceOrder)), Names(cards));
    // A value outside the enumeration behaves like source order.
    EXPECT_EQ(Names(StreamFilters::SortCards(cards, static_cast<StreamSortOrder>(9))), Names(cards));
}

// "x264" and "h264" share a rank, so x1 stays ahead of x2 as loaded. A name without a codec comes
// after the oldest known one.
TEST(StreamFilters, BestCodecKeepsLoadOrderForEqualRanks) {
    const std::vector<std::shared_ptr<StreamItemCardModel>> cards{
        Card("x1.x264.mkv"), Card("y.xvid.avi"), Card("x2.h264.mkv"), Card("z.AV1.mkv"), Card("plain.mkv")};
    EXPECT_EQ(Names(StreamFilters::SortCards(cards, StreamSortOrder::BestCodecFirst)),
              (std::vector<std::string>{"z.AV1.mkv", "x1.x264.mkv", "x2.h264.mkv", "y.xvid.avi", "plain.mkv"}));
}

TEST(NavigationStripTest, UpdateBeforeActionsChangesNothing) {
    // Declared first and so destroyed last, after the strip, the view and the context.
    Platform::Testing::PlatformHarness harness;
    Platform::Application context;
    auto root = NavigationStrip::CreateView(context);
    NavigationStrip strip(root, {});
    // With no actions set the entries would have nothing to run, so this call must neither build
    // them nor show the strip. The same call after SetActions does both.
    strip.Update({"a", "b", "c", "d", "e"}, {true, false, false, false, false});
    EXPECT_EQ(root->GetVisibility(), Platform::View::Gone);
    EXPECT_EQ(root->GetChildCount(), 0);
    strip.SetActions([] {}, [] {}, [] {}, [] {}, [] {});
    strip.Update({"a", "b", "c", "d", "e"}, {true, false, false, false, false});
    EXPECT_EQ(root->GetVisibility(), Platform::View::Visible);
    ASSERT_EQ(root->GetChildCount(), 5);
    EXPECT_EQ(strip.Entries()[0]->GetText(), "a");
    EXPECT_EQ(strip.Entries()[0]->GetCurrentTextColor(), NavigationStrip::ActiveText);
    EXPECT_EQ(strip.Entries()[1]->GetCurrentTextColor(), NavigationStrip::InactiveText);
}

}  // namespace
}  // namespace Tavro::App
