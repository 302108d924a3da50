/*
 * Runs a small TLS server on one background thread that takes one client at a time, records the
 * messages it reads and answers them from flags the test sets. The thread alone owns the client
 * socket, the TLS object and the frame reader, so calls from a test that touch the connection are
 * queued as actions and wake the thread through an eventfd. Bytes go from the socket to the frame
 * reader, then to Handle, which changes the media state and replies. Flags, records and media
 * state are shared under one mutex, and a condition variable wakes tests that wait for connections
 * or messages.
 */
#include "cast/testing/FakeReceiver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "cast/wire/Frames.h"
#include "cast/wire/Namespaces.h"

namespace Tavro::Cast::Testing {

namespace {

using Wire::NamespaceConnection;
using Wire::NamespaceHeartbeat;
using Wire::NamespaceMedia;
using Wire::NamespaceReceiver;

constexpr const char* DefaultMediaReceiver = "CC1AD845";
// Media messages are handled only when they are addressed to this id, which a sender learns from
// the applications list in RECEIVER_STATUS.
constexpr const char* TransportId = "fake-transport-1";
constexpr const char* ReceiverSessionId = "fake-session-1";

// A key and a self-signed certificate made at start; nothing is read from disk.
SSL_CTX* MakeServerContext() {
    // The key and the certificate are local references. The TLS context takes its own references
    // to both, which is why they are freed below even on success.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("FakeReceiver: no key");
    X509* certificate = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Validity starts an hour in the past, so a small clock difference does not make the
    // certificate "not yet valid". It ends a day from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("fake-receiver"), -1,
                               -1, 0);
    // Issuer and subject are the same name, and the certificate is signed with its own key, so a
    // client that checks chains against a trust store will not accept it.
    X509_set_issuer_name(certificate, name);
    if (X509_sign(certificate, key, EVP_sha256()) <= 0) {
        X509_free(certificate);
        EVP_PKEY_free(key);
        throw std::runtime_error("FakeReceiver: the certificate could not be signed");
    }
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    const bool ok = SSL_CTX_use_certificate(context, certificate) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1;
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!ok) {
        SSL_CTX_free(context);
        throw std::runtime_error("FakeReceiver: the certificate could not be used");
    }
    return context;
}

// Gives 0 when the id is absent or is not an integer, so an answer can still be built for such a
// request.
int RequestIdOf(const nlohmann::json& payload) {
    auto id = payload.find("requestId");
    return id != payload.end() && id->is_number_integer() ? id->get<int>() : 0;
}

}  // namespace

struct FakeReceiver::State {
    SSL_CTX* Context = nullptr;
    int ListenFd = -1;
    int WakeFd = -1;
    // Written before the thread starts and not changed afterwards, so it is read without the
    // mutex.
    std::uint16_t Port = 0;
    std::thread Thread;
    // Atomic because the loop reads it without taking the mutex.
    std::atomic<bool> Stopping{false};

    // Guards the flags, the records, the media state and the action queue below. It is not
    // recursive, so a method that locks it must not be called with it held.
    mutable std::mutex Mutex;
    // Notified when a connection opens or closes and when a message is recorded. Changes to the
    // media state alone do not notify it.
    std::condition_variable Changed;
    // Behaviour.
    bool RefuseLaunch = false;
    bool FailLoad = false;
    bool AnswerHeartbeat = true;
    bool Silent = false;
    bool AppRunning = false;
    bool IgnoreLaunch = false;
    double Duration = 0;
    // What happened.
    std::vector<Received> Messages;
    int Connections = 0;
    int Disconnects = 0;
    bool Connected = false;
    // The media state.
    std::int64_t MediaSessionId = 0;
    double CurrentTime = 0;
    std::string PlayerState = "IDLE";
    std::string ContentId;
    std::string ContentType;
    std::string StreamType;
    // Work for the thread.
    std::deque<std::function<void()>> Actions;

    // The thread's own.
    int ClientFd = -1;
    SSL* Ssl = nullptr;
    std::unique_ptr<Wire::FrameReader> Reader;

