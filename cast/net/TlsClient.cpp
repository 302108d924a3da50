/*
 * Takes one socket through connecting, TLS handshake and open exchange, a step at a time and
 * without waiting. Start makes the socket, PollEvents turns the state and OpenSSL's want flags
 * into poll events, and Pump carries on from wherever the last step stopped. Outgoing bytes
 * collect in m_outgoing until the socket takes them. Failures end in Fail, which keeps the first
 * error and releases everything through Close, so callers must look at the state again after a
 * step. There is no locking: one thread at a time may use an object.
 */
#include "cast/net/TlsClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace Tavro::Cast::Net {

namespace {

// Reports the oldest queued OpenSSL error and then empties the queue, because a leftover entry
// would make SSL_get_error misjudge a later call.
std::string OpenSslError(const char* what) {
    std::string text = what;
    const unsigned long code = ERR_get_error();
    if (code != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += ": ";
        text += buffer;
    }
    ERR_clear_error();
    return text;
}

}  // namespace

TlsClient::~TlsClient() {
    Close();
}

bool TlsClient::Start(const std::string& address, std::uint16_t port) {
    Close();
    // Close may have left Closed and an old error behind; both are reset so that an object can be
    // started again.
    m_state = State::Idle;
    m_error.clear();
    m_failedBeforeOpen = false;

    // Numeric only: the address is the one discovery resolved for the device the viewer chose,
    // and it is never looked up again.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (address.empty() || getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        if (found) freeaddrinfo(found);
        Fail("not a numeric address");
        return false;
    }
    m_fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        freeaddrinfo(found);
        Fail(std::string("socket: ") + std::strerror(errno));
        return false;
    }
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const int result = ::connect(m_fd, found->ai_addr, found->ai_addrlen);
    // Saved at once, since freeaddrinfo may change errno.
    const int connectError = errno;
    freeaddrinfo(found);
    if (result != 0 && connectError != EINPROGRESS) {
        Fail(std::string("connect: ") + std::strerror(connectError));
        return false;
    }
    m_state = State::Connecting;
    // A connect that finishes immediately goes straight on to the handshake, which can fail here
    // too; hence the test of the state in the return value.
    if (result == 0) {
        m_state = State::Handshaking;
        ContinueHandshake();
    }
    return !IsClosed();
}

short TlsClient::PollEvents() const {
    switch (m_state) {
        case State::Connecting:
            return POLLOUT;
        case State::Handshaking:
            // Before OpenSSL has said what it wants, neither flag is set and the handshake waits
            // for input.
            return static_cast<short>((m_wantWrite ? POLLOUT : 0) | (m_wantRead || !m_wantWrite ? POLLIN : 0));
        case State::Open:
            return static_cast<short>(POLLIN | (m_wantWrite || !m_outgoing.empty() ? POLLOUT : 0));
        default:
            return 0;
    }
}

// The stages fall through, so one call can finish the handshake and already read data. The call
// may both append to received and close the connection, so the caller should use the bytes before
// acting on the close.
void TlsClient::Pump(std::string& received) {
    if (m_state == State::Connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        // SO_ERROR holds the outcome of the asynchronous connect, and zero counts as connected.
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        if (error == EINPROGRESS || error == EALREADY) return;
        if (error != 0) {
            Fail(std::string("connect: ") + std::strerror(error));
            return;
        }
        m_state = State::Handshaking;
    }
    if (m_state == State::Handshaking) {
        ContinueHandshake();
        if (m_state != State::Open) return;
    }
    if (m_state == State::Open) {
        ReadAvailable(received);
        // Reading may have closed the connection and freed m_ssl, so the state is tested again.
        if (m_state == State::Open) WriteQueued();
    }
}

