/*
 * Checks how a subtitle style is translated into engine options, for the default style and for one
 * with every field changed.
 */
#include <gtest/gtest.h>

#include "core/playback/PlaybackEngineOptions.h"
#include "core/settingobjects/SubtitleStyle.h"

using namespace Tavro::Core;

TEST(PlaybackEngineOptionsFromSettings, TheDefaultStyleGivesTheEngineDefaults) {
    EXPECT_EQ(PlaybackEngineOptions::FromSettings(SubtitleStyle::Default()), PlaybackEngineOptions{});
}

TEST(PlaybackEngineOptionsFromSettings, EveryFieldOfTheStyleReachesTheEngine) {
    // The colour passes through unchanged, while the small level numbers come out as engine values
    // such as 255 and 120.
    const auto style = SubtitleStyle::Default().WithLevelA(3).WithTextColour(0xFFFF00).WithLevelB(0).WithLevelC(2).WithLevelD(2);
    const auto options = PlaybackEngineOptions::FromSettings(style);
    EXPECT_EQ(options.SubtitleTextSizeDivisor, 11);
    EXPECT_EQ(options.SubtitleColour, 0xFFFF00);
    EXPECT_EQ(options.SubtitleOutlineWeight, 0);
    EXPECT_EQ(options.SubtitleBackgroundAlpha, 255);
    EXPECT_EQ(options.SubtitleBottomOffset, 120);
}
