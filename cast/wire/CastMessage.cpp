/*
 * Translates between a CastMessage and its protobuf bytes. Encoding appends tag and value pairs to
 * a string through the Put helpers. Decoding moves a Cursor over the input, first consuming each
 * value by its wire type and then storing it by its field number, so unknown fields need no
 * handling of their own. A failed read or check ends the decode with no message, and presence
 * flags settle at the end whether the required fields were there.
 */
#include "cast/wire/CastMessage.h"

#include <limits>

namespace Tavro::Cast::Wire {

namespace {

// These values fill the low three bits of a tag. The enum is unscoped so that they convert to
// integers in PutTag and serve as case labels in the decoder.
enum WireType : std::uint32_t { Varint = 0, Fixed64 = 1, LengthDelimited = 2, Fixed32 = 5 };

enum Field : std::uint32_t {
    FieldProtocolVersion = 1,
    FieldSourceId = 2,
    FieldDestinationId = 3,
    FieldNamespace = 4,
    FieldPayloadType = 5,
    FieldPayloadUtf8 = 6,
    FieldPayloadBinary = 7,
};

// Emits the low seven bits first and marks every byte except the last with 0x80: 300 becomes 0xAC
// 0x02. Zero skips the loop and still gets its one byte.
void PutVarint(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

void PutTag(std::string& out, std::uint32_t field, WireType type) {
    // The field is widened before the shift so that large numbers keep their top bits. Field 4
    // with type 2 gives 0x22.
    PutVarint(out, (static_cast<std::uint64_t>(field) << 3) | type);
}

void PutString(std::string& out, std::uint32_t field, std::string_view value) {
    PutTag(out, field, LengthDelimited);
    PutVarint(out, value.size());
    out.append(value);
}

void PutEnum(std::string& out, std::uint32_t field, std::int32_t value) {
    PutTag(out, field, Varint);
    // Negative enum values are sign-extended to 64 bits, as protobuf does.
    PutVarint(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

// Reads the message's bytes front to back; every read checks the bytes left.
class Cursor {
public:
    // The cursor holds a view, not a copy, so the bytes must outlive it and the views it hands
    // out.
    explicit Cursor(std::string_view bytes) : m_bytes(bytes) {}

    bool AtEnd() const { return m_position == m_bytes.size(); }

    // At most ten bytes; the tenth may carry only the top bit of a 64-bit value.
    bool ReadVarint(std::uint64_t& value) {
        value = 0;
        for (int i = 0; i < 10; ++i) {
            if (m_position >= m_bytes.size()) return false;
            // Going through an unsigned byte matters where char is signed: 0x80 would otherwise
            // become negative and break the comparison and the masks.
            const auto byte = static_cast<std::uint8_t>(m_bytes[m_position++]);
            // The tenth byte is shifted by 63, so 0x01 sets the highest bit and anything larger
            // would lose bits. This also catches a continuation bit there, since that makes the
            // byte at least 0x80.
            if (i == 9 && byte > 0x01) return false;
            value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
            if ((byte & 0x80) == 0) return true;
        }
        return false;
    }

    bool ReadLengthDelimited(std::string_view& value) {
        std::uint64_t length = 0;
        if (!ReadVarint(length)) return false;
        // Compares with the bytes left instead of adding to the position, because a length near
        // 2^64 would wrap the sum. The subtraction cannot wrap, as the position never passes the
        // end.
        if (length > m_bytes.size() - m_position) return false;
        value = m_bytes.substr(m_position, static_cast<std::size_t>(length));
        m_position += static_cast<std::size_t>(length);
        return true;
    }

    bool Skip(std::size_t count) {
        if (count > m_bytes.size() - m_position) return false;
        m_position += count;
        return true;
    }

private:
    std::string_view m_bytes;
    std::size_t m_position = 0;
};

// An enum field: a 64-bit varint whose value must fit in 32 signed bits (negative values come
// sign-extended).
bool ToEnum(std::uint64_t raw, std::int32_t& value) {
    // Reading the raw value as signed turns 2^64-1 into -1, which fits, while 0x100000000 stays
    // 4,294,967,296 and is refused. The output is left unchanged on refusal.
    const auto signedValue = static_cast<std::int64_t>(raw);
    if (signedValue < std::numeric_limits<std::int32_t>::min() ||
        signedValue > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

}  // namespace

std::string EncodeCastMessage(const CastMessage& message) {
    std::string out;
    // The extra 32 bytes leave room for tags, lengths and the two enums. It is only a capacity
    // hint; the string grows if more is needed.
    out.reserve(message.SourceId.size() + message.DestinationId.size() + message.Namespace.size() +
                message.PayloadUtf8.size() + message.PayloadBinary.size() + 32);
    // Version and type are written even when 0, because the decoder demands both fields.
    PutEnum(out, FieldProtocolVersion, message.ProtocolVersion);
    PutString(out, FieldSourceId, message.SourceId);
    PutString(out, FieldDestinationId, message.DestinationId);
    PutString(out, FieldNamespace, message.Namespace);
    PutEnum(out, FieldPayloadType, static_cast<std::int32_t>(message.Type));
    // Only the payload matching the type is written. Text left in the other member does not
    // survive a round trip.
    if (message.Type == PayloadType::String)
        PutString(out, FieldPayloadUtf8, message.PayloadUtf8);
    else
        PutString(out, FieldPayloadBinary, message.PayloadBinary);
    return out;
}

std::optional<CastMessage> DecodeCastMessage(std::string_view bytes) {
    CastMessage message;
    // Flags are needed because a missing field would look the same as one sent with the default
    // value 0 or an empty string. The payloads have no flag: a message without one decodes with
    // both empty.
    bool hasVersion = false, hasSource = false, hasDestination = false, hasNamespace = false, hasType = false;
    Cursor cursor(bytes);
    while (!cursor.AtEnd()) {
        std::uint64_t tag = 0;
        if (!cursor.ReadVarint(tag)) return std::nullopt;
        const std::uint64_t fieldNumber = tag >> 3;
        const auto wireType = static_cast<std::uint32_t>(tag & 0x07);
        // 0x1FFFFFFF, or 2^29-1, is protobuf's highest field number. The number stays in 64 bits
        // until checked, so a huge tag cannot be cut down to a known field.
        if (fieldNumber == 0 || fieldNumber > 0x1FFFFFFF) return std::nullopt;

        std::uint64_t varint = 0;
        std::string_view text;
        // Consumes the value whatever the field is, leaving the cursor at the next tag. Only one
        // of varint and text is filled, and neither for the fixed-size types.
        switch (wireType) {
            case Varint:
                if (!cursor.ReadVarint(varint)) return std::nullopt;
                break;
            case Fixed64:
                if (!cursor.Skip(8)) return std::nullopt;
                break;
            case LengthDelimited:
                if (!cursor.ReadLengthDelimited(text)) return std::nullopt;
                break;
            case Fixed32:
                if (!cursor.Skip(4)) return std::nullopt;
                break;
            default:  // groups (3, 4) and the unused types 6, 7
                return std::nullopt;
        }

        // Known fields must test this before using varint or text; otherwise a version sent as a
        // 64-bit field would be taken as 0.
        const auto expect = [&](WireType type) { return wireType == type; };
        switch (fieldNumber) {
            case FieldProtocolVersion:
                if (!expect(Varint) || !ToEnum(varint, message.ProtocolVersion)) return std::nullopt;
                hasVersion = true;
                break;
            case FieldSourceId:
                if (!expect(LengthDelimited)) return std::nullopt;
                // Copies out of the input, so the result does not depend on the caller's buffer. A
                // repeated field replaces the earlier value, so the last one wins.
                message.SourceId.assign(text);
                hasSource = true;
                break;
            case FieldDestinationId:
                if (!expect(LengthDelimited)) return std::nullopt;
                message.DestinationId.assign(text);
                hasDestination = true;
                break;
            case FieldNamespace:
                if (!expect(LengthDelimited)) return std::nullopt;
                message.Namespace.assign(text);
                hasNamespace = true;
                break;
            case FieldPayloadType: {
                std::int32_t type = 0;
                if (!expect(Varint) || !ToEnum(varint, type)) return std::nullopt;
                // Checked before the cast so that Type holds one of its two enumerators, which the
                // encoder and the frame reader branch on.
                if (type != static_cast<std::int32_t>(PayloadType::String) &&
                    type != static_cast<std::int32_t>(PayloadType::Binary))
                    return std::nullopt;
                message.Type = static_cast<PayloadType>(type);
                hasType = true;
                break;
            }
            case FieldPayloadUtf8:
                if (!expect(LengthDelimited)) return std::nullopt;
                message.PayloadUtf8.assign(text);
                break;
            case FieldPayloadBinary:
                if (!expect(LengthDelimited)) return std::nullopt;
                message.PayloadBinary.assign(text);
                break;
            default:  // unknown field: already skipped by its wire type
                break;
        }
    }
    // Empty input ends here too, as the loop never runs and no flag is set.
    if (!hasVersion || !hasSource || !hasDestination || !hasNamespace || !hasType) return std::nullopt;
    return message;
}

}  // namespace Tavro::Cast::Wire
