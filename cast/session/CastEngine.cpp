/*
 * Runs Cast sessions on one I/O thread, at most one active at a time. Calls from other threads
 * change shared state under a mutex or post work to a queue, and an eventfd wakes the poll loop
 * that runs the work, handles deadlines and pumps the TLS channel. A session connects, asks for
 * the receiver's status, joins or launches the application and then carries media commands.
 * m_active is used without a lock, so only the thread in Run may touch it, while m_current and
 * m_devices are guarded by m_stateMutex. An active session ends in EndActive, which destroys
 * m_active; code that may have reached it must check m_active before going on.
 */
#include "cast/session/CastEngine.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include "cast/wire/Namespaces.h"

namespace Tavro::Cast::Internal {

using namespace std::chrono_literals;
using Wire::NamespaceConnection;
using Wire::NamespaceHeartbeat;
using Wire::NamespaceMedia;
using Wire::NamespaceReceiver;

// The eventfd that wakes the poll loop; clock timers hold it too, so it outlives the engine.
struct CastEngine::Waker {
    // The descriptor must be non-blocking: Drain reads until a read fails, and with a blocking one
    // it would hang there.
    Waker() : Fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
        if (Fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    }
    ~Waker() { ::close(Fd); }
    void Wake() const {
        const std::uint64_t one = 1;
        // The result can be ignored: a write that fails because the counter is full leaves the
        // descriptor readable, so the loop wakes anyway.
        [[maybe_unused]] const auto written = ::write(Fd, &one, sizeof one);
    }
    // One read takes the whole count: after three calls of Wake it yields 3, and the next read
    // fails and ends the loop.
    void Drain() const {
        std::uint64_t value = 0;
        while (::read(Fd, &value, sizeof value) > 0) {
        }
    }

