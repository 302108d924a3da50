#pragma once

// A Cast receiver for tests: a TLS server on 127.0.0.1 with a certificate it makes itself, speaking
// the framed protocol. It answers like the default media receiver unless told otherwise, records
// every message it gets, and can misbehave on purpose (refuse, go silent, close, send bad frames).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cast/CastFramework.h"

namespace Tavro::Cast::Testing {

class FakeReceiver {
public:
    struct Received {
        std::string SourceId;
        std::string DestinationId;
        std::string Namespace;
        nlohmann::json Payload;  // the parsed JSON text
    };

    FakeReceiver();  // listens on 127.0.0.1 at a free port
    ~FakeReceiver();
    FakeReceiver(const FakeReceiver&) = delete;
    FakeReceiver& operator=(const FakeReceiver&) = delete;

    // A device that points at this receiver.
    CastDevice Device(std::string friendlyName = "Living room TV") const;
    std::uint16_t Port() const;

    // Behaviour; set before the sender connects, or at any time.
    void RefuseLaunch(bool refuse);          // LAUNCH_ERROR instead of RECEIVER_STATUS
    void FailLoad(bool fail);                // LOAD_FAILED instead of MEDIA_STATUS
    void AnswerHeartbeat(bool answer);       // PONG to PING
    void SetSilent(bool silent);             // sends nothing at all (not even PING or statuses)
    void SetDuration(double seconds);        // the duration MEDIA_STATUS reports; 0: none
    void SetAppRunning(bool running);        // the media receiver already runs (a join, not a launch)
    void IgnoreLaunch(bool ignore);          // no answer at all to LAUNCH (heartbeats still answered)

    // Actions.
    void CloseConnection();                  // closes the TLS connection
    void SendRawFrame(const std::string& bytes);  // sends these bytes as they are, after the handshake
    void SendMediaStatus(double currentTime, const std::string& playerState);  // PLAYING, PAUSED, BUFFERING, IDLE

    // Waiting (the pumping is the receiver's own thread): true when the condition held in time.
    bool WaitForConnection(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool WaitForDisconnect(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Waits until a message of this namespace and "type" has come (count: how many in total).
    bool WaitForMessage(const std::string& ns, const std::string& type, std::size_t count = 1,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));
    std::vector<Received> Messages() const;
    std::vector<Received> MessagesOfType(const std::string& type) const;

    // The receiver's media state, as the commands changed it.
    double CurrentTime() const;
    std::string PlayerState() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace Tavro::Cast::Testing
