/*
 * Gives the engine tests a process-wide environment, a polling wait, an event recorder and a gtest
 * fixture. EngineTest builds a fresh engine per test over the libVLC instance that
 * EngineTestEnvironment creates once. EngineProbe subscribes to such an engine; its handlers
 * append to two lists under a mutex and wake the waiting test thread. Build the probe before
 * opening a media, or the first states are missed, and let it go before its engine, because it
 * holds a plain reference.
 */
#pragma once

// Shared fixture of the engine tests: one libVLC instance for the test program (frames to memory,
// no sound device) whose allowed folders are a temporary folder and the shared clip folder, and a
// probe that records events.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/logging/Logger.h"
#include "playback/libvlc/LibVlcInstance.h"
#include "playback/libvlc/LibVlcPlaybackEngine.h"
#include "testing/TemporaryDirectory.h"
#include "testing/TestClips.h"

namespace Tavro::Playback::LibVlc::Tests {

using namespace std::chrono_literals;

// Member order matters: destruction runs backwards, so this reference to the instance is dropped
// before the loggers, the sink and the temporary folder it was set up with.
struct EngineTestEnvironment {
    Testing::TemporaryDirectory Root;
    Testing::TestClipSet Clips;
    std::shared_ptr<Core::MemoryLogSink> Log = std::make_shared<Core::MemoryLogSink>();
    std::shared_ptr<Core::LoggerFactory> Loggers = std::make_shared<Core::LoggerFactory>(Core::LogLevel::Debug);
    std::shared_ptr<LibVlcInstance> Instance;

    EngineTestEnvironment() {
        Clips = Testing::TestClips::Make(Testing::TestClips::SharedFolder());
        // The sink is attached before the instance is created, so that messages logged during
        // creation can be recorded too.
        Loggers->AddSink(Log);
        LibVlcInstanceOptions options;
        options.AllowedRoots = {Root.Path(), Testing::TestClips::SharedFolder()};
        options.VideoOutput = VideoOutputMode::FrameSink;
        options.AudioOutput = false;
        Instance = LibVlcInstance::Create(options, Loggers);
    }

    static EngineTestEnvironment& Get() {
        // Built on the first call and kept until the program exits. The tests therefore share one
        // log, and a test that inspects it has to clear it first.
        static EngineTestEnvironment environment;
        return environment;
    }
};

// Waits for a condition by polling (the engine reports on its own threads).
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s) {
    // The steady clock keeps the limit right when the system time is changed. The condition is
    // checked before the time, so it runs at least once, even with a timeout of 0, and once more
    // after the last sleep.
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Records the states and positions an engine reports.
class EngineProbe {
public:
    explicit EngineProbe(Core::IPlaybackEngine& engine) : m_engine(engine) {
        m_stateToken = engine.StateChanged().Subscribe([this](Core::IPlaybackEngine& sender,
                                                              const Core::PlaybackStateChange& change) {
            // State and Duration must be safe on the event thread.
            (void)sender.Duration();
            // Locked after the call into the engine, so the probe does not hold its mutex while
            // engine code runs.
            std::lock_guard lock(m_mutex);
            m_states.push_back(change.State);
            m_changed.notify_all();
        });
        m_positionToken = engine.PositionChanged().Subscribe(
            [this](Core::IPlaybackEngine&, const Core::PlaybackPositionChange& change) {
                std::lock_guard lock(m_mutex);
                m_positions.push_back(change.Position);
                m_changed.notify_all();
            });
    }
    ~EngineProbe() { Detach(); }

    // Both handlers capture this, so they have to be unsubscribed before the lists and the mutex
    // are destroyed; the destructor sees to it.
    void Detach() {
        m_engine.StateChanged().Unsubscribe(m_stateToken);
        m_engine.PositionChanged().Unsubscribe(m_positionToken);
    }

    // Looks at the latest state, not at the history. If Playing is followed by Ended before the
    // waiter wakes, a wait for Playing runs into the timeout. A state left from an earlier session
    // satisfies it at once, unless Clear came first.
    bool WaitForState(Core::PlaybackEngineState state, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return !m_states.empty() && m_states.back() == state; });
    }

    // Compares the latest reported position. After a seek from 300 ms to 2000 ms the old 300 does
    // not satisfy a wait for 2000, but after a seek backwards an old, higher position would.
    bool WaitForPosition(std::chrono::milliseconds atLeast, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout,
                                  [&] { return !m_positions.empty() && m_positions.back() >= atLeast; });
    }

    // Returns a copy taken under the lock, so the caller can iterate while the engine goes on
    // reporting.
    std::vector<Core::PlaybackEngineState> States() const {
        std::lock_guard lock(m_mutex);
        return m_states;
    }

    std::vector<std::chrono::milliseconds> Positions() const {
        std::lock_guard lock(m_mutex);
        return m_positions;
    }

    void Clear() {
        std::lock_guard lock(m_mutex);
        m_states.clear();
        m_positions.clear();
    }

private:
    Core::IPlaybackEngine& m_engine;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Core::PlaybackEngineState> m_states;
    std::vector<std::chrono::milliseconds> m_positions;
    Core::EventToken m_stateToken;
    Core::EventToken m_positionToken;
};

// An engine over the shared instance, disposed (and waited for) at the end of the test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& environment = EngineTestEnvironment::Get();
        m_engine = std::make_unique<LibVlcPlaybackEngine>(environment.Instance, Core::PlaybackEngineOptions{});
    }
    // Runs after the test body, so probes that are locals of the test have already unsubscribed.
    // The pointer is still null if SetUp threw.
    void TearDown() override {
        if (m_engine) {
            EXPECT_TRUE(m_engine->DisposeAsync().Wait(10s));
        }
    }

    LibVlcPlaybackEngine& Engine() { return *m_engine; }
    const Testing::TestClipSet& Clips() { return EngineTestEnvironment::Get().Clips; }
    const std::filesystem::path& Root() { return EngineTestEnvironment::Get().Root.Path(); }
    static Core::ResolvedLink FileLink(const std::filesystem::path& path) {
        return Core::ResolvedLink{MediaAddressPolicy::ToFileAddress(path)};
    }
    // A failed ASSERT leaves this helper but not the calling test, which goes on to its next
    // check. The last two arguments are pass-through off and a network caching of 0.
    void Open(const std::filesystem::path& path, std::optional<std::chrono::milliseconds> start = std::nullopt) {
        ASSERT_TRUE(Engine().OpenAsync(FileLink(path), start, false, 0).Wait(10s));
    }

    std::unique_ptr<LibVlcPlaybackEngine> m_engine;
};

}  // namespace Tavro::Playback::LibVlc::Tests