    // Callable from any thread. The action runs later on the receiver's thread with the mutex
    // free, so it may lock it itself.
    void Post(std::function<void()> action) {
        {
            std::lock_guard lock(Mutex);
            Actions.push_back(std::move(action));
        }
        // The wake comes after the push, so the woken thread finds the action in the queue. If the
        // write failed, the poll timeout in Run would still get to it within about 100 ms.
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(WakeFd, &one, sizeof one);
    }

    void Run() {
        // Writing to a socket the peer has closed raises SIGPIPE, which by default ends the whole
        // test process. Blocked in this thread, it leaves just a write error, which WriteRaw turns
        // into a disconnect.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        while (!Stopping.load()) {
            // The listening socket is watched only while there is no client. A second sender
            // therefore waits in the listen backlog until the first has gone.
            pollfd descriptors[2] = {{WakeFd, POLLIN, 0}, {ClientFd >= 0 ? ClientFd : ListenFd, POLLIN, 0}};
            // A failed poll, for example one interrupted by a signal, goes back to the Stopping
            // check.
            if (::poll(descriptors, 2, 100) < 0) continue;
            if (descriptors[0].revents) {
                std::uint64_t value = 0;
                // The first read returns the eventfd's counter and resets it to 0. The next one
                // fails because the descriptor is non-blocking, which ends the loop. Draining
                // before RunActions means a Post that arrives in between leaves the counter set
                // for the next round.
                while (::read(WakeFd, &value, sizeof value) > 0) {
                }
            }
            RunActions();
            // These results were taken before the actions ran. If an action has just closed the
            // client, Accept runs instead, and returns at once when nobody is waiting because the
            // listening socket is non-blocking.
            if (descriptors[1].revents == 0) continue;
            if (ClientFd < 0)
                Accept();
            else
                ReadClient();
        }
        // Reached once Stopping is seen. Actions still in the queue at that point are not run.
        Disconnect();
    }

    void RunActions() {
        // Takes one action at a time and runs it after releasing the mutex. Disconnect and the
        // action of SendMediaStatus lock it themselves and would deadlock otherwise.
        for (;;) {
            std::function<void()> action;
            {
                std::lock_guard lock(Mutex);
                if (Actions.empty()) return;
                action = std::move(Actions.front());
                Actions.pop_front();
            }
            action();
        }
    }

    void Accept() {
        // The accepted socket is blocking, unlike the listening one, so the handshake below can be
        // a single call.
        const int fd = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        // Without these five-second limits, a peer that connects and then sends nothing would hold
        // the thread in SSL_accept, and the destructor would wait in join.
        timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        SSL* ssl = SSL_new(Context);
        SSL_set_fd(ssl, fd);
        // A failed handshake is not counted in Connections and does not wake WaitForConnection.
        if (SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            ::close(fd);
            return;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ClientFd = fd;
        Ssl = ssl;
        // A new reader for each connection keeps bytes left from an earlier client out of this
        // one's frames.
        Reader = std::make_unique<Wire::FrameReader>();
        // Connected is published last, when the socket, the TLS object and the reader are in
        // place.
        std::lock_guard lock(Mutex);
        ++Connections;
        Connected = true;
        Changed.notify_all();
    }

    void Disconnect() {
        // With no client this does nothing, so repeated calls count one disconnect per connection.
        if (ClientFd < 0) return;
        SSL_shutdown(Ssl);
        // SSL_set_fd does not give the descriptor to the TLS object, so it needs its own close.
        SSL_free(Ssl);
        Ssl = nullptr;
        ::close(ClientFd);
        ClientFd = -1;
        std::lock_guard lock(Mutex);
        ++Disconnects;
        Connected = false;
        Changed.notify_all();
    }

    void ReadClient() {
        char buffer[16384];
        // Reads until TLS has nothing more to give. Decrypted bytes can wait inside the TLS
        // object, where poll on the socket does not see them, so stopping early could leave a
        // message lying there.
        for (;;) {
            const int count = SSL_read(Ssl, buffer, sizeof buffer);
            if (count > 0) {
                Reader->Feed(std::string_view(buffer, static_cast<std::size_t>(count)));
                // One read may complete several frames or none, so the reader is asked until it
                // has no more.
                while (auto incoming = Reader->Next()) {
                    try {
                        Handle(*incoming);
                    } catch (const std::exception&) {
                        // A payload of an unexpected shape: the fake ignores it.
                    }
                    // Handling a message may write a reply, and a failed write disconnects. Ssl is
                    // then null and must not be read again.
                    if (ClientFd < 0) return;
                }
                if (ClientFd < 0) return;
                if (Reader->IsMalformed()) {
                    Disconnect();
                    return;
                }
                continue;
            }
            // Wanting more input is the normal end of a round. Other results, including an orderly
            // close by the peer, end the connection.
            if (SSL_get_error(Ssl, count) == SSL_ERROR_WANT_READ) return;
            Disconnect();
            return;
        }
    }

    // Does nothing without a client. It may call Disconnect, which locks the mutex, so it must not
    // be called with the mutex held.
    void WriteRaw(const std::string& bytes) {
        if (ClientFd < 0) return;
        std::size_t done = 0;
        while (done < bytes.size()) {
            // After a "want" result, done has not moved, so the retry passes the same pointer and
            // length. OpenSSL requires that of a repeated write.
            const int count = SSL_write(Ssl, bytes.data() + done, static_cast<int>(bytes.size() - done));
            if (count > 0) {
                done += static_cast<std::size_t>(count);
                continue;
            }
            const int error = SSL_get_error(Ssl, count);
            if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ) {
                Disconnect();
                return;
            }
            // TLS may need to read before it can go on writing, so the direction to wait for comes
            // from the error.
            pollfd descriptor{ClientFd, static_cast<short>(error == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
            ::poll(&descriptor, 1, 1000);
        }
    }

    void Reply(const std::string& source, const std::string& destination, const char* ns, const nlohmann::json& payload) {
        {
            // Silent is checked here and not in WriteRaw, so it holds back answers to messages but
            // not frames a test sends itself. The lock ends before the write because WriteRaw may
            // need it.
            std::lock_guard lock(Mutex);
            if (Silent) return;
        }
        WriteRaw(Wire::EncodeFrame(Wire::MakeJsonMessage(source, destination, ns, payload)));
    }

    nlohmann::json ReceiverStatus(int requestId) {
        std::lock_guard lock(Mutex);
        // Created as an array so that, with no app running, the field is sent as an empty list and
        // not as null.
        nlohmann::json applications = nlohmann::json::array();
        if (AppRunning)
            applications.push_back({{"appId", DefaultMediaReceiver},
                                    {"displayName", "Default Media Receiver"},
                                    {"sessionId", ReceiverSessionId},
                                    {"transportId", TransportId},
                                    {"namespaces", {{{"name", NamespaceMedia}}}}});
        return {{"type", "RECEIVER_STATUS"},
                {"requestId", requestId},
                {"status", {{"applications", applications}, {"volume", {{"level", 1.0}, {"muted", false}}}}}};
    }

    // Called with the mutex held.
    nlohmann::json MediaStatusLocked(int requestId) const {
        nlohmann::json statuses = nlohmann::json::array();
        // Session id 0 means nothing is loaded, and the status list is then empty.
        if (MediaSessionId != 0) {
            nlohmann::json media = {{"contentId", ContentId}, {"streamType", StreamType}, {"contentType", ContentType}};
            // A duration of 0 or less leaves the field out altogether.
            if (Duration > 0) media["duration"] = Duration;
            statuses.push_back({{"mediaSessionId", MediaSessionId},
                                {"playbackRate", 1},
                                {"playerState", PlayerState},
                                {"currentTime", CurrentTime},
                                {"supportedMediaCommands", 15},
                                {"media", media}});
        }
        return {{"type", "MEDIA_STATUS"}, {"requestId", requestId}, {"status", statuses}};
    }

    void Handle(const Wire::IncomingMessage& incoming) {
        const auto& message = incoming.Message;
        const nlohmann::json& payload = incoming.Payload;
        {
            // Recorded before any answer is built or sent. A test woken by the message can
            // therefore not assume that the reply has gone out or that the media state has
            // changed.
            std::lock_guard lock(Mutex);
            Messages.push_back({message.SourceId, message.DestinationId, message.Namespace, payload});
            Changed.notify_all();
        }
        // A payload that is not an object stays in the records but gets no answer.
        if (!payload.is_object()) return;
        // A "type" that is not a string makes value() throw. ReadClient catches it, and the
        // connection stays open.
        const std::string type = payload.value("type", "");
        const int requestId = RequestIdOf(payload);
        const std::string& sender = message.SourceId;

        if (message.Namespace == NamespaceHeartbeat) {
            bool answer = false;
            {
                std::lock_guard lock(Mutex);
                answer = AnswerHeartbeat;
            }
            // The answer swaps the two ids of the PING, so it comes from whichever id the sender
            // addressed.
            if (type == "PING" && answer) Reply(message.DestinationId, sender, NamespaceHeartbeat, {{"type", "PONG"}});
            return;
        }
        if (message.Namespace == NamespaceReceiver) {
            if (type == "GET_STATUS") {
                Reply(Wire::ReceiverId, sender, NamespaceReceiver, ReceiverStatus(requestId));
            } else if (type == "LAUNCH") {
                bool refuse = false;
                {
                    std::lock_guard lock(Mutex);
                    // Checked before anything else, so ignoring wins over refusing, and the app is
                    // not marked as running.
                    if (IgnoreLaunch) return;
                    // An app id other than the default media receiver's, or none at all, is
                    // refused even when RefuseLaunch is off.
                    refuse = RefuseLaunch || payload.value("appId", "") != DefaultMediaReceiver;
                    if (!refuse) AppRunning = true;
                }
                if (refuse)
                    Reply(Wire::ReceiverId, sender, NamespaceReceiver,
                          {{"type", "LAUNCH_ERROR"}, {"requestId", requestId}, {"reason", "NOT_FOUND"}});
                else
                    Reply(Wire::ReceiverId, sender, NamespaceReceiver, ReceiverStatus(requestId));
            } else if (type == "STOP") {
                {
                    // Stopping the app also drops the media session. The id restarts from 0, so
                    // the next LOAD gets 1 again.
                    std::lock_guard lock(Mutex);
                    AppRunning = false;
                    MediaSessionId = 0;
                    PlayerState = "IDLE";
                }
                Reply(Wire::ReceiverId, sender, NamespaceReceiver, ReceiverStatus(requestId));
            }
            return;
        }
        if (message.Namespace == NamespaceMedia && message.DestinationId == TransportId) HandleMedia(type, requestId, payload, sender);
    }

    void HandleMedia(const std::string& type, int requestId, const nlohmann::json& payload, const std::string& sender) {
        // Built under the lock and sent after it, because Reply takes the same mutex.
        nlohmann::json answer;
        {
            std::lock_guard lock(Mutex);
            if (type == "LOAD") {
                // A failed load leaves the session id and the state of the previous media as they
                // were.
                if (FailLoad) {
                    answer = {{"type", "LOAD_FAILED"}, {"requestId", requestId}};
                } else {
                    // Each successful load gets a new id, which makes commands for the previous
                    // media stale. After two loads the id is 2, and a PAUSE that names 1 gets
                    // INVALID_REQUEST.
                    ++MediaSessionId;
                    const auto& media = payload.value("media", nlohmann::json::object());
                    ContentId = media.value("contentId", "");
                    ContentType = media.value("contentType", "");
                    StreamType = media.value("streamType", "");
                    CurrentTime = payload.value("currentTime", 0.0);
                    // Playback starts unless the request says autoplay is false.
                    PlayerState = payload.value("autoplay", true) ? "PLAYING" : "PAUSED";
                    answer = MediaStatusLocked(requestId);
                }
            } else if (type == "GET_STATUS") {
                answer = MediaStatusLocked(requestId);
            } else if (type == "SEEK" || type == "PLAY" || type == "PAUSE" || type == "STOP") {
                // A command without an id is read as -1, which no session has, so it is rejected
                // like a wrong id.
                if (MediaSessionId == 0 || payload.value("mediaSessionId", std::int64_t{-1}) != MediaSessionId) {
                    answer = {{"type", "INVALID_REQUEST"}, {"requestId", requestId}, {"reason", "INVALID_MEDIA_SESSION_ID"}};
                } else {
                    // A SEEK without a time keeps the current position.
                    if (type == "SEEK") CurrentTime = payload.value("currentTime", CurrentTime);
                    if (type == "PLAY") PlayerState = "PLAYING";
                    if (type == "PAUSE") PlayerState = "PAUSED";
                    // The session id stays, so the status still lists the media, now as IDLE. The
                    // receiver's own STOP in Handle clears it.
                    if (type == "STOP") PlayerState = "IDLE";
                    answer = MediaStatusLocked(requestId);
                }
            } else {
                return;
            }
        }
        Reply(TransportId, sender, NamespaceMedia, answer);
    }
};

FakeReceiver::FakeReceiver() : m_state(std::make_unique<State>()) {
    auto& s = *m_state;
    // Made first: if this throws, no descriptor is open yet.
    s.Context = MakeServerContext();
    s.WakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    s.ListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port. getsockname then writes the chosen one into
    // address, where it is read below.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (s.WakeFd < 0 || s.ListenFd < 0 || ::bind(s.ListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.ListenFd, 4) != 0 || ::getsockname(s.ListenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when the constructor throws, so what was opened has to be
        // released here.
        if (s.ListenFd >= 0) ::close(s.ListenFd);
        if (s.WakeFd >= 0) ::close(s.WakeFd);
        SSL_CTX_free(s.Context);
        throw std::runtime_error("FakeReceiver: cannot listen on 127.0.0.1");
    }
    s.Port = ntohs(address.sin_port);
    // Started last, when all that Run uses is set. The raw pointer stays valid because the
    // destructor joins the thread before m_state is destroyed.
    s.Thread = std::thread([state = m_state.get()] { state->Run(); });
}

