/*
 * Runs the engine on real clips to check how playback finishes, either by itself or through a
 * seek. The first suite plays cut and complete files to their final state and tells Error from
 * Ended; the second seeks outside or to the edge of a clip and checks the clamped position and
 * what follows. Both are tables of cases, and both record the engine's events with a probe,
 * because a state read at one moment cannot show that an end was reported twice.
 */
#include <algorithm>
#include <ostream>

#include "playback/libvlc/tests/EngineTestSupport.h"

namespace Tavro::Playback::LibVlc::Tests {
namespace {

using Core::PlaybackEngineState;

bool IsFinal(PlaybackEngineState state) {
    return state == PlaybackEngineState::Ended || state == PlaybackEngineState::Error;
}

std::ptrdiff_t CountOf(const std::vector<PlaybackEngineState>& states, PlaybackEngineState state) {
    return std::count(states.begin(), states.end(), state);
}

struct EndCase {
    const char* name;
    // A pointer to member, because the table is built before the clips are at hand; the test
    // applies it to Clips().
    std::filesystem::path Testing::TestClipSet::*clip;
    PlaybackEngineState expected;
};
// GoogleTest finds this by its name and prints the case's name in messages instead of its raw
// bytes.
void PrintTo(const EndCase& value, std::ostream* out) { *out << value.name; }

class EndOfMediaTest : public EngineTest, public ::testing::WithParamInterface<EndCase> {};

// A file that stops well before the length its header states was cut off (an interrupted
// download): it failed, and must not look watched to the end.
TEST_P(EndOfMediaTest, ACutOffFileFailsAndACompleteOneEndsOnce) {
    EngineProbe probe(Engine());
    Engine().SetRate(4.0f);  // the clips last seconds
    Open(Clips().*GetParam().clip);
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing)) << ::testing::PrintToString(probe.States());
    // Waits for either final state, not just the expected one, so that a wrong outcome shows up in
    // the checks below rather than as a time-out.
    ASSERT_TRUE(WaitFor([&] { return IsFinal(Engine().State()); }, 30s)) << static_cast<int>(Engine().State());
    std::this_thread::sleep_for(300ms);  // nothing may follow the final state

    const auto states = probe.States();
    EXPECT_EQ(states.back(), GetParam().expected) << ::testing::PrintToString(states);
    EXPECT_EQ(Engine().State(), GetParam().expected);
    if (GetParam().expected == PlaybackEngineState::Ended) {
        EXPECT_EQ(CountOf(states, PlaybackEngineState::Ended), 1);
        EXPECT_EQ(CountOf(states, PlaybackEngineState::Error), 0);
    } else {
        // A cut file must not report Ended even briefly before the error.
        EXPECT_EQ(CountOf(states, PlaybackEngineState::Ended), 0);
    }
}

// Each container comes cut and complete, so an engine that reported the same result for every file
// would fail half of the cases.
INSTANTIATE_TEST_SUITE_P(
    Files, EndOfMediaTest,
    ::testing::Values(EndCase{"CutMatroska", &Testing::TestClipSet::CutMatroska, PlaybackEngineState::Error},
                      EndCase{"CutMp4", &Testing::TestClipSet::CutMp4, PlaybackEngineState::Error},
                      EndCase{"CompleteMatroska", &Testing::TestClipSet::LongMatroska, PlaybackEngineState::Ended},
                      EndCase{"CompleteMp4", &Testing::TestClipSet::LongMp4, PlaybackEngineState::Ended}),
    [](const auto& info) { return std::string(info.param.name); });

struct SeekCase {
    const char* name;
    std::chrono::milliseconds target;  // from the start; relative to the end when fromEnd
    bool fromEnd;
    bool ends;
};
void PrintTo(const SeekCase& value, std::ostream* out) { *out << value.name; }

class SeekBoundsTest : public EngineTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(SeekBoundsTest, ASeekIsClampedToTheMediaAndOneAtOrPastTheEndEndsPlayback) {
    EngineProbe probe(Engine());
    Open(Clips().LongMp4);
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing));
    ASSERT_TRUE(probe.WaitForPosition(500ms));
    // The end can be clamped to only once the duration is known, so the seek has to wait for it.
    ASSERT_TRUE(WaitFor([&] { return Engine().Duration().has_value(); }));
    const auto duration = *Engine().Duration();
    const auto target = GetParam().fromEnd ? duration + GetParam().target : GetParam().target;
    // With a duration of 8000 ms, a target of -1000 gives 0, and both 8000 and 60000 give 8000.
    const auto expected = std::clamp(target, 0ms, duration);

    // Earlier events must not count: playback has already passed 500 ms, which would satisfy the
    // 300 ms wait after a seek to the start.
    probe.Clear();
    Engine().SeekTo(target);
    // Read without waiting: the engine has to report the clamped target as soon as SeekTo returns.
    EXPECT_EQ(Engine().Position(), expected);
    if (GetParam().ends) {
        // Promptly: long before the natural end, which is seconds away.
        ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Ended, 3s)) << ::testing::PrintToString(probe.States());
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(CountOf(probe.States(), PlaybackEngineState::Ended), 1) << ::testing::PrintToString(probe.States());
        EXPECT_EQ(Engine().State(), PlaybackEngineState::Ended);
        EXPECT_EQ(Engine().Position(), duration);
        for (const auto position : probe.Positions()) EXPECT_LE(position, duration);

        // An ended media plays again from the start.
        Engine().Play();
        ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing));
        // Waits instead of checking once, because the position may still be at the end when
        // Playing is reported.
        EXPECT_TRUE(WaitFor([&] { return Engine().Position() < duration; }));
    } else {
        // A position beyond the target shows that playback really went on after the seek.
        ASSERT_TRUE(probe.WaitForPosition(expected + 300ms));
        EXPECT_EQ(Engine().State(), PlaybackEngineState::Playing);
        EXPECT_EQ(CountOf(probe.States(), PlaybackEngineState::Ended), 0);
        EXPECT_LT(Engine().Position(), duration);
    }
}

// PastTheEnd counts from the start, so the clip has to be shorter than 60 seconds.
INSTANTIATE_TEST_SUITE_P(Targets, SeekBoundsTest,
                         ::testing::Values(SeekCase{"BeforeTheStart", -1000ms, false, false},
                                           SeekCase{"ToTheEnd", 0ms, true, true},
                                           SeekCase{"PastTheEnd", 60000ms, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Tavro::Playback::LibVlc::Tests