    const int Fd;
    // The token of the timer that ran last; ScheduleWakeUp compares it with m_timerToken to learn
    // whether its current timer has run.
    std::atomic<std::uint64_t> Fired{0};
};

namespace {

std::string DeviceName(const CastDevice& device) {
    return device.FriendlyName.empty() ? device.DeviceId : device.FriendlyName;
}

// Gives 0 for an id that is missing, not an integer, not positive or too large for int: 7 gives 7,
// while the text "7", -3 and 2147483648 all give 0. Callers test for 0 before comparing, so an
// answer without an id cannot match a request that was never sent.
int RequestIdOf(const nlohmann::json& payload) {
    const auto id = payload.find("requestId");
    if (id == payload.end() || !id->is_number_integer()) return 0;
    const auto value = id->get<std::int64_t>();
    return value > 0 && value <= std::numeric_limits<int>::max() ? static_cast<int>(value) : 0;
}

// Yields empty text for a non-object, a missing key or a value of another type, so odd JSON from
// the device does not throw here.
std::string TextOf(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto value = object.find(key);
    return value != object.end() && value->is_string() ? value->get<std::string>() : std::string();
}

const char* StreamTypeText(int streamType) {
    return streamType == 2 ? "LIVE" : "BUFFERED";
}

}  // namespace

// Reduces a stream address to its host, leaving out the path, query, user information and port,
// where secrets may stand. An authority of "user:pw@tv:8443" becomes "tv"; a bracketed IPv6 host
// keeps its brackets.
std::string HostForLog(const std::string& address) {
    if (address.rfind("file:", 0) == 0) return "(local file)";
    const auto scheme = address.find("://");
    if (scheme == std::string::npos) return "(no host)";
    const auto start = scheme + 3;
    const auto end = address.find_first_of("/?#", start);
    std::string authority = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Cuts at the last '@', so that user information which itself contains an '@' leaves no
    // remnant in the log.
    if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    std::string host;
    if (!authority.empty() && authority[0] == '[') {
        const auto close = authority.find(']');
        // A bracket that is never closed gives no host rather than a guess.
        host = close == std::string::npos ? std::string() : authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    return host.empty() ? "(no host)" : host;
}

CastEngine::CastEngine(CastOptions options, std::shared_ptr<Core::IClock> clock, Core::Logger log)
    : m_options(std::move(options)), m_clock(std::move(clock)), m_log(std::move(log)),
      m_waker(std::make_shared<Waker>()) {}

CastEngine::~CastEngine() {
    if (m_timerDue) m_clock->Cancel(m_timerId);
}

bool CastEngine::OnIoThread() const {
    return m_ioThread.load() == std::this_thread::get_id();
}

// False means a stop was requested and the work was not taken, so the caller must settle its own
// state. True is no promise that the work runs: Run drops what is still queued when it ends.
bool CastEngine::Post(std::function<void()> work) {
    {
        std::lock_guard lock(m_queueMutex);
        if (m_stopRequested) return false;
        m_queue.push_back(std::move(work));
    }
    m_waker->Wake();
    return true;
}

// Only sets the flag and wakes the loop. The session is ended later by Run on its own thread, and
// this call does not wait for that.
void CastEngine::RequestStop() {
    {
        std::lock_guard lock(m_queueMutex);
        m_stopRequested = true;
    }
    m_waker->Wake();
}

// Runs each piece of work outside the lock, so that it may itself call Post. Work added that way
// is run in the same pass.
void CastEngine::RunQueued() {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(m_queueMutex);
            if (m_queue.empty()) return;
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        work();
    }
}

void CastEngine::Run() {
    // A write to a socket the peer has closed must fail with EPIPE, not stop the program.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    m_ioThread.store(std::this_thread::get_id());

    for (;;) {
        // Draining comes before the queue is read. A Post that arrives after the drain makes the
        // descriptor readable again, so poll returns at once; draining afterwards could swallow
        // the wake-up of work still waiting.
        m_waker->Drain();
        RunQueued();
        bool stop = false;
        {
            std::lock_guard lock(m_queueMutex);
            stop = m_stopRequested;
        }
        if (stop) {
            // The device is told that the sender leaves, but the receiver application is not
            // stopped.
            if (m_active) EndActive(CastError::None, false, true);
            break;
        }
        // Both calls get the same time, so a deadline is either handled now or still ahead and
        // given a timer. With two readings one could fall between them and get neither.
        const auto now = m_clock->SteadyNow();
        HandleDeadlines(now);
        ScheduleWakeUp(now);
        // Read the clock again after the timer is in place: a clock that moved past the deadline
        // before the timer was scheduled would not run it, so the loop must not wait then.
        const auto next = NextDeadline();
        const bool due = next && *next <= m_clock->SteadyNow();

        pollfd descriptors[2] = {{m_waker->Fd, POLLIN, 0}, {-1, 0, 0}};
        nfds_t count = 1;
        if (m_active && m_active->Tls.Fd() >= 0) {
            descriptors[1] = {m_active->Tls.Fd(), m_active->Tls.PollEvents(), 0};
            count = 2;
        }
        // Poll has no time limit of its own: deadlines arrive as wake-ups from m_clock, so the
        // loop follows that clock and not the system's. A deadline that is already due makes poll
        // return at once, and the next pass handles it.
        const int timeout = due ? 0 : -1;
        const int ready = ::poll(descriptors, count, timeout);
        // An interrupted poll is no failure: revents keep their initial zero, so the channel is
        // not pumped and the loop goes round again.
        if (ready < 0 && errno != EINTR) {
            m_log.Error("The Cast I/O loop could not poll: {Error}", std::string(std::strerror(errno)));
            if (m_active) EndActive(CastError::ChannelLost, false, false);
            break;
        }
        if (count == 2 && descriptors[1].revents != 0) PumpChannel();
    }
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_queueMutex);
        // Set under the same lock as the swap, also when the loop ended through a poll failure and
        // nobody asked for a stop. From here on Post refuses work that no loop would run.
        m_stopRequested = true;
        dropped.swap(m_queue);
    }
    dropped.clear();  // outside the lock: the work may hold the last reference to a session
    if (m_timerDue) {
        m_clock->Cancel(m_timerId);
        m_timerDue.reset();
    }
}

// Gives the earliest moment at which HandleDeadlines has something to do, or nothing without a
// session. While connecting only the connect deadline counts, because OnChannelOpen has not yet
// set the other times. The two functions must cover the same deadlines: one missing here would not
// wake the loop.
std::optional<std::chrono::steady_clock::time_point> CastEngine::NextDeadline() const {
    if (!m_active) return std::nullopt;
    const Active& a = *m_active;
    if (a.Stage == Phase::Connecting) return a.ConnectDeadline;
    auto next = std::min(a.LastReceived + ChannelTimings::SilenceLimit, a.NextPing);
    if (a.Stage == Phase::Running)
        next = std::min(next, a.NextStatus);
    else
        next = std::min(next, a.LaunchDeadline);
    return next;
}

