/*
 * Checks the stateless helpers behind the player, such as time formatting, seek steps, rate and
 * scale choices, buffer advice, sleep timer, thumbnails, resume choice and track matching. Each
 * test feeds literal inputs to static functions or small value types and compares the results,
 * often through a table of rows with the expected value last. Nothing here waits or reads the real
 * clock: times are built from one fixed instant, which the sample and history builders share. The
 * tests do not depend on each other or on their order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/player/AudioPassthroughRule.h"
#include "core/player/NetworkBufferAdvice.h"
#include "core/player/NextItemSelector.h"
#include "core/player/PlaybackRates.h"
#include "core/player/PlaybackStatisticsHistory.h"
#include "core/player/PlaybackTime.h"
#include "core/player/ResumeSelection.h"
#include "core/player/ScaleModes.h"
#include "core/player/SeekAcceleration.h"
#include "core/player/SleepTimer.h"
#include "core/player/ThumbnailSheet.h"
#include "core/player/TimeLabels.h"
#include "core/player/TrackMatching.h"
#include "core/search/StreamNames.h"
#include "core/testing/InMemoryStreamItem.h"

namespace Tavro::Core {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::optional;

// 20:00 UTC on 1 June 2025. Helpers that need the current time get it as an argument, so offsets
// such as Now + 30min compare exactly and do not depend on when the tests run.
const std::chrono::system_clock::time_point Now = std::chrono::sys_days{std::chrono::year{2025} / 6 / 1} + 20h;

// Parts of a second are cut off, not rounded, so 999ms still reads 0:00. The hour field appears
// from one hour on and does not roll over into days, so 25h gives 25:00:00. A negative time reads
// as zero.
TEST(PlaybackTime, FormatsPositions) {
    const std::vector<std::pair<milliseconds, std::string>> cases = {
        {0ms, "0:00"},          {999ms, "0:00"},         {61s, "1:01"},          {59min + 59s, "59:59"},
        {1h, "1:00:00"},        {1h + 2min + 3s, "1:02:03"}, {25h, "25:00:00"},   {-5s, "0:00"},
    };
    for (const auto& [time, text] : cases) EXPECT_EQ(PlaybackTime::Format(time), text) << time.count();
}

TEST(PlaybackTime, ClampsOffsetsAndProgress) {
    struct Case {
        milliseconds position, offset;
        optional<milliseconds> duration;
        milliseconds expected;
    };
    const Case cases[] = {
        {30s, 10s, 60s, 40s},  {55s, 10s, 60s, 60s},        {5s, -10s, 60s, 0s},
        {30s, 10min, std::nullopt, 10min + 30s},  // unknown length: only the start limits
        {30s, -1min, std::nullopt, 0s},           {10s, 5s, 0s, 0s},
    };
    // Offset and Clamp must agree: moving by an offset is the same as adding it and clamping the
    // sum. For 55s + 10s in a 60s item both give 60s.
    for (const auto& c : cases) {
        EXPECT_EQ(PlaybackPositions::Offset(c.position, c.offset, c.duration), c.expected) << c.position.count();
        EXPECT_EQ(PlaybackTime::Clamp(c.position + c.offset, c.duration), c.expected);
    }
    // Progress is scaled to the given maximum: 30s of 60s on a scale of 1000 is 500. Positions
    // outside the item are held to the ends of the scale, and an unknown length gives 0. A
    // negative maximum is an error of the caller and throws.
    EXPECT_EQ(PlaybackTime::ProgressOf(30s, 60s, 1000), 500);
    EXPECT_EQ(PlaybackTime::ProgressOf(90s, 60s, 1000), 1000);
    EXPECT_EQ(PlaybackTime::ProgressOf(30s, std::nullopt, 1000), 0);
    EXPECT_EQ(PlaybackTime::ProgressOf(-5s, 60s, 1000), 0);
    EXPECT_THROW(PlaybackTime::ProgressOf(1s, 60s, -1), ArgumentOutOfRangeException);
    // Unlike Offset, this check refuses a step that would leave the item instead of shortening it.
    // 50s + 10s lands exactly on the end and is allowed, while 55s + 10s is not. With no known
    // length there is no upper limit.
    EXPECT_TRUE(PlaybackTime::IsSeekAllowed(50s, 60s, 10s));
    EXPECT_FALSE(PlaybackTime::IsSeekAllowed(55s, 60s, 10s));
    EXPECT_FALSE(PlaybackTime::IsSeekAllowed(5s, 60s, -10s));
    EXPECT_TRUE(PlaybackTime::IsSeekAllowed(5h, std::nullopt, 10s));
}

TEST(SeekAcceleration, StepGrowsWithTheHoldAndNeverFallsBelowTenSeconds) {
    // Both sides of the first threshold are covered: 1999ms still gives 10s and 2s gives 20s. A
    // negative hold time counts as no hold, and from 10s on the step stays at 120s.
    const std::vector<std::pair<milliseconds, milliseconds>> cases = {
        {-1s, 10s}, {0s, 10s}, {1999ms, 10s}, {2s, 20s}, {5s, 30s}, {9s, 60s}, {10s, 120s}, {10min, 120s},
    };
    // The monotonic check compares each row with the one before it, so the rows must stay sorted
    // by hold time when new ones are added.
    milliseconds previous = 0ms;
    for (const auto& [held, step] : cases) {
        EXPECT_EQ(SeekAcceleration::StepFor(held), step) << held.count();
        EXPECT_GE(SeekAcceleration::StepFor(held), previous);
        previous = SeekAcceleration::StepFor(held);
    }
    for (int repeat = 0; repeat < 20; ++repeat) {
        EXPECT_GE(PlaybackTime::ScaleSeekStep(10s, repeat + 1), PlaybackTime::ScaleSeekStep(10s, repeat));
    }
    // Without repeats the base step is unchanged. The sign survives scaling: -10s after 20 repeats
    // is -80s, eight times as far backwards.
    EXPECT_EQ(PlaybackTime::ScaleSeekStep(10s, 0), 10s);
    EXPECT_EQ(PlaybackTime::ScaleSeekStep(-10s, 20), -80s);
}

TEST(SeekAcceleration, StepIsDueAfterTheMinimumIntervalOrWhenTheClockWentBack) {
    struct Case {
        optional<std::chrono::system_clock::time_point> last;
        bool due;
    };
    // The interval is inclusive: a step exactly MinimumInterval old makes the next one due, one
    // millisecond less does not. With no earlier step the first is due at once. A last step in the
    // future must also count as due, or a clock set back would block seeking until it caught up.
    const Case cases[] = {
        {std::nullopt, true},
        {Now, false},
        {Now - SeekAcceleration::MinimumInterval + 1ms, false},
        {Now - SeekAcceleration::MinimumInterval, true},
        {Now - 5s, true},
        {Now + 1s, true},  // clock set back
    };
    for (const auto& c : cases) EXPECT_EQ(SeekAcceleration::IsStepDue(c.last, Now), c.due);
}

TEST(ScaleModes, CycleThroughFiveModes) {
    EXPECT_EQ(ScaleModes::Next(VideoScaleMode::Default), VideoScaleMode::Fill);
    EXPECT_EQ(ScaleModes::Next(VideoScaleMode::Standard), VideoScaleMode::Original);
    EXPECT_EQ(ScaleModes::Next(VideoScaleMode::Original), VideoScaleMode::Default);
    // Values outside the enum, on either side of its range, lead to Default, so a number that
    // names no mode still brings the cycle back to a known one.
    EXPECT_EQ(ScaleModes::Next(static_cast<VideoScaleMode>(9)), VideoScaleMode::Default);
    EXPECT_EQ(ScaleModes::Next(static_cast<VideoScaleMode>(-1)), VideoScaleMode::Default);
}

TEST(PlaybackRates, NormalizeAbsorbsSinglePrecisionAndLabels) {
    EXPECT_EQ(PlaybackRates::Values(), (std::vector<double>{0.5, 0.75, 1.0, 1.25, 1.5, 2.0}));
    // A rate that went through a float, with a small error added, must snap back to the exact
    // listed double. The comparison is exact on purpose, so a result that is merely close fails.
    for (const double value : PlaybackRates::Values()) {
        EXPECT_EQ(PlaybackRates::Normalize(static_cast<float>(value) + 0.0001), value);
    }
    // Rates outside the list are kept but rounded to two decimals, so 1.1 stays and 3.14159
    // becomes 3.14. Zero, negative and NaN rates fall back to normal speed.
    EXPECT_EQ(PlaybackRates::Normalize(1.1), 1.1);
    EXPECT_EQ(PlaybackRates::Normalize(3.14159), 3.14);
    EXPECT_EQ(PlaybackRates::Normalize(0.0), 1.0);
    EXPECT_EQ(PlaybackRates::Normalize(-2.0), 1.0);
    EXPECT_EQ(PlaybackRates::Normalize(std::nan("")), 1.0);
    EXPECT_EQ(PlaybackRates::Label(1.0), "1\u00D7");
    EXPECT_EQ(PlaybackRates::Label(1.25f), "1.25\u00D7");
    EXPECT_EQ(PlaybackRates::Label(0.5), "0.5\u00D7");
}

TEST(TimeLabels, RemainingTimeAtTheCurrentSpeed) {
    struct Case {
        milliseconds position;
        optional<milliseconds> duration;
        PlaybackEngineState state;
        double rate;
        std::int32_t hours, minutes;
        milliseconds endsIn;
        bool visible;
    };
    // The time left is the rest of the item divided by the rate: 90min at 2.0 ends in 45min. Hours
    // and minutes are rounded up for display while EndsAt stays exact, so 89min 30s shows 1 h 30
    // min but ends 89min 30s from now. The numbers are filled in even when the label is hidden, as
    // in the buffering row.
    const Case cases[] = {
        {0s, 90min, PlaybackEngineState::Playing, 1.0, 1, 30, 90min, true},
        {30s, 90min, PlaybackEngineState::Paused, 1.0, 1, 30, 89min + 30s, true},  // minutes rounded up
        {0s, 90min, PlaybackEngineState::Playing, 2.0, 0, 45, 45min, true},
        {0s, 90min, PlaybackEngineState::Buffering, 1.0, 1, 30, 90min, false},
        {90min, 90min, PlaybackEngineState::Playing, 1.0, 0, 0, 0min, false},
        {0s, std::nullopt, PlaybackEngineState::Playing, 1.0, 0, 0, 0min, false},
        {0s, 60min, PlaybackEngineState::Playing, 0.0, 1, 0, 60min, false},  // rate 0: normal speed, hidden
    };
    for (const auto& c : cases) {
        const auto info = TimeLabels::Compute(c.position, c.duration, Now, c.state, c.rate);
        EXPECT_EQ(info.Hours, c.hours) << c.position.count();
        EXPECT_EQ(info.Minutes, c.minutes) << c.position.count();
        EXPECT_EQ(info.EndsAt, Now + c.endsIn) << c.position.count();
        EXPECT_EQ(info.Visible, c.visible) << c.position.count();
    }
}

// Builds a sample at an offset from Now. Two fields are derived so that expected values are easy
// to work out: demuxed bytes are half of the read bytes, and each stall lasts two seconds. The
// counters are running totals, not amounts per interval.
PlaybackStatisticsSample Sample(std::chrono::seconds at, std::int64_t read, std::int32_t stalls = 0,
                                std::int64_t shown = 0, std::int64_t lost = 0) {
    PlaybackStatisticsSample sample;
    sample.At = Now + at;
    sample.ReadBytes = read;
    sample.DemuxBytes = read / 2;
    sample.Stalls = stalls;
    sample.StallTime = std::chrono::seconds(stalls * 2);
    sample.DisplayedPictures = shown;
    sample.LostPictures = lost;
    return sample;
}

TEST(PlaybackStatisticsHistory, KeepsTheNewestSamplesUpToItsCapacity) {
    PlaybackStatisticsHistory history;
    EXPECT_EQ(history.Capacity(), 300);
    // Ten samples more than fit: those at 0s to 9s drop out, which leaves 10s to 309s in the order
    // they were added.
    for (int i = 0; i < 310; ++i) history.Add(Sample(std::chrono::seconds(i), i * 1000));
    const auto samples = history.Samples();
    ASSERT_EQ(samples.size(), 300u);
    EXPECT_EQ(samples.front().At, Now + 10s);
    EXPECT_EQ(samples.back().At, Now + 309s);
    history.Clear();
    EXPECT_EQ(history.Count(), 0);
    EXPECT_THROW(PlaybackStatisticsHistory(0), ArgumentOutOfRangeException);
}

TEST(PlaybackStatisticsHistory, SummaryRatesNeedTwoSamples) {
    PlaybackStatisticsHistory history(10);
    auto summary = PlaybackStatisticsHistory::Summarize(history);
    EXPECT_TRUE(summary.Samples.empty());
    EXPECT_EQ(summary.RateA, std::nullopt);

    // One sample already yields the totals, but a rate needs a time span, so RateA stays empty.
    // The level stays 0 too, although one stall would count as level 1 once there are two samples.
    history.Add(Sample(0s, 0, 1, 100, 1));
    summary = PlaybackStatisticsHistory::Summarize(history);
    EXPECT_EQ(summary.WholeValue, 1);
    EXPECT_EQ(summary.RateA, std::nullopt);
    EXPECT_EQ(PlaybackStatsSummary::GetLevel(summary), 0) << "one sample gives no level";

    history.Add(Sample(1s, 4000, 1, 200, 2));
    history.Add(Sample(3s, 8000, 2, 300, 3));
    summary = PlaybackStatisticsHistory::Summarize(history);
    EXPECT_EQ(summary.Samples.size(), 3u);
    EXPECT_EQ(summary.WholeValue, 2);
    // Two stalls at two seconds each, taken from the newest sample rather than summed over all
    // three.
    EXPECT_EQ(summary.TimeValue, 4s);
    EXPECT_EQ(summary.CounterC, 300);
    EXPECT_EQ(summary.CounterD, 3);
    // RateA and RateB cover the last two samples: 4000 bytes read in 2s is 2000 per second, and
    // half of that was demuxed. RateC covers the whole history, 8000 bytes in 3s. The uneven gaps
    // between samples make the two kinds of rate differ, so mixing them up would show.
    EXPECT_DOUBLE_EQ(*summary.RateA, 2000.0);
    EXPECT_DOUBLE_EQ(*summary.RateB, 1000.0);
    EXPECT_DOUBLE_EQ(*summary.RateC, 8000.0 / 3.0);
}

TEST(PlaybackStatsSummary, LevelGrowsWithStallsAndLostPictures) {
    struct Case {
        std::int32_t stalls;
        std::int64_t shown, lost;
        std::int32_t level;
    };
    // Stalls raise the level at 1, 3 and 6. Lost pictures raise it by their share: 10, 50 and 150
    // out of 1000 give levels 1, 2 and 3. The worse of the two decides, so one stall beside 150
    // lost pictures is still 3. With no pictures at all the share counts as zero.
    const Case cases[] = {
        {0, 1000, 0, 0}, {1, 1000, 0, 1}, {3, 1000, 0, 2}, {6, 1000, 0, 3},
        {0, 990, 10, 1}, {0, 950, 50, 2}, {0, 850, 150, 3}, {1, 850, 150, 3}, {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        PlaybackStatsSummary summary;
        // Two samples are needed here because a shorter history is rated 0 whatever its counters
        // say.
        summary.Samples = {Sample(0s, 0), Sample(1s, 0)};
        summary.WholeValue = c.stalls;
        summary.CounterC = c.shown;
        summary.CounterD = c.lost;
        EXPECT_EQ(PlaybackStatsSummary::GetLevel(summary), c.level) << c.stalls << " " << c.lost;
    }
}

TEST(NetworkBufferAdvice, OffersTheNextLargerBufferForPoorHttpPlayback) {
    using M = NetworkBufferMode;
    struct Case {
        std::int32_t level;
        M mode;
        bool http, canSwitch;
        optional<M> advice;
    };
    // Advice starts at level 2 and moves one size up. For High the last flag decides: without it
    // Maximum is offered, with it nothing is. Maximum has no larger size, playback that is not
    // over HTTP gets no advice, and an unknown mode is treated like Default.
    const Case cases[] = {
        {2, M::Default, true, false, M::Increased}, {2, M::Increased, true, true, M::High},
        {3, M::High, true, false, M::Maximum},      {3, M::High, true, true, std::nullopt},
        {2, M::Maximum, true, false, std::nullopt}, {1, M::Default, true, false, std::nullopt},
        {3, M::Default, false, false, std::nullopt}, {2, static_cast<M>(7), true, false, M::Increased},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetworkBufferAdvice::Suggest(c.level, c.mode, c.http, c.canSwitch), c.advice)
            << c.level << " " << static_cast<int>(c.mode) << " " << c.http << " " << c.canSwitch;
    }
}

TEST(SleepTimer, StartsWindowsAndBlocksTheNextItem) {
    EXPECT_EQ(SleepTimerOptions::All().size(), 6u);
    EXPECT_EQ(SleepTimerOptions::All().back(), SleepTimerOption::EndOfItem);
    EXPECT_EQ(SleepTimerState::Off(), (SleepTimerState{SleepTimerOption::Off, std::nullopt}));
    // Runs through every offered option: a stop time exists exactly when the option has a
    // duration. EndOfItem must therefore be recognised by its option and not by its stop time.
    for (const auto option : SleepTimerOptions::All()) {
        const auto state = SleepTimerOptions::Start(option, Now);
        EXPECT_EQ(state.Option, option);
        const auto duration = SleepTimerOptions::DurationOf(option);
        EXPECT_EQ(state.StopAt.has_value(), duration.has_value());
        if (duration) EXPECT_EQ(*state.StopAt, Now + *duration);
    }
    EXPECT_EQ(SleepTimerOptions::Start(static_cast<SleepTimerOption>(42), Now), SleepTimerState::Off());

    // The second argument wins over the first, and both are in minutes; the third is the fallback.
    // Values that are zero or negative are passed over like missing ones, so (0, -3, 30min) gives
    // 30min. With nothing usable the window is zero.
    EXPECT_EQ(SleepTimerOptions::Window(100, 45, 30min), 45min);
    EXPECT_EQ(SleepTimerOptions::Window(100, std::nullopt, 30min), 100min);
    EXPECT_EQ(SleepTimerOptions::Window(0, -3, 30min), 30min);
    EXPECT_EQ(SleepTimerOptions::Window(std::nullopt, std::nullopt, std::nullopt), 0ms);

    const auto in30 = SleepTimerOptions::Start(SleepTimerOption::Minutes30, Now);
    struct Case {
        SleepTimerState state;
        milliseconds window;
        bool blocks;
    };
    // A running timer blocks when the window reaches the stop time: with 30 minutes left, a window
    // of 30min or 45min is blocked and one of 20min is not. EndOfItem blocks even a zero window,
    // and Off does not block even ten hours.
    const Case cases[] = {
        {SleepTimerState::Off(), 10h, false},
        {SleepTimerOptions::Start(SleepTimerOption::EndOfItem, Now), 0ms, true},
        {in30, 45min, true},
        {in30, 30min, true},
        {in30, 20min, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SleepTimerOptions::BlocksNextItem(c.state, Now, c.window), c.blocks);
}

TEST(ThumbnailSheet, IndexForPosition) {
    // Ten thumbnails over 100s cover ten seconds each, so 9999ms is still index 0 and 10s is index
    // 1. Positions beyond either end get the first or last index, and a zero length gives 0
    // instead of a division by zero.
    ThumbnailSheet sheet{{1, 2, 3}, 10};
    EXPECT_EQ(sheet.IndexFor(0s, 100s), 0);
    EXPECT_EQ(sheet.IndexFor(9999ms, 100s), 0);
    EXPECT_EQ(sheet.IndexFor(10s, 100s), 1);
    EXPECT_EQ(sheet.IndexFor(99s, 100s), 9);
    EXPECT_EQ(sheet.IndexFor(500s, 100s), 9);
    EXPECT_EQ(sheet.IndexFor(-5s, 100s), 0);
    EXPECT_EQ(sheet.IndexFor(50s, 0s), 0);
}

TEST(AudioPassthroughRule, NeedsDigitalOutputAndABitstreamCodec) {
    MediaDetails ac3;
    ac3.AudioTracks = {MediaTrackEntry{1, "eng", std::nullopt, "E-AC-3"}};
    MediaDetails aac;
    aac.AudioTracks = {MediaTrackEntry{1, "eng", std::nullopt, "AAC"}};
    const AudioOutputInfo digital{true};
    const AudioOutputInfo analogue{false};
    struct Case {
        AudioPassthroughMode mode;
        AudioOutputInfo output;
        optional<MediaDetails> details;
        const char* name;
        bool applies;
    };
    // Without a digital output even Always does not apply, while with one Always ignores the
    // codec. Auto looks at the audio tracks when details exist and otherwise at the file name. The
    // name must match as a separate part: "Adtsumi" contains the letters dts but does not count.
    const Case cases[] = {
        {AudioPassthroughMode::Off, digital, ac3, "Film.mkv", false},
        {AudioPassthroughMode::Always, analogue, ac3, "Film.mkv", false},
        {AudioPassthroughMode::Always, digital, aac, "Film.mkv", true},
        {AudioPassthroughMode::Auto, digital, ac3, "Film.mkv", true},
        {AudioPassthroughMode::Auto, digital, aac, "Film.DTS.mkv", false},  // the details win over the name
        {AudioPassthroughMode::Auto, digital, std::nullopt, "Film.2019.1080p.DDP5.1.mkv", true},
        {AudioPassthroughMode::Auto, digital, std::nullopt, "Film.2019.1080p.AAC.mkv", false},
        {AudioPassthroughMode::Auto, digital, std::nullopt, "Adtsumi.mkv", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AudioPassthroughRule::Applies(c.mode, c.output, c.details, c.name), c.applies) << c.name;
    }
}

WatchHistoryEntry Entry(std::string key, milliseconds position, std::chrono::seconds age, bool finished = false,
                        optional<std::int32_t> season = std::nullopt, optional<std::int32_t> episode = std::nullopt) {
    WatchHistoryEntry entry;
    entry.SourceId = "memory";
    // The key is moved away here, so the file name below has to be built from the entry's field
    // and not from the parameter.
    entry.FileKey = std::move(key);
    entry.FileName = entry.FileKey + ".mkv";
    entry.TitleId = "tt1";
    entry.Position = position;
    entry.Time = Now - age;
    entry.Finished = finished;
    entry.Season = season;
    entry.Episode = episode;
    return entry;
}

TEST(ResumeSelection, PrefersTheStreamsOwnEntryThenTheNewestOtherRelease) {
    const TitleReference film{"tt1", std::nullopt, std::nullopt};
    const TitleReference episode{"tt1", 1, 2};
    const auto own = Entry("own", 20min, 3600s);
    const auto ownShort = Entry("own", 10s, 60s);
    const auto other = Entry("other", 30min, 600s);
    const auto otherOlder = Entry("older", 40min, 7200s);
    const auto otherFinished = Entry("done", 50min, 10s, true);
    const auto otherEpisode = Entry("s1e2", 5min, 100s, false, 1, 2);
    const auto wrongEpisode = Entry("s1e3", 5min, 10s, false, 1, 3);
    struct Case {
        const char* name;
        std::vector<WatchHistoryEntry> entries;
        TitleReference reference;
        optional<WatchHistoryEntry> saved;
        optional<std::string> expectedKey;
    };
    // The last two arguments of Select are the saved entry and the 15s minimum. An own entry at
    // 10s is below it, so the choice goes to the other releases, where the one seen 600s ago beats
    // the one seen 7200s ago. In the finished and episode rows the rejected entry is the newest,
    // so choosing by time alone would fail.
    const std::vector<Case> cases = {
        {"own entry wins", {other, otherOlder}, film, own, "own"},
        {"own entry too short", {other, otherOlder, ownShort}, film, ownShort, "other"},
        {"finished ones are skipped", {otherFinished, otherOlder}, film, std::nullopt, "older"},
        {"the stream's own title entry is not another release", {own}, film, std::nullopt, std::nullopt},
        {"episode must match", {wrongEpisode, otherEpisode}, episode, std::nullopt, "s1e2"},
        {"nothing", {}, film, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto selected = ResumeSelection::Select(c.entries, c.reference, "own", c.saved, 15s);
        EXPECT_EQ(selected.has_value(), c.expectedKey.has_value()) << c.name;
        // The line above already reports a result that is wrongly present or missing; this guard
        // keeps the empty optional from being read.
        if (selected && c.expectedKey) EXPECT_EQ(selected->FileKey, *c.expectedKey) << c.name;
    }
}

TEST(NextItemSelector, RanksBaseNameThenTagThenLanguageAndRecentLast) {
    // The item key is the name with "k-" in front. RecentKeys below must use the same form, or the
    // recently played candidate would not be recognised.
    auto candidate = [](std::string name) {
        return NextItemCandidate{std::make_shared<Testing::InMemoryStreamItem>("k-" + name, name, 1, std::nullopt), name};
    };
    const std::string current = "Show.S01E01.720p.WEB.x264-GRP.mkv";
    // Three wishes in falling weight: the base name of the current stream, its tag GRP, and Czech
    // audio. The recent key outweighs them all, which is why the candidate that fits both base
    // name and tag still ends up last.
    NextItemCriteria criteria;
    criteria.BaseName = StreamNames::BaseName(current);
    criteria.Tags = std::set<std::string>{"GRP"};
    criteria.AudioChoice = TrackChoice{std::string("cs"), std::string("Czech")};
    criteria.RecentKeys = std::set<std::string>{"k-Show.S01E02.720p.WEB.x264-GRP.mkv"};

    const std::vector<NextItemCandidate> candidates = {
        candidate("Show.S01E02.1080p.BluRay-OTHER.mkv"),
        candidate("Show.S01E02.720p.WEB.x264-GRP.mkv"),   // recently played: last
        candidate("Show.S01E02.2160p.CZ-OTHER.mkv"),
        candidate("Show.S01E02.1080p.HDTV-GRP.mkv"),
        candidate("Show.S01E02.720p.WEB.x264-NOPE.mkv"),  // same base name as the current stream
    };
    const auto ranked = NextItemSelector::Rank(candidates, criteria);
    // Ranking only reorders and drops nothing, not even recently played items. The size is
    // asserted first because the lines below index into the result.
    ASSERT_EQ(ranked.size(), candidates.size());
    EXPECT_EQ(ranked.back().Name, "Show.S01E02.720p.WEB.x264-GRP.mkv");
    EXPECT_EQ(ranked.front().Name, "Show.S01E02.720p.WEB.x264-NOPE.mkv") << StreamNames::BaseName(current);
    EXPECT_EQ(ranked[1].Name, "Show.S01E02.1080p.HDTV-GRP.mkv");
    // The CZ in the name is matched to the wanted language cs. That lifts this item above the
    // BluRay one, which meets none of the wishes.
    EXPECT_EQ(ranked[2].Name, "Show.S01E02.2160p.CZ-OTHER.mkv");
    EXPECT_EQ(ranked[3].Name, "Show.S01E02.1080p.BluRay-OTHER.mkv");
    EXPECT_TRUE(NextItemSelector::Rank({}, criteria).empty());
    EXPECT_EQ(NextItemSelector::Rank({candidates[0]}, NextItemCriteria{}).size(), 1u);
}

TEST(TrackMatching, FindsAndDescribesTracksByLanguage) {
    MediaDetails details;
    // The file says "cze" where the choice says "cs". Both are codes for Czech, so matching must
    // compare languages and not the raw text.
    details.AudioTracks = {MediaTrackEntry{1, "eng", "English", "AAC"}, MediaTrackEntry{2, "cze", "Czech", "AC3"}};
    details.SubtitleTracks = {MediaTrackEntry{3, std::nullopt, "Forced", std::nullopt},
                              MediaTrackEntry{4, "cs", std::nullopt, std::nullopt}};
    const TrackChoice czech{std::string("cs"), std::string("Czech")};
    const TrackChoice off{std::string(TrackChoice::OffKey), std::nullopt};
    EXPECT_EQ(TrackMatching::FindAudio(details, czech), 2);
    EXPECT_EQ(TrackMatching::FindAudio(details, TrackChoice{std::string("de"), std::nullopt}), std::nullopt);
    EXPECT_EQ(TrackMatching::FindAudio(details, std::nullopt), std::nullopt);
    EXPECT_EQ(TrackMatching::FindAudio(details, TrackChoice{}), std::nullopt);
    EXPECT_EQ(TrackMatching::FindSubtitle(details, czech), 4);
    // Minus one means subtitles are switched off on purpose. It differs from an empty result,
    // which means that no track fits or no choice was made.
    EXPECT_EQ(TrackMatching::FindSubtitle(details, off), -1);

    // Describing is the way back from a track id to a choice. It stores the short code cs although
    // the track says cze, so the choice also fits files that use the other form.
    EXPECT_EQ(TrackMatching::Describe(TrackKind::Audio, details, 2), (TrackChoice{std::string("cs"), std::string("Czech")}));
    EXPECT_EQ(TrackMatching::Describe(TrackKind::Subtitle, details, -1)->Key, TrackChoice::OffKey);
    EXPECT_EQ(TrackMatching::Describe(TrackKind::Subtitle, details, 3), std::nullopt) << "no language";
    EXPECT_EQ(TrackMatching::Describe(TrackKind::Audio, details, 99), std::nullopt);
}

}  // namespace
}  // namespace Tavro::Core
