/*
 * Table-driven checks of small value types and helpers: job progress and state groups, engine
 * state numbers, track choices and trailer selection. None of them needs a running engine or a
 * real provider, so every case is plain input and expected output. Several tests fix the numeric
 * values of enums, so reordering an enum makes them fail.
 */
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/jobs/BackgroundJob.h"
#include "core/playback/PlaybackEngineState.h"
#include "core/playback/TrackChoice.h"
#include "core/testing/FakeTrailerProvider.h"
#include "core/trailers/TrailerSelection.h"

namespace Tavro::Core {
namespace {

// Only state, size and progress vary between the cases; the text fields are fillers.
BackgroundJob Job(BackgroundJobState state, std::int64_t total, std::int64_t done) {
    return BackgroundJob("id", "demo", "key", "name", std::nullopt, total, state, done);
}

TEST(BackgroundJobTests, ProgressAndFinishedFollowSizeAndState) {
    struct Case {
        BackgroundJobState state;
        std::int64_t total;
        std::int64_t done;
        double progress;
        bool finished;
    };
    // Progress is done divided by total, kept within 0 and 1: 50 of 200 gives 0.25 and -5 of 100
    // gives 0. With total 0 nothing is divided; the result is 0 unless the state is Finished,
    // which reports 1. A job can be finished without being complete, as Stopped at 100 of 400
    // shows.
    const Case cases[] = {
        {BackgroundJobState::Queued, 0, 0, 0.0, false},
        {BackgroundJobState::Running, 200, 50, 0.25, false},
        {BackgroundJobState::Running, 100, 150, 1.0, false},   // more than announced: clamped
        {BackgroundJobState::Running, 100, -5, 0.0, false},
        {BackgroundJobState::Running, 0, 500, 0.0, false},     // size unknown
        {BackgroundJobState::Finished, 0, 500, 1.0, true},
        {BackgroundJobState::Finished, 100, 100, 1.0, true},
        {BackgroundJobState::FileMissing, 0, 0, 0.0, true},
        {BackgroundJobState::Stopped, 400, 100, 0.25, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        const auto job = Job(c.state, c.total, c.done);
        EXPECT_DOUBLE_EQ(job.Progress(), c.progress);
        EXPECT_EQ(job.IsFinished(), c.finished);
    }
}

TEST(BackgroundJobTests, StateGroups) {
    // Value 2 is the one that separates the groups: it is still active but no longer transferring.
    for (std::int32_t v = 0; v <= 6; ++v) {
        const auto state = static_cast<BackgroundJobState>(v);
        SCOPED_TRACE(v);
        EXPECT_EQ(BackgroundJobStates::IsActive(state), v <= 2);
        EXPECT_EQ(BackgroundJobStates::IsTransferring(state), v <= 1);
    }
}

TEST(PlaybackEngineStateTests, RawValuesAndLoadingStates) {
    EXPECT_EQ(PlaybackEngineStates::FromValue(4), PlaybackEngineState::Buffering);
    EXPECT_EQ(PlaybackEngineStates::FromValue(6), PlaybackEngineState::Error);
    // Numbers outside 0 to 6 become Idle on both sides instead of an invalid enum value.
    EXPECT_EQ(PlaybackEngineStates::FromValue(7), PlaybackEngineState::Idle);
    EXPECT_EQ(PlaybackEngineStates::FromValue(-1), PlaybackEngineState::Idle);
    for (std::int32_t v = 0; v <= 6; ++v) {
        // Only values 1 and 4 count as loading, and 4 is Buffering.
        EXPECT_EQ(PlaybackEngineStates::IsLoading(PlaybackEngineStates::FromValue(v)), v == 1 || v == 4) << v;
    }
}

// The key alone decides: a label without a key is not enough, and an empty key counts as none.
// OffKey is usable because switching a track off is also a choice.
TEST(TrackChoiceTests, UsableOnlyWithAKey) {
    EXPECT_FALSE((TrackChoice{std::nullopt, std::string("English")}).IsUsable());
    EXPECT_FALSE((TrackChoice{std::string(""), std::nullopt}).IsUsable());
    EXPECT_TRUE((TrackChoice{std::string("en"), std::nullopt}).IsUsable());
    EXPECT_TRUE((TrackChoice{std::string(TrackChoice::OffKey), std::nullopt}).IsUsable());
}

TEST(TrailerSelectionTests, PicksTheFirstLinkWithSiteAndKey) {
    const TrailerVideo noSite{"", "k0", std::nullopt, std::nullopt};
    const TrailerVideo noKey{"YouTube", "", std::nullopt, std::nullopt};
    const TrailerVideo first{"YouTube", "k1", std::string("Trailer"), std::nullopt};
    const TrailerVideo second{"Vimeo", "k2", std::nullopt, std::nullopt};

    EXPECT_EQ(TrailerSelection::PickLink(std::nullopt), std::nullopt);
    EXPECT_EQ(TrailerSelection::PickLink(std::vector<TrailerVideo>{}), std::nullopt);
    EXPECT_EQ(TrailerSelection::PickLink(std::vector<TrailerVideo>{noSite, noKey}), std::nullopt);
    // noSite is skipped for its empty site, then first wins over second by position alone.
    EXPECT_EQ(TrailerSelection::PickLink(std::vector<TrailerVideo>{noSite, first, second}), first);
}

TEST(TrailerSelectionTests, UsesTheRegisteredProviderOnlyUnderTheWantedName) {
    const auto provider = std::make_shared<Testing::FakeTrailerProvider>("VideoSite");
    struct Case {
        const char* wanted;
        bool used;
    };
    // The whole name has to match apart from case, so a longer name, an added space or an empty
    // string gives no provider.
    const Case cases[] = {
        {"VideoSite", true}, {"videosite", true}, {"VIDEOSITE", true},
        {"VideoSite2", false}, {"Video Site", false}, {"OtherSite", false}, {"", false},
    };
    for (const auto& c : cases) {
        // Compares pointers, so a match must return the registered provider itself.
        EXPECT_EQ(TrailerSelection::ProviderNamed(provider, c.wanted) == provider, c.used) << c.wanted;
    }
    EXPECT_EQ(TrailerSelection::ProviderNamed(nullptr, "VideoSite"), nullptr) << "no registration, no provider";
}

}  // namespace
}  // namespace Tavro::Core