// Keeps at most one clock timer, set for the next deadline, and replaces it only when that
// deadline changes.
void CastEngine::ScheduleWakeUp(std::chrono::steady_clock::time_point now) {
    // The token tells the current timer from a cancelled one whose callback still ran. If timer 4
    // was replaced by timer 5 and then reports 4, timer 5 still counts as pending and the loop
    // merely makes one extra pass.
    if (m_timerDue && (m_waker->Fired.load() == m_timerToken || *m_timerDue <= now)) {
        // The timer ran (or is about to and its wake-up is no longer needed).
        if (m_waker->Fired.load() != m_timerToken) m_clock->Cancel(m_timerId);
        m_timerDue.reset();
    }
    const auto next = NextDeadline();
    if (next == m_timerDue) return;
    if (m_timerDue) {
        m_clock->Cancel(m_timerId);
        m_timerDue.reset();
    }
    // A deadline that is not ahead of now needs no timer, because Run sees that it is due and does
    // not wait in poll.
    if (!next || *next <= now) return;
    const auto token = ++m_timerToken;
    // The callback holds a weak reference, so a timer that fires after the waker is gone does
    // nothing; the lock keeps the descriptor open while the callback writes to it.
    std::weak_ptr<Waker> waker = m_waker;
    m_timerId = m_clock->Schedule(*next, [waker, token] {
        if (auto alive = waker.lock()) {
            // Stored before the wake-up, so that the loop already sees this timer as finished when
            // it wakes.
            alive->Fired.store(token);
            alive->Wake();
        }
    });
    m_timerDue = next;
}

// Ends the session at the first limit that has passed, otherwise sends the ping and the status
// request that are due. Silence is tested before the launch limit, so a dead channel is reported
// as lost and not as a refused launch.
void CastEngine::HandleDeadlines(std::chrono::steady_clock::time_point now) {
    if (!m_active) return;
    Active& a = *m_active;
    const std::string device = DeviceName(*a.Session->GetCastDevice());
    if (a.Stage == Phase::Connecting) {
        if (now >= a.ConnectDeadline) {
            m_log.Warning("No connection to the Cast device {Device} within {Timeout}", device,
                          std::chrono::duration_cast<std::chrono::milliseconds>(ChannelTimings::ConnectTimeout));
            EndActive(CastError::ConnectFailed, false, false);
        }
        return;
    }
    if (now - a.LastReceived >= ChannelTimings::SilenceLimit) {
        m_log.Warning("No message from the Cast device {Device} for {Silence}: the channel is lost", device,
                      std::chrono::duration_cast<std::chrono::milliseconds>(ChannelTimings::SilenceLimit));
        // EndActive destroys the object that a refers to, so each ending here must be followed by
        // a return.
        EndActive(CastError::ChannelLost, false, false);
        return;
    }
    if (a.Stage != Phase::Running && now >= a.LaunchDeadline) {
        m_log.Warning("The Cast device {Device} did not start the receiver application in time", device);
        // The channel itself still works, so the device gets a proper goodbye, unlike in the two
        // cases above.
        EndActive(CastError::LaunchRefused, false, true);
        return;
    }
    if (now >= a.NextPing) {
        Send(Wire::ReceiverId, NamespaceHeartbeat, {{"type", "PING"}});
        // Counted from now and not from the missed time, so a delay does not cause a burst. With
        // an interval of 5 s, a ping due at 10 s but sent at 17 s is followed by one at 22 s.
        a.NextPing = now + ChannelTimings::HeartbeatInterval;
    }
    if (a.Stage == Phase::Running && now >= a.NextStatus) SendMediaStatusRequest(now);
}

// Moves bytes from the TLS channel through the frame reader to HandleMessage. Messages are handled
// before a close is looked at, so what the device sent just before closing still takes effect.
void CastEngine::PumpChannel() {
    if (!m_active) return;
    std::string received;
    m_active->Tls.Pump(received);
    // Must come before the bytes are fed: the Pump that completes the handshake can already
    // deliver data, and the handlers need the stage and times set here.
    if (m_active->Stage == Phase::Connecting && m_active->Tls.IsOpen()) OnChannelOpen();
    if (!received.empty()) {
        m_active->Reader.Feed(received);
        // HandleMessage may end the session and destroy the reader with it, so m_active is tested
        // before each message.
        while (m_active) {
            auto incoming = m_active->Reader.Next();
            if (!incoming) break;
            HandleMessage(*incoming);
        }
    }
    if (!m_active) return;
    const std::string device = DeviceName(*m_active->Session->GetCastDevice());
    if (m_active->Reader.IsMalformed()) {
        m_log.Warning("A malformed frame from the Cast device {Device}: the channel is closed", device);
        EndActive(CastError::ChannelLost, false, false);
    } else if (m_active->Tls.IsClosed()) {
        // A channel that was never open counts as a failed connection, any other close as a lost
        // channel.
        const bool beforeOpen = m_active->Tls.FailedBeforeOpen();
        m_log.Warning(beforeOpen ? "No connection to the Cast device {Device}: {Error}"
                                 : "The channel to the Cast device {Device} closed: {Error}",
                      device, m_active->Tls.Error());
        EndActive(beforeOpen ? CastError::ConnectFailed : CastError::ChannelLost, false, false);
    }
}