FakeReceiver::~FakeReceiver() {
    // Set before the empty action is posted, so the loop that wakes for it sees the flag without
    // waiting for the poll timeout.
    m_state->Stopping.store(true);
    m_state->Post([] {});
    // The thread uses the descriptors and the TLS context until it ends, so they are released only
    // after the join.
    m_state->Thread.join();
    ::close(m_state->ListenFd);
    ::close(m_state->WakeFd);
    SSL_CTX_free(m_state->Context);
}

CastDevice FakeReceiver::Device(std::string friendlyName) const {
    CastDevice device;
    // The port makes the id differ between receivers alive at the same time: port 40001 gives
    // "fake-receiver-40001".
    device.DeviceId = "fake-receiver-" + std::to_string(m_state->Port);
    device.FriendlyName = std::move(friendlyName);
    device.Address = "127.0.0.1";
    device.Port = m_state->Port;
    device.ReceiverId = "fake";
    return device;
}

std::uint16_t FakeReceiver::Port() const { return m_state->Port; }

void FakeReceiver::RefuseLaunch(bool refuse) {
    std::lock_guard lock(m_state->Mutex);
    m_state->RefuseLaunch = refuse;
}

void FakeReceiver::FailLoad(bool fail) {
    std::lock_guard lock(m_state->Mutex);
    m_state->FailLoad = fail;
}

