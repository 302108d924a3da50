/*
 * Gives session tests a fake receiver, a cast context that knows it and a record of the session
 * callbacks. A test adjusts the receiver first and then calls StartSession or StartPlaying, which
 * create the context when there is none and build on each other. Callbacks and socket I/O happen
 * on other threads, so the helpers wait in real time, with a condition variable or by polling,
 * while the context itself runs on a manual clock. TearDown shuts the context down before the
 * receiver goes away.
 */
#pragma once

// The fixture of the session tests: a fake receiver, a manual clock, a memory log and a listener
// that records the nine callbacks in order.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cast/CastFramework.h"
#include "cast/testing/FakeReceiver.h"
#include "cast/wire/Frames.h"
#include "cast/wire/Namespaces.h"
#include "core/async/ManualClock.h"
#include "core/logging/Logger.h"

namespace Tavro::Cast::Tests {

using namespace std::chrono_literals;

// Turns each callback into one line of text, with its argument after a colon, so a test can
// compare a whole sequence of calls. A start on the fake receiver gives "Starting" and then
// "Started:" followed by the session id.
class RecordingListener : public SessionManagerListener {
public:
    void OnSessionStarting(const std::shared_ptr<Session>& s) override { Add("Starting", s); }
    void OnSessionStarted(const std::shared_ptr<Session>& s, const std::string& id) override { Add("Started:" + id, s); }
    void OnSessionStartFailed(const std::shared_ptr<Session>& s, int error) override {
        Add("StartFailed:" + std::to_string(error), s);
    }
    void OnSessionEnding(const std::shared_ptr<Session>& s) override { Add("Ending", s); }
    void OnSessionEnded(const std::shared_ptr<Session>& s, int error) override { Add("Ended:" + std::to_string(error), s); }
    void OnSessionResuming(const std::shared_ptr<Session>& s, const std::string& id) override { Add("Resuming:" + id, s); }
    void OnSessionResumed(const std::shared_ptr<Session>& s, bool suspended) override {
        Add(std::string("Resumed:") + (suspended ? "true" : "false"), s);
    }
    void OnSessionResumeFailed(const std::shared_ptr<Session>& s, int error) override {
        Add("ResumeFailed:" + std::to_string(error), s);
    }
    void OnSessionSuspended(const std::shared_ptr<Session>& s, int reason) override {
        Add("Suspended:" + std::to_string(reason), s);
    }

    // Runs on the I/O thread after a callback is recorded.
    std::function<void(const std::string&)> After;

    std::vector<std::string> Events() const {
        // Returns a copy, since the I/O thread may add to the list at any time.
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::shared_ptr<Session> LastSession() const {
        std::lock_guard lock(m_mutex);
        return m_last;
    }
    // Waits (for the channel's real I/O) until a callback whose text begins with prefix came.
    bool WaitFor(const std::string& prefix, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock lock(m_mutex);
        // Events that came before the call count too, so a second wait for the same prefix returns
        // at once. To wait for a repeated callback, count the entries of Events().
        return m_changed.wait_for(lock, timeout, [&] {
            for (const auto& e : m_events)
                if (e.rfind(prefix, 0) == 0) return true;
            return false;
        });
    }

private:
    // Called on the thread that raises the callback. The last session is stored along with the
    // text, so both are in place when a waiter wakes.
    void Add(std::string event, const std::shared_ptr<Session>& session) {
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
            m_last = session;
            m_changed.notify_all();
        }
        // Runs with the mutex released, so the hook may call Events() or LastSession(). The hook
        // itself is not locked, so set it before callbacks can arrive.
        if (After) After(event);
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
    std::shared_ptr<Session> m_last;
};

// Waits for a condition that the I/O thread makes true after real socket I/O.
inline bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s) {
    // Real time and not the manual clock, which stands still while the sockets work.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(1ms);
    }
    // One last look after the deadline, in case the condition came true during the final sleep. It
    // also means a timeout of 0 still checks once.
    return condition();
}

// Builds the bytes of a well-formed frame the same way the fake receiver builds its answers, ready
// for SendRawFrame.
inline std::string Frame(const std::string& source, const std::string& destination, const char* ns,
                         const nlohmann::json& payload) {
    return Wire::EncodeFrame(Wire::MakeJsonMessage(source, destination, ns, payload));
}

