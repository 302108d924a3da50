/*
 * Puts messages into length-prefixed frames and recovers them from a byte stream. Feed collects
 * bytes and parses at once, moving each complete message to a queue that Next empties, so the
 * malformed verdict can be set while earlier messages still wait there.
 */
#include "cast/wire/Frames.h"

#include <cstdint>

namespace Tavro::Cast::Wire {

std::string EncodeFrame(const CastMessage& message) {
    const std::string body = EncodeCastMessage(message);
    // An empty result means nothing may be sent; a frame over the limit would be refused by a
    // reader like the one below.
    if (body.empty() || body.size() > MaxFrameBody) return {};
    const auto length = static_cast<std::uint32_t>(body.size());
    std::string frame;
    frame.reserve(4 + body.size());
    frame.push_back(static_cast<char>((length >> 24) & 0xFF));
    frame.push_back(static_cast<char>((length >> 16) & 0xFF));
    frame.push_back(static_cast<char>((length >> 8) & 0xFF));
    frame.push_back(static_cast<char>(length & 0xFF));
    frame += body;
    return frame;
}

CastMessage MakeJsonMessage(std::string sourceId, std::string destinationId, std::string ns,
                            const nlohmann::json& payload) {
    CastMessage message;
    message.SourceId = std::move(sourceId);
    message.DestinationId = std::move(destinationId);
    message.Namespace = std::move(ns);
    message.Type = PayloadType::String;
    // The replace handler swaps invalid UTF-8 for U+FFFD; the default handler would throw.
    message.PayloadUtf8 = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return message;
}

void FrameReader::Feed(std::string_view bytes) {
    if (m_malformed || bytes.empty()) return;
    m_buffer.append(bytes);
    Parse();
}

std::optional<IncomingMessage> FrameReader::Next() {
    if (m_ready.empty()) return std::nullopt;
    IncomingMessage message = std::move(m_ready.front());
    m_ready.pop_front();
    return message;
}

void FrameReader::Parse() {
    std::size_t offset = 0;
    while (!m_malformed && m_buffer.size() - offset >= 4) {
        const auto* head = reinterpret_cast<const unsigned char*>(m_buffer.data() + offset);
        const std::uint32_t length = (std::uint32_t{head[0]} << 24) | (std::uint32_t{head[1]} << 16) |
                                     (std::uint32_t{head[2]} << 8) | std::uint32_t{head[3]};
        // Judged before waiting for the body, so a claimed length of 4 GiB cannot make the buffer
        // grow towards it.
        if (length == 0 || length > MaxFrameBody) {
            m_malformed = true;
            break;
        }
        if (m_buffer.size() - offset - 4 < length) break;  // the rest has not come yet
        auto decoded = DecodeCastMessage(std::string_view(m_buffer).substr(offset + 4, length));
        offset += 4 + length;
        if (!decoded) {
            m_malformed = true;
            break;
        }
        IncomingMessage incoming{std::move(*decoded), nullptr};
        if (incoming.Message.Type == PayloadType::String) {
            // With exceptions off, bad JSON comes back as a discarded value. An empty text payload
            // fails here too.
            incoming.Payload = nlohmann::json::parse(incoming.Message.PayloadUtf8, nullptr, false);
            if (incoming.Payload.is_discarded()) {
                m_malformed = true;
                break;
            }
        }
        m_ready.push_back(std::move(incoming));
    }
    // Consumed frames are removed once, after the loop, which avoids shifting the buffer for each
    // message.
    if (m_malformed)
        m_buffer.clear();
    else
        m_buffer.erase(0, offset);
}

}  // namespace Tavro::Cast::Wire
