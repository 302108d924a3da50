#pragma once

// The framed message of the Cast channel: a hand-written protobuf encoding of its seven fields
// (protocol version, source, destination, namespace, payload type and the text or binary payload).
// Decoding skips unknown fields by their wire type and checks every length and bound.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tavro::Cast::Wire {

enum class PayloadType : std::int32_t { String = 0, Binary = 1 };

struct CastMessage {
    std::int32_t ProtocolVersion = 0;  // 0: CASTV2_1_0
    std::string SourceId;
    std::string DestinationId;
    std::string Namespace;
    PayloadType Type = PayloadType::String;
    std::string PayloadUtf8;    // with PayloadType::String
    std::string PayloadBinary;  // with PayloadType::Binary

    bool operator==(const CastMessage&) const = default;
};

inline constexpr const char* SenderId = "sender-0";
inline constexpr const char* ReceiverId = "receiver-0";

std::string EncodeCastMessage(const CastMessage& message);
// None when the bytes are not a well-formed message with every required field.
std::optional<CastMessage> DecodeCastMessage(std::string_view bytes);

}  // namespace Tavro::Cast::Wire
