#pragma once

// Frames on the Cast channel: a 4-byte big-endian length (1 to 65,536) followed by that many bytes
// of an encoded CastMessage. The reader takes the bytes in whatever chunks the socket gives and
// yields whole messages; anything malformed (a bad length, a message that does not decode, a text
// payload that is not JSON) is a final verdict: the channel must be closed.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cast/wire/CastMessage.h"

namespace Tavro::Cast::Wire {

inline constexpr std::size_t MaxFrameBody = 64 * 1024;

// A message as the reader gives it: the text payload already parsed (null for binary payloads).
struct IncomingMessage {
    CastMessage Message;
    nlohmann::json Payload;
};

// The frame for a message; empty when the encoded message would not fit in a frame.
std::string EncodeFrame(const CastMessage& message);

// A text message with a JSON payload, from this sender or to it.
CastMessage MakeJsonMessage(std::string sourceId, std::string destinationId, std::string ns,
                            const nlohmann::json& payload);

class FrameReader {
public:
    // Adds bytes; after a malformed frame, further bytes are ignored.
    void Feed(std::string_view bytes);
    bool IsMalformed() const { return m_malformed; }
    // The next whole message, in order (the ones before a malformed frame are still given).
    std::optional<IncomingMessage> Next();

private:
    void Parse();

    std::string m_buffer;
    std::deque<IncomingMessage> m_ready;
    bool m_malformed = false;
};

}  // namespace Tavro::Cast::Wire
