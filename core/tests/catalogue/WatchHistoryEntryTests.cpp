/*
 * Checks two promises of the history record: which image ArtworkUri picks, and what a record holds
 * when only its identifying fields are set.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/catalogue/WatchHistoryEntry.h"

using namespace Tavro::Core;

TEST(WatchHistoryEntry, ArtworkPrefersArtworkThenBackdropThenPoster) {
    struct Case {
        std::optional<std::string> poster, backdrop, artwork, expected;
    };
    // Each row removes the currently preferred image, so the choice moves from artwork to backdrop
    // to poster. With none set the result is nullopt, not an empty string.
    const std::vector<Case> cases = {
        {"p", "b", "a", "a"},
        {"p", "b", std::nullopt, "b"},
        {"p", std::nullopt, std::nullopt, "p"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        WatchHistoryEntry entry{.SourceId = "s", .FileKey = "k", .Image1 = c.poster, .Image2 = c.backdrop,
                                .Artwork = c.artwork};
        EXPECT_EQ(entry.ArtworkUri(), c.expected);
    }
}

TEST(WatchHistoryEntry, DefaultsAreEmptyZeroAndFalse) {
    WatchHistoryEntry entry{.SourceId = "s", .FileKey = "k", .FileName = "Name.mkv"};
    EXPECT_EQ(entry.Link, "");
    EXPECT_EQ(entry.TitleId, "");
    EXPECT_EQ(entry.TitleKind, 0);
    EXPECT_EQ(entry.Position.count(), 0);
    EXPECT_EQ(entry.Duration.count(), 0);
    EXPECT_FALSE(entry.Finished);
    EXPECT_FALSE(entry.SavedListMark);
    EXPECT_EQ(entry.ScaleMode, VideoScaleMode::Default);
    // Two separately built records with equal fields compare equal, so equality goes by value.
    EXPECT_EQ(entry, (WatchHistoryEntry{.SourceId = "s", .FileKey = "k", .FileName = "Name.mkv"}));
}
