#pragma once

// The context's engine: the one I/O thread (a poll loop woken by an eventfd for queued commands
// and by clock timers for its deadlines), the session manager's state and the protocol of the
// current session's channel. Everything marked "I/O thread" is touched by that thread only; the
// rest is guarded by mutexes and never held while a callback runs.

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cast/CastFramework.h"
#include "cast/net/TlsClient.h"
#include "cast/session/MediaClient.h"
#include "cast/wire/Frames.h"
#include "core/Event.h"

namespace Tavro::Cast::Internal {

// The timings of the channel.
struct ChannelTimings {
    static constexpr std::chrono::seconds ConnectTimeout{5};
    static constexpr std::chrono::seconds HeartbeatInterval{5};
    static constexpr std::chrono::seconds SilenceLimit{15};
    static constexpr std::chrono::seconds LaunchTimeout{20};
    static constexpr std::chrono::seconds StatusInterval{5};
};

// Commands sent before the receiver reported a media session are kept (up to this many, in order)
// and sent once it does.
inline constexpr std::size_t MaxQueuedMediaCommands = 16;

class CastEngine : public std::enable_shared_from_this<CastEngine> {
public:
    CastEngine(CastOptions options, std::shared_ptr<Core::IClock> clock, Core::Logger log);
    ~CastEngine();
    CastEngine(const CastEngine&) = delete;
    CastEngine& operator=(const CastEngine&) = delete;

    // The I/O thread's body; returns after RequestStop.
    void Run();
    // Ends the session (without stopping the receiver's application) and stops the loop.
    void RequestStop();
    bool OnIoThread() const;

    // Any thread.
    void AddListener(std::shared_ptr<SessionManagerListener> listener);
    void RemoveListener(const std::shared_ptr<SessionManagerListener>& listener);
    std::shared_ptr<CastSession> CurrentSession() const;
    void StartSession(CastDevice device);
    void EndCurrentSession(bool stopCasting);
    std::vector<CastDevice> Devices() const;
    void SetDevices(std::vector<CastDevice> devices);
    // The devices before the I/O thread runs (no change is raised).
    void InitDevices(std::vector<CastDevice> devices);
    Core::Event<>& DevicesChanged() { return m_devicesChanged; }
    const CastOptions& Options() const { return m_options; }

private:
    struct Waker;
    enum class Phase { Connecting, AwaitingStatus, Launching, Running };

    // The current session's channel (I/O thread).
    struct Active {
        std::shared_ptr<CastSessionImpl> Session;
        Net::TlsClient Tls;
        Wire::FrameReader Reader;
        Phase Stage = Phase::Connecting;
        bool Started = false;  // Started or Resumed was reported
        std::string TransportId;
        std::string ReceiverSessionId;
        int StatusRequestId = 0;
        int LaunchRequestId = 0;
        int LoadRequestId = 0;
        std::chrono::steady_clock::time_point ConnectDeadline{};
        std::chrono::steady_clock::time_point LaunchDeadline{};
        std::chrono::steady_clock::time_point LastReceived{};
        std::chrono::steady_clock::time_point NextPing{};
        std::chrono::steady_clock::time_point NextStatus{};
        std::deque<MediaCommand> Queued;
    };

    // False when the engine has stopped and the work is dropped.
    bool Post(std::function<void()> work);
    void RunQueued();
    void ScheduleWakeUp(std::chrono::steady_clock::time_point now);
    std::optional<std::chrono::steady_clock::time_point> NextDeadline() const;
    void HandleDeadlines(std::chrono::steady_clock::time_point now);
    void PumpChannel();

    void DoStart(const std::shared_ptr<CastSessionImpl>& session);
    void DoEnd(bool stopCasting);
    void DoMediaCommand(const std::shared_ptr<CastSessionImpl>& session, MediaCommand command);
    void SendMediaCommand(MediaCommand command);
    // The next periodic request follows `sentAt` (the loop's reading of the clock for a due one).
    void SendMediaStatusRequest(std::optional<std::chrono::steady_clock::time_point> sentAt = std::nullopt);
    // Ends the current session; error None is an end the viewer (or the shutdown) asked for.
    void EndActive(CastError error, bool stopApplication, bool channelUsable);

    void OnChannelOpen();
    void HandleMessage(const Wire::IncomingMessage& incoming);
    void HandleReceiverStatus(const nlohmann::json& payload);
    void HandleMediaMessage(const std::string& type, const nlohmann::json& payload);
    void ConnectTransport();

    void Send(const std::string& destination, const char* ns, const nlohmann::json& payload);
    int NextRequestId() { return ++m_requestId; }

    void Notify(const std::function<void(SessionManagerListener&)>& call);
    void SetCurrent(std::shared_ptr<CastSessionImpl> session);

    const CastOptions m_options;
    const std::shared_ptr<Core::IClock> m_clock;
    const Core::Logger m_log;
    std::shared_ptr<Waker> m_waker;

    // Queued work and the stop request.
    std::mutex m_queueMutex;
    std::deque<std::function<void()>> m_queue;
    bool m_stopRequested = false;
    std::atomic<std::thread::id> m_ioThread{};

    // Listeners: each is a subscription of the event, so that a removal waits for a call that
    // runs on another thread and no call starts after it.
    Core::Event<const std::function<void(SessionManagerListener&)>&> m_listeners;
    mutable std::mutex m_listenerMutex;
    std::vector<std::pair<std::shared_ptr<SessionManagerListener>, Core::EventToken>> m_listenerTokens;

    mutable std::mutex m_stateMutex;
    std::shared_ptr<CastSessionImpl> m_current;
    std::vector<CastDevice> m_devices;
    Core::Event<> m_devicesChanged;

    // I/O thread.
    std::unique_ptr<Active> m_active;
    int m_requestId = 0;
    Core::IClock::TimerId m_timerId = 0;
    std::uint64_t m_timerToken = 0;
    std::optional<std::chrono::steady_clock::time_point> m_timerDue;
};

// The host of an address, for logs: an address may carry a token, so only its host is logged.
std::string HostForLog(const std::string& address);

}  // namespace Tavro::Cast::Internal