class CastFixture : public ::testing::Test {
protected:
    // No context is made here, so a test can still change the receiver's behaviour or use its own
    // options before anything connects.
    void SetUp() override {
        m_clock = std::make_shared<Core::ManualClock>();
        m_logs = std::make_shared<Core::MemoryLogSink>();
        m_factory = std::make_shared<Core::LoggerFactory>(Core::LogLevel::Debug);
        m_factory->AddSink(m_logs);
        // Setting this environment variable, to any value, also prints the log to the console.
        if (std::getenv("TAVRO_CAST_TEST_LOG")) m_factory->AddSink(std::make_shared<Core::ConsoleLogSink>());
        m_receiver = std::make_unique<Testing::FakeReceiver>();
        m_listener = std::make_shared<RecordingListener>();
    }

    void TearDown() override {
        // The context ends while the receiver still lives, so its shutdown has a peer to talk to.
        // Tests that made no context skip this.
        if (m_context) m_context->Shutdown();
        m_context.reset();
        m_receiver.reset();
    }

    CastContextOptions Options(std::optional<std::vector<CastDevice>> devices) {
        CastContextOptions options;
        options.Devices = std::move(devices);
        // The context gets the fixture's own clock, so a test moves the context's timers by
        // advancing m_clock.
        options.Clock = m_clock;
        options.Log = m_factory->CreateLogger("Cast");
        return options;
    }

    void MakeContext() {
        // The list holds just the fake receiver, so no discovery is needed to find it.
        m_context = CastContext::Create(CastOptions::Builder().SetReceiverApplicationId("CC1AD845").Build(),
                                        Options(std::vector<CastDevice>{m_receiver->Device()}));
        // Added before a session can start, so that "Starting" is recorded too.
        m_context->GetSessionManager()->AddSessionManagerListener(m_listener);
    }

    // A running session on the fake receiver.
    std::shared_ptr<CastSession> StartSession() {
        // A context the test has already made, perhaps with other options, is kept.
        if (!m_context) MakeContext();
        m_context->GetSessionManager()->StartSession(m_receiver->Device());
        // A failed expectation does not stop the helper, so the returned session may be null and
        // callers have to check it.
        EXPECT_TRUE(m_listener->WaitFor("Started:"));
        auto session = m_context->GetSessionManager()->GetCurrentCastSession();
        EXPECT_TRUE(session);
        return session;
    }

    // Loads a stream and waits until the receiver's answer gave a media session.
    std::shared_ptr<RemoteMediaClient> StartPlaying(std::int64_t startMs = 0) {
        auto session = StartSession();
        auto client = session ? session->GetRemoteMediaClient() : nullptr;
        EXPECT_TRUE(client);
        if (!client) return nullptr;
        MediaMetadata metadata;
        metadata.PutString(MediaMetadata::KeyTitle, "A film");
        client->Load(MediaLoadRequestData::Builder()
                         .SetMediaInfo(MediaInfo::Builder("http://media.example/film.mp4?token=secret")
                                           .SetContentType("video/mp4")
                                           .SetMetadata(metadata)
                                           .Build())
                         .SetAutoplay(true)
                         .SetCurrentTime(startMs)
                         .Build());
        // Waits on the client and not on the receiver's records: the receiver records LOAD before
        // it answers, so a recorded LOAD does not mean the client has its media session.
        EXPECT_TRUE(Eventually([&] { return client->HasMediaSession(); }));
        return client;
    }

    std::size_t Count(const std::string& type) const { return m_receiver->MessagesOfType(type).size(); }
    // Needed for types that occur in more than one namespace. GET_STATUS and STOP, for example,
    // exist for the receiver and for its media, and Count would add them together.
    std::size_t CountIn(const char* ns, const std::string& type) const {
        std::size_t count = 0;
        for (const auto& m : m_receiver->MessagesOfType(type))
            if (m.Namespace == ns) ++count;
        return count;
    }

    std::shared_ptr<Core::ManualClock> m_clock;
    std::shared_ptr<Core::MemoryLogSink> m_logs;
    std::shared_ptr<Core::LoggerFactory> m_factory;
    std::unique_ptr<Testing::FakeReceiver> m_receiver;
    std::shared_ptr<RecordingListener> m_listener;
    std::shared_ptr<CastContext> m_context;
};

}  // namespace Tavro::Cast::Tests