void FakeReceiver::AnswerHeartbeat(bool answer) {
    std::lock_guard lock(m_state->Mutex);
    m_state->AnswerHeartbeat = answer;
}

void FakeReceiver::SetSilent(bool silent) {
    std::lock_guard lock(m_state->Mutex);
    m_state->Silent = silent;
}

void FakeReceiver::SetDuration(double seconds) {
    std::lock_guard lock(m_state->Mutex);
    m_state->Duration = seconds;
}

// Sends nothing by itself. A sender sees the change in the next RECEIVER_STATUS it gets.
void FakeReceiver::SetAppRunning(bool running) {
    std::lock_guard lock(m_state->Mutex);
    m_state->AppRunning = running;
}

void FakeReceiver::IgnoreLaunch(bool ignore) {
    std::lock_guard lock(m_state->Mutex);
    m_state->IgnoreLaunch = ignore;
}

// Returns before the connection is closed. Use WaitForDisconnect to know that it happened.
void FakeReceiver::CloseConnection() {
    m_state->Post([state = m_state.get()] { state->Disconnect(); });
}

void FakeReceiver::SendRawFrame(const std::string& bytes) {
    // The bytes are copied into the action because the caller's string may be gone when it runs.
    // Without a client at that moment they are dropped, so wait for the connection first.
    m_state->Post([state = m_state.get(), bytes] { state->WriteRaw(bytes); });
}