// Wraps the payload in a frame and queues it on the channel. Nothing is returned: a frame that is
// too long is only logged, and a write failure shows in the state of Tls alone.
void CastEngine::Send(const std::string& destination, const char* ns, const nlohmann::json& payload) {
    if (!m_active) return;
    const std::string frame = Wire::EncodeFrame(Wire::MakeJsonMessage(Wire::SenderId, destination, ns, payload));
    if (frame.empty()) {
        m_log.Warning("A message to the Cast device is too long and is not sent");
        return;
    }
    m_active->Tls.Send(frame);
}

// Listeners run on the I/O thread, and an exception that left here would unwind the poll loop, so
// it is logged instead.
void CastEngine::Notify(const std::function<void(SessionManagerListener&)>& call) {
    try {
        m_listeners.Raise(call);
    } catch (const std::exception& error) {
        m_log.Warning(error, "A Cast session listener failed");
    } catch (...) {
        m_log.Warning("A Cast session listener failed");
    }
}

void CastEngine::SetCurrent(std::shared_ptr<CastSessionImpl> session) {
    std::lock_guard lock(m_stateMutex);
    m_current = std::move(session);
}

// ---- the session manager's calls ----

void CastEngine::AddListener(std::shared_ptr<SessionManagerListener> listener) {
    if (!listener) return;
    std::lock_guard lock(m_listenerMutex);
    // Adding the same listener twice has no effect; otherwise it would hear each event twice.
    for (const auto& entry : m_listenerTokens)
        if (entry.first == listener) return;
    // The lambda and m_listenerTokens both hold the listener, so it stays alive until
    // RemoveListener.
    auto token = m_listeners.Subscribe([listener](const std::function<void(SessionManagerListener&)>& call) {
        call(*listener);
    });
    m_listenerTokens.emplace_back(std::move(listener), token);
}

void CastEngine::RemoveListener(const std::shared_ptr<SessionManagerListener>& listener) {
    Core::EventToken token;
    {
        std::lock_guard lock(m_listenerMutex);
        for (auto it = m_listenerTokens.begin(); it != m_listenerTokens.end(); ++it) {
            if (it->first == listener) {
                token = it->second;
                m_listenerTokens.erase(it);
                break;
            }
        }
    }
    // Outside the lock: the removal waits for a call of this listener that runs on the I/O thread.
    if (token.IsValid()) m_listeners.Unsubscribe(token);
}

std::shared_ptr<CastSession> CastEngine::CurrentSession() const {
    std::lock_guard lock(m_stateMutex);
    return m_current;
}

void CastEngine::StartSession(CastDevice device) {
    // The session is the current one from here on, so that the caller sees it at once.
    std::weak_ptr<CastEngine> weak = weak_from_this();
    // Client and session refer to each other, so the client is made without a poster and gets one
    // once the session exists.
    auto client = std::make_shared<RemoteMediaClientImpl>(m_clock, nullptr);
    auto session = std::make_shared<CastSessionImpl>(std::move(device), client);
    std::weak_ptr<CastSessionImpl> weakSession = session;
    // The client's commands go to the I/O thread, for this session only.
    client->SetPoster([weak, weakSession](MediaCommand command) {
        auto engine = weak.lock();
        if (!engine) return;
        // A plain pointer to the engine is enough, because its own Run executes the work. A shared
        // pointer in the engine's queue would let the engine keep itself alive.
        engine->Post([raw = engine.get(), weakSession, command = std::move(command)]() mutable {
            if (auto target = weakSession.lock()) raw->DoMediaCommand(target, std::move(command));
        });
    });
    // Must precede the Post, since DoStart gives up on a session that is not the current one.
    SetCurrent(session);
    // When the engine is stopping, DoStart will not run, so the session is ended here. The current
    // session is cleared only if no later StartSession has replaced it.
    if (!Post([this, session] { DoStart(session); })) {
        session->SetEnded(CastError::StoppedByViewer);
        std::lock_guard lock(m_stateMutex);
        if (m_current == session) m_current.reset();
    }
}

// Returns at once, and the work ends whichever session is active when it runs. A refused Post
// needs no handling, because the stopping loop ends the session itself.
void CastEngine::EndCurrentSession(bool stopCasting) {
    Post([this, stopCasting] { DoEnd(stopCasting); });
}

std::vector<CastDevice> CastEngine::Devices() const {
    std::lock_guard lock(m_stateMutex);
    return m_devices;
}

// Sets the list without raising the change event, unlike SetDevices.
void CastEngine::InitDevices(std::vector<CastDevice> devices) {
    std::lock_guard lock(m_stateMutex);
    m_devices = std::move(devices);
}

