#pragma once

// The sender's end of the channel: a non-blocking TCP connection to a numeric address, then TLS.
// The I/O thread drives it from its poll loop (Fd, PollEvents, Pump); nothing here blocks except
// the bounded flush before a close.

#include <chrono>
#include <cstdint>
#include <string>

struct ssl_ctx_st;
struct ssl_st;

namespace Tavro::Cast::Net {

class TlsClient {
public:
    enum class State { Idle, Connecting, Handshaking, Open, Closed };

    TlsClient() = default;
    ~TlsClient();
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    // Starts connecting to a numeric IPv4 or IPv6 address (an IPv6 address may carry a zone,
    // "fe80::1%eth0"); a host name is refused, never resolved. False (and Error()) when it cannot start.
    bool Start(const std::string& address, std::uint16_t port);

    int Fd() const { return m_fd; }
    State CurrentState() const { return m_state; }
    bool IsOpen() const { return m_state == State::Open; }
    bool IsClosed() const { return m_state == State::Closed; }
    // Why the connection closed or failed; "closed by the peer" after an orderly end.
    const std::string& Error() const { return m_error; }
    // True when the connection closed before it was ever open.
    bool FailedBeforeOpen() const { return m_failedBeforeOpen; }

    // The poll events to wait for now.
    short PollEvents() const;
    // Advances the connection after poll reported events: finishes the connect and the handshake,
    // reads what has come (appended to received) and writes what is queued.
    void Pump(std::string& received);

    // Queues bytes; they go out from the next Pump (or Flush).
    void Send(const std::string& bytes);
    // Writes what is queued, waiting on the socket for at most timeout; then closes.
    void FlushAndClose(std::chrono::milliseconds timeout);
    void Close();

private:
    void Fail(const std::string& error);
    void ContinueHandshake();
    void ReadAvailable(std::string& received);
    void WriteQueued();

    int m_fd = -1;
    ssl_ctx_st* m_context = nullptr;
    ssl_st* m_ssl = nullptr;
    State m_state = State::Idle;
    std::string m_error;
    bool m_failedBeforeOpen = false;
    bool m_wantRead = false;
    bool m_wantWrite = false;
    std::string m_outgoing;
    std::size_t m_retryLength = 0;  // a write that must be repeated with the same length
};

}  // namespace Tavro::Cast::Net