// Builds the context and session on the first call only; later calls repeat SSL_connect on the
// same session until it succeeds or fails.
void TlsClient::ContinueHandshake() {
    if (!m_ssl) {
        m_context = SSL_CTX_new(TLS_client_method());
        if (!m_context) {
            Fail(OpenSslError("TLS context"));
            return;
        }
        SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
        // Certificate verification is off on purpose. Cast devices present self-signed certificates
        // that change, and the device authentication challenge against the maker's roots is not
        // done. The channel therefore resists passive listeners, not an impostor on the network;
        // what it carries (the stream address, which may hold a token) goes only to the address
        // that discovery resolved for the device the viewer chose.
        SSL_CTX_set_verify(m_context, SSL_VERIFY_NONE, nullptr);
        m_ssl = SSL_new(m_context);
        if (!m_ssl || SSL_set_fd(m_ssl, m_fd) != 1) {
            Fail(OpenSslError("TLS session"));
            return;
        }
        // m_outgoing may reallocate between attempts when Send appends to it; without this mode
        // OpenSSL rejects a retry from a different buffer address.
        SSL_set_mode(m_ssl, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        SSL_set_connect_state(m_ssl);
    }
    m_wantRead = m_wantWrite = false;
    const int result = SSL_connect(m_ssl);
    if (result == 1) {
        m_state = State::Open;
        return;
    }
    const int error = SSL_get_error(m_ssl, result);
    if (error == SSL_ERROR_WANT_READ) {
        m_wantRead = true;
    } else if (error == SSL_ERROR_WANT_WRITE) {
        m_wantWrite = true;
    } else {
        Fail(OpenSslError("TLS handshake"));
    }
}

void TlsClient::ReadAvailable(std::string& received) {
    char buffer[16384];
    m_wantRead = false;
    // Reads until OpenSSL has nothing more, because it can hold decrypted bytes that poll on the
    // socket would not report.
    for (;;) {
        const int count = SSL_read(m_ssl, buffer, sizeof buffer);
        if (count > 0) {
            received.append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        const int error = SSL_get_error(m_ssl, count);
        if (error == SSL_ERROR_WANT_READ) return;
        if (error == SSL_ERROR_WANT_WRITE) {
            m_wantWrite = true;
            return;
        }
        if (error == SSL_ERROR_ZERO_RETURN) {
            Fail("closed by the peer");
        } else if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
            // A zero errno here means the stream ended without a TLS close message.
            Fail(errno != 0 ? std::string("read: ") + std::strerror(errno) : std::string("closed by the peer"));
        } else {
            Fail(OpenSslError("TLS read"));
        }
        return;
    }
}

void TlsClient::WriteQueued() {
    m_wantWrite = false;
    while (!m_outgoing.empty()) {
        // An unfinished write must be repeated with its old length. With 20000 bytes queued the
        // first attempt offers 16384; if it has to wait and Send adds more, the retry still offers
        // 16384, and only then does the rest follow.
        const std::size_t length = m_retryLength != 0 ? m_retryLength : std::min<std::size_t>(m_outgoing.size(), 16384);
        const int count = SSL_write(m_ssl, m_outgoing.data(), static_cast<int>(length));
        if (count > 0) {
            m_retryLength = 0;
            m_outgoing.erase(0, static_cast<std::size_t>(count));
            continue;
        }
        const int error = SSL_get_error(m_ssl, count);
        if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) {
            m_retryLength = length;
            m_wantWrite = error == SSL_ERROR_WANT_WRITE;
            m_wantRead = error == SSL_ERROR_WANT_READ;
            return;
        }
        Fail(error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 ? std::string("write: ") + std::strerror(errno)
                                                                  : OpenSslError("TLS write"));
        return;
    }
}

// Bytes given before the channel is open wait in the queue, but Start discards what was queued
// before it. On an open channel the write is tried at once and may close the connection.
void TlsClient::Send(const std::string& bytes) {
    if (m_state == State::Closed) return;
    m_outgoing += bytes;
    if (m_state == State::Open) WriteQueued();
}

void TlsClient::FlushAndClose(std::chrono::milliseconds timeout) {
    // One end time is shared by all the waits, so repeated partial progress cannot stretch the
    // timeout.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (m_state == State::Open && !m_outgoing.empty()) {
        WriteQueued();
        if (m_state != State::Open || m_outgoing.empty()) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd descriptor{m_fd, PollEvents(), 0};
        if (::poll(&descriptor, 1, static_cast<int>(left.count())) <= 0) break;
    }
    // Sends the TLS close message without waiting for the peer's answer.
    if (m_state == State::Open && m_ssl) SSL_shutdown(m_ssl);
    Close();
}

void TlsClient::Fail(const std::string& error) {
    // The state must be read before Close changes it.
    if (m_state != State::Open) m_failedBeforeOpen = true;
    if (m_error.empty()) m_error = error;
    Close();
}

void TlsClient::Close() {
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_context) {
        SSL_CTX_free(m_context);
        m_context = nullptr;
    }
    // SSL_free leaves the descriptor open, because SSL_set_fd does not hand over its ownership.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_outgoing.clear();
    m_retryLength = 0;
    m_wantRead = m_wantWrite = false;
    // An object that was never started stays Idle; a failed Start becomes Closed because Fail has
    // already stored the error.
    if (m_state != State::Idle || !m_error.empty()) m_state = State::Closed;
}

}  // namespace Tavro::Cast::Net