// An equal list raises nothing. The event is raised on the I/O thread and carries no list; a
// handler that calls Devices gets the newest one, so after two quick changes both events may show
// the second.
void CastEngine::SetDevices(std::vector<CastDevice> devices) {
    {
        std::lock_guard lock(m_stateMutex);
        if (devices == m_devices) return;
        m_devices = std::move(devices);
    }
    Post([this] {
        try {
            m_devicesChanged.Raise();
        } catch (const std::exception& error) {
            m_log.Warning(error, "A handler of the Cast device list failed");
        }
    });
}

// ---- I/O thread: sessions ----

void CastEngine::DoStart(const std::shared_ptr<CastSessionImpl>& session) {
    if (m_active) {
        m_log.Information("A new Cast session replaces the running one");
        // The old receiver application is left running, so a new session on the same device can
        // join it. EndActive leaves m_current alone here, because it already names the new
        // session.
        EndActive(CastError::None, false, true);
    }
    if (CurrentSession() != session) {
        // Another StartSession came before this one ran: this one never starts.
        session->SetEnded(CastError::StoppedByViewer);
        return;
    }
    const CastDevice device = *session->GetCastDevice();
    m_active = std::make_unique<Active>();
    m_active->Session = session;
    m_log.Information("Starting a Cast session on {Device}", DeviceName(device));
    // The connection starts (and its deadline is set) before the listeners hear of the start.
    const bool connecting = m_active->Tls.Start(device.Address, device.Port);
    m_active->ConnectDeadline = m_clock->SteadyNow() + ChannelTimings::ConnectTimeout;
    Notify([&](SessionManagerListener& l) { l.OnSessionStarting(session); });
    // Reported only after OnSessionStarting, so listeners see a start followed by its failure.
    if (!connecting) {
        m_log.Warning("No connection to the Cast device {Device}: {Error}", DeviceName(device), m_active->Tls.Error());
        EndActive(CastError::ConnectFailed, false, false);
    }
}

void CastEngine::DoEnd(bool stopCasting) {
    if (!m_active) return;
    m_log.Information("Ending the Cast session on {Device} (stopping the receiver: {Stop})",
                      DeviceName(*m_active->Session->GetCastDevice()), stopCasting);
    EndActive(CastError::None, stopCasting, true);
}

// An error of None means an ending by request; SetEnded then records StoppedByViewer, while
// listeners get the code of None. The order is fixed: announce the ending, say goodbye on the
// channel, destroy m_active, mark the session ended, clear m_current, announce the end. In the
// last callback CurrentSession therefore no longer returns this session.
void CastEngine::EndActive(CastError error, bool stopApplication, bool channelUsable) {
    if (!m_active) return;
    const auto session = m_active->Session;
    const bool started = m_active->Started;
    const int code = static_cast<int>(error);

    // A session that fails before it has started skips this and gets only OnSessionStartFailed.
    // One ended by request gets both ending calls, even while it is still connecting.
    if (started || error == CastError::None) Notify([&](SessionManagerListener& l) { l.OnSessionEnding(session); });

    if (m_active) {
        if (channelUsable && m_active->Tls.IsOpen()) {
            // STOP goes first, because it needs the connection to the receiver that the last CLOSE
            // below gives up.
            if (stopApplication && !m_active->ReceiverSessionId.empty())
                Send(Wire::ReceiverId, NamespaceReceiver,
                     {{"type", "STOP"}, {"requestId", NextRequestId()}, {"sessionId", m_active->ReceiverSessionId}});
            if (m_active->Stage == Phase::Running && !m_active->TransportId.empty())
                Send(m_active->TransportId, NamespaceConnection, {{"type", "CLOSE"}});
            Send(Wire::ReceiverId, NamespaceConnection, {{"type", "CLOSE"}});
            // Holds up the I/O thread for up to a second. A plain Close would throw away the
            // messages just queued.
            m_active->Tls.FlushAndClose(1000ms);
        } else {
            m_active->Tls.Close();
        }
        m_active.reset();
    }

    session->SetEnded(error == CastError::None ? CastError::StoppedByViewer : error);
    {
        std::lock_guard lock(m_stateMutex);
        // StartSession may already have put a newer session here, and that one must stay.
        if (m_current == session) m_current.reset();
    }
    const std::string device = DeviceName(*session->GetCastDevice());
    if (started || error == CastError::None) {
        m_log.Information("The Cast session on {Device} ended (reason {Reason})", device, code);
        Notify([&](SessionManagerListener& l) { l.OnSessionEnded(session, code); });
    } else {
        m_log.Information("The Cast session on {Device} did not start (reason {Reason})", device, code);
        Notify([&](SessionManagerListener& l) { l.OnSessionStartFailed(session, code); });
    }
}