void FakeReceiver::SendMediaStatus(double currentTime, const std::string& playerState) {
    m_state->Post([state = m_state.get(), currentTime, playerState] {
        nlohmann::json status;
        {
            std::lock_guard lock(state->Mutex);
            // Without a loaded session one is made up, since the status list would otherwise be
            // empty. A LOAD after that gets id 2.
            if (state->MediaSessionId == 0) state->MediaSessionId = 1;
            state->CurrentTime = currentTime;
            state->PlayerState = playerState;
            // Request id 0 and the destination "*" mark a status that answers no particular
            // request.
            status = state->MediaStatusLocked(0);
        }
        state->WriteRaw(Wire::EncodeFrame(Wire::MakeJsonMessage(TransportId, "*", NamespaceMedia, status)));
    });
}

bool FakeReceiver::WaitForConnection(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_state->Mutex);
    return m_state->Changed.wait_for(lock, timeout, [&] { return m_state->Connected; });
}

bool FakeReceiver::WaitForDisconnect(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_state->Mutex);
    return m_state->Changed.wait_for(lock, timeout, [&] {
        // The count tells a closed connection from one that has never existed. After a reconnect
        // this is false again.
        return m_state->Connections > 0 && !m_state->Connected;
    });
}

bool FakeReceiver::WaitForMessage(const std::string& ns, const std::string& type, std::size_t count,
                                  std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_state->Mutex);
    return m_state->Changed.wait_for(lock, timeout, [&] {
        // Counts from the start of the records and not from this call. To wait for one more
        // message, pass the number already seen plus one.
        std::size_t found = 0;
        for (const auto& message : m_state->Messages)
            if (message.Namespace == ns && message.Payload.is_object() && message.Payload.value("type", "") == type)
                ++found;
        return found >= count;
    });
}

std::vector<FakeReceiver::Received> FakeReceiver::Messages() const {
    // The caller gets a copy, which later messages do not change.
    std::lock_guard lock(m_state->Mutex);
    return m_state->Messages;
}

std::vector<FakeReceiver::Received> FakeReceiver::MessagesOfType(const std::string& type) const {
    std::lock_guard lock(m_state->Mutex);
    std::vector<Received> found;
    for (const auto& message : m_state->Messages)
        if (message.Payload.is_object() && message.Payload.value("type", "") == type) found.push_back(message);
    return found;
}

double FakeReceiver::CurrentTime() const {
    // The position moves only through LOAD, SEEK and SendMediaStatus. It does not advance with
    // time while PLAYING.
    std::lock_guard lock(m_state->Mutex);
    return m_state->CurrentTime;
}

std::string FakeReceiver::PlayerState() const {
    std::lock_guard lock(m_state->Mutex);
    return m_state->PlayerState;
}

}  // namespace Tavro::Cast::Testing