// Leaves the connecting stage, from which point NextDeadline uses the times set here, so all of
// them are set before anything is sent. The status answer decides in HandleReceiverStatus whether
// to join or to launch.
void CastEngine::OnChannelOpen() {
    Active& a = *m_active;
    const auto now = m_clock->SteadyNow();
    a.Stage = Phase::AwaitingStatus;
    a.LastReceived = now;
    a.NextPing = now + ChannelTimings::HeartbeatInterval;
    a.LaunchDeadline = now + ChannelTimings::LaunchTimeout;
    m_log.Debug("TLS channel to the Cast device {Device} is open", DeviceName(*a.Session->GetCastDevice()));
    Send(Wire::ReceiverId, NamespaceConnection, {{"type", "CONNECT"}, {"origin", nlohmann::json::object()}});
    // Kept so that an INVALID_REQUEST answering this request can be recognised as a refusal.
    a.StatusRequestId = NextRequestId();
    Send(Wire::ReceiverId, NamespaceReceiver, {{"type", "GET_STATUS"}, {"requestId", a.StatusRequestId}});
}

void CastEngine::HandleMessage(const Wire::IncomingMessage& incoming) {
    Active& a = *m_active;
    // Any message counts as a sign of life, even one that is ignored below. That is why an
    // incoming PONG has no case of its own.
    a.LastReceived = m_clock->SteadyNow();
    const auto& message = incoming.Message;
    if (message.Type != Wire::PayloadType::String || !incoming.Payload.is_object()) {
        m_log.Debug("A Cast message without a JSON object is ignored ({Namespace})", message.Namespace);
        return;
    }
    const auto& payload = incoming.Payload;
    const std::string type = TextOf(payload, "type");
    const std::string device = DeviceName(*a.Session->GetCastDevice());

    if (message.Namespace == NamespaceConnection) {
        if (type == "CLOSE") {
            m_log.Information("The Cast device {Device} closed the connection", device);
            // Nothing more is sent after the device's CLOSE. The session is gone after this call,
            // so a must not be used again.
            EndActive(CastError::ChannelLost, false, false);
        }
        return;
    }
    if (message.Namespace == NamespaceHeartbeat) {
        if (type == "PING") Send(message.SourceId, NamespaceHeartbeat, {{"type", "PONG"}});
        return;
    }
    if (message.Namespace == NamespaceReceiver) {
        m_log.Debug("Cast receiver message {Type}", type);
        if (type == "RECEIVER_STATUS") {
            // Refusals matter only until the application has started. INVALID_REQUEST counts only
            // with the id of the launch or of the first status request, so an answer to something
            // else does not end the session.
            HandleReceiverStatus(payload);
        } else if (!a.Started && (type == "LAUNCH_ERROR" ||
                                  (type == "INVALID_REQUEST" && RequestIdOf(payload) != 0 &&
                                   (RequestIdOf(payload) == a.LaunchRequestId ||
                                    RequestIdOf(payload) == a.StatusRequestId)))) {
            m_log.Warning("The Cast device {Device} refused to start the receiver application {AppId} ({Type})", device,
                          m_options.ReceiverApplicationId(), type);
            EndActive(CastError::LaunchRefused, false, true);
        }
        return;
    }
    if (message.Namespace == NamespaceMedia) {
        HandleMediaMessage(type, payload);
        return;
    }
    m_log.Debug("A Cast message of an unknown namespace is ignored ({Namespace})", message.Namespace);
}

// Finds the configured application in the status and takes the next step. When awaiting the first
// status, a running application is joined and a missing one is launched; while launching, a status
// without it is passed over until one lists it. In other stages the status is ignored.
void CastEngine::HandleReceiverStatus(const nlohmann::json& payload) {
    Active& a = *m_active;
    if (a.Stage != Phase::AwaitingStatus && a.Stage != Phase::Launching) return;
    const nlohmann::json* application = nullptr;
    if (auto status = payload.find("status"); status != payload.end() && status->is_object()) {
        if (auto apps = status->find("applications"); apps != status->end() && apps->is_array()) {
            for (const auto& app : *apps) {
                // An entry without a transportId cannot be addressed, so it is treated as not yet
                // running.
                if (TextOf(app, "appId") == m_options.ReceiverApplicationId() && !TextOf(app, "transportId").empty()) {
                    application = &app;
                    break;
                }
            }
        }
    }
    const auto session = a.Session;
    const std::string device = DeviceName(*session->GetCastDevice());
    if (!application) {
        if (a.Stage == Phase::AwaitingStatus) {
            a.Stage = Phase::Launching;
            a.LaunchRequestId = NextRequestId();
            // The limit starts afresh, so that the wait for the first status does not shorten the
            // time for the launch.
            a.LaunchDeadline = m_clock->SteadyNow() + ChannelTimings::LaunchTimeout;
            m_log.Debug("Launching the receiver application {AppId} on {Device}", m_options.ReceiverApplicationId(),
                        device);
            Send(Wire::ReceiverId, NamespaceReceiver,
                 {{"type", "LAUNCH"}, {"requestId", a.LaunchRequestId}, {"appId", m_options.ReceiverApplicationId()}});
        }
        return;  // while launching: a status before the application runs
    }
    // Must be read before ConnectTransport changes the stage.
    const bool joining = a.Stage == Phase::AwaitingStatus;
    a.TransportId = TextOf(*application, "transportId");
    a.ReceiverSessionId = TextOf(*application, "sessionId");
    const std::string sessionId = a.ReceiverSessionId;
    if (joining) {
        m_log.Information("Joining the receiver application running on {Device}", device);
        Notify([&](SessionManagerListener& l) { l.OnSessionResuming(session, sessionId); });
        if (!m_active || m_active->Session != session) return;
    }
    ConnectTransport();
    session->SetRunning(sessionId);
    // From here on an ending is reported with OnSessionEnded and no longer as a failed start.
    m_active->Started = true;
    if (joining) {
        // The running application may already play something: its status gives the media session.
        SendMediaStatusRequest();
        m_log.Information("Cast session {SessionId} on {Device} resumed", sessionId, device);
        Notify([&](SessionManagerListener& l) { l.OnSessionResumed(session, false); });
    } else {
        m_log.Information("Cast session {SessionId} on {Device} started", sessionId, device);
        Notify([&](SessionManagerListener& l) { l.OnSessionStarted(session, sessionId); });
    }
}

// The application has a connection of its own under TransportId, besides the one to the receiver,
// and media messages travel over it. Moving to Running also replaces the launch limit with regular
// status requests.
void CastEngine::ConnectTransport() {
    Active& a = *m_active;
    Send(a.TransportId, NamespaceConnection, {{"type", "CONNECT"}, {"origin", nlohmann::json::object()}});
    a.Stage = Phase::Running;
    a.NextStatus = m_clock->SteadyNow() + ChannelTimings::StatusInterval;
}

// ---- I/O thread: media ----

void CastEngine::HandleMediaMessage(const std::string& type, const nlohmann::json& payload) {
    Active& a = *m_active;
    const int requestId = RequestIdOf(payload);
    // Media payloads are never logged (they carry the stream's address): the type only.
    if (type == "MEDIA_STATUS") {
        // Applied first, so that a status which brings the media session id releases the waiting
        // commands below at once.
        a.Session->Client()->ApplyStatus(payload);
        // The load is answered; a later INVALID_REQUEST can no longer be taken for its failure.
        if (requestId != 0 && requestId == a.LoadRequestId) a.LoadRequestId = 0;
        if (a.Session->Client()->MediaSessionId()) {
            // The commands are moved out before they are sent, so the loop does not walk a
            // container inside m_active.
            auto queued = std::move(a.Queued);
            a.Queued.clear();
            for (auto& command : queued) {
                if (!m_active) return;
                SendMediaCommand(std::move(command));
            }
        }
        return;
    }
    // Only a failed load ends the session. With LoadRequestId 12, an INVALID_REQUEST for 12 ends
    // it, while one for 13 is merely logged below.
    if (type == "LOAD_FAILED" || (type == "INVALID_REQUEST" && requestId != 0 && requestId == a.LoadRequestId)) {
        m_log.Warning("The Cast device {Device} could not load the stream ({Type})",
                      DeviceName(*a.Session->GetCastDevice()), type);
        EndActive(CastError::LoadFailed, false, true);
        return;
    }
    if (type == "INVALID_REQUEST" || type == "INVALID_PLAYER_STATE" || type == "LOAD_CANCELLED") {
        m_log.Warning("The Cast device refused a media command ({Type}, request {RequestId})", type, requestId);
        return;
    }
    m_log.Debug("Cast media message {Type} ignored", type);
}

// Decides whether a command is sent, queued or dropped. Comparing the session keeps a late command
// of a replaced session from reaching the new one.
void CastEngine::DoMediaCommand(const std::shared_ptr<CastSessionImpl>& session, MediaCommand command) {
    if (!m_active || m_active->Session != session || m_active->Stage != Phase::Running) {
        m_log.Debug("The media command {Command} is dropped: its Cast session is not running",
                    MediaCommandName(command.What));
        return;
    }
    switch (command.What) {
        case MediaCommand::Kind::Load:
            // SendMediaCommand uses the request and its information without testing them, so they
            // must be present here.
            if (!command.Request || !command.Request->Info()) {
                m_log.Warning("A load request without media information is refused");
                return;
            }
            // A load needs no media session, since it is what brings one about, so it does not
            // wait in the queue.
            SendMediaCommand(std::move(command));
            return;
        case MediaCommand::Kind::Status:
            SendMediaStatusRequest();
            return;
        default:
            break;
    }
    if (!session->Client()->MediaSessionId()) {
        // When the queue is full the newest command is dropped; the earlier ones keep their order.
        if (m_active->Queued.size() < MaxQueuedMediaCommands) {
            m_log.Debug("The media command {Command} waits for the receiver's media session",
                        MediaCommandName(command.What));
            m_active->Queued.push_back(std::move(command));
        } else {
            m_log.Debug("The media command {Command} is dropped: too many wait for a media session",
                        MediaCommandName(command.What));
        }
        return;
    }
    SendMediaCommand(std::move(command));
}

// Builds the JSON for one command and sends it to the application. The caller must ensure that a
// session is active and, for a load, that the request is complete.
void CastEngine::SendMediaCommand(MediaCommand command) {
    Active& a = *m_active;
    const auto client = a.Session->Client();
    const auto mediaSessionId = client->MediaSessionId();
    nlohmann::json payload;
    auto kind = command.What;
    // Resolved when the command is sent, so a toggle that waited in the queue follows the status
    // just applied, not the one from when it was asked for.
    if (kind == MediaCommand::Kind::Toggle) kind = client->IsPlaying() ? MediaCommand::Kind::Pause : MediaCommand::Kind::Play;
    switch (kind) {
        case MediaCommand::Kind::Load: {
            const MediaInfo& info = *command.Request->Info();
            nlohmann::json metadata = nlohmann::json::object();
            for (const auto& [key, value] : info.Metadata().Strings()) metadata[key] = value;
            // Written after the string entries, so that an entry of the same name cannot replace
            // the number.
            metadata["metadataType"] = info.Metadata().MediaType();
            nlohmann::json media = {{"contentId", info.ContentId()},
                                    {"streamType", StreamTypeText(info.StreamType())},
                                    {"metadata", metadata}};
            if (!info.ContentType().empty()) media["contentType"] = info.ContentType();
            // Only the latest load is remembered; an INVALID_REQUEST for an earlier one is then
            // logged like any refused command.
            a.LoadRequestId = NextRequestId();
            payload = {{"type", "LOAD"},
                       {"requestId", a.LoadRequestId},
                       {"media", media},
                       {"autoplay", command.Request->Autoplay()},
                       {"currentTime", static_cast<double>(command.Request->CurrentTimeMs()) / 1000.0}};
            client->BeginLoad();
            // The address may carry a token: its host only.
            m_log.Information("Loading a stream from {Host} on {Device} ({ContentType}, from {Position} ms)",
                              HostForLog(info.ContentId()), DeviceName(*a.Session->GetCastDevice()),
                              info.ContentType(), command.Request->CurrentTimeMs());
            break;
        }
        case MediaCommand::Kind::Seek:
            payload = {{"type", "SEEK"},
                       {"requestId", NextRequestId()},
                       {"currentTime", static_cast<double>(std::max<std::int64_t>(0, command.PositionMs)) / 1000.0}};
            break;
        case MediaCommand::Kind::Play:
            payload = {{"type", "PLAY"}, {"requestId", NextRequestId()}};
            break;
        case MediaCommand::Kind::Pause:
            payload = {{"type", "PAUSE"}, {"requestId", NextRequestId()}};
            break;
        case MediaCommand::Kind::Stop:
            payload = {{"type", "STOP"}, {"requestId", NextRequestId()}};
            break;
        default:
            SendMediaStatusRequest();
            return;
    }
    // A load carries no media session id, because it asks for a new media session.
    if (kind != MediaCommand::Kind::Load && mediaSessionId) payload["mediaSessionId"] = *mediaSessionId;
    m_log.Debug("Cast media command {Command}", MediaCommandName(kind));
    Send(a.TransportId, NamespaceMedia, payload);
    // The receiver answers a LOAD with its status; every other command is followed by a request.
    if (kind != MediaCommand::Kind::Load) SendMediaStatusRequest();
}

// Does nothing unless the session is running. Each request moves the next periodic one a full
// interval on, so one sent after a command also stands in for it. HandleDeadlines passes its own
// time as sentAt; other callers leave it to the clock.
void CastEngine::SendMediaStatusRequest(std::optional<std::chrono::steady_clock::time_point> sentAt) {
    if (!m_active || m_active->Stage != Phase::Running) return;
    Active& a = *m_active;
    nlohmann::json payload = {{"type", "GET_STATUS"}, {"requestId", NextRequestId()}};
    if (auto id = a.Session->Client()->MediaSessionId()) payload["mediaSessionId"] = *id;
    Send(a.TransportId, NamespaceMedia, payload);
    a.NextStatus = sentAt.value_or(m_clock->SteadyNow()) + ChannelTimings::StatusInterval;
}

}  // namespace Tavro::Cast::Internal
