/*
 * Checks the message codec and the frame reader against bytes assembled by hand, so a mistake
 * shared by the encoder and the decoder cannot hide in a round trip. Small builders produce
 * varints, tags, text fields and length-prefixed frames; PingBody combines them into a valid
 * message that the cases extend, cut or corrupt. The codec tests call DecodeCastMessage directly,
 * while the reader tests go through Feed and then Next, checking IsMalformed for the verdict.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cast/wire/CastMessage.h"
#include "cast/wire/Frames.h"
#include "cast/wire/Namespaces.h"

namespace {

using namespace Tavro::Cast::Wire;

// Writes seven bits per byte, lowest group first, with the top bit set on every byte but the last.
// For example 300 gives 0xAC 0x02, and 0 still gives one byte.
std::string Varint(std::uint64_t value) {
    std::string out;
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
    return out;
}

// The field number sits above the three wire-type bits: field 2 with type 2 is 0x12. From field 16
// on, the tag needs a second byte.
std::string Tag(int field, int wireType) { return Varint((static_cast<std::uint64_t>(field) << 3) | wireType); }
std::string Text(int field, const std::string& value) { return Tag(field, 2) + Varint(value.size()) + value; }

// Puts the body's size in front as four big-endian bytes. It applies no limit, so tests can frame
// bodies that EncodeFrame would not produce.
std::string FrameOf(const std::string& body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    std::string frame = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                         static_cast<char>(n)};
    return frame + body;
}

// The required fields of a ping, hand-encoded.
std::string PingBody(const std::string& payload = R"({"type":"PING"})") {
    return Tag(1, 0) + Varint(0) + Text(2, "receiver-0") + Text(3, "sender-0") + Text(4, NamespaceHeartbeat) +
           Tag(5, 0) + Varint(0) + Text(6, payload);
}

TEST(CastMessageCodec, RoundTripsTextAndBinaryMessages) {
    CastMessage text = MakeJsonMessage(SenderId, ReceiverId, NamespaceReceiver, {{"type", "GET_STATUS"}, {"requestId", 7}});
    CastMessage binary;
    binary.SourceId = "a";
    binary.DestinationId = "b";
    binary.Namespace = "urn:x-cast:test";
    binary.Type = PayloadType::Binary;
    // The explicit count of 3 is needed because the leading zero byte would otherwise end the
    // literal and leave an empty string.
    binary.PayloadBinary = std::string("\x00\x01\xff", 3);
    CastMessage large = text;
    large.PayloadUtf8 = std::string(300, 'x');  // a length of two varint bytes
    for (const CastMessage& message : {text, binary, large}) {
        const auto decoded = DecodeCastMessage(EncodeCastMessage(message));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, message);
    }
}

TEST(CastMessageCodec, MatchesTheHandEncodedBytes) {
    auto message = DecodeCastMessage(PingBody());
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->SourceId, "receiver-0");
    EXPECT_EQ(message->DestinationId, "sender-0");
    EXPECT_EQ(message->Namespace, NamespaceHeartbeat);
    EXPECT_EQ(message->PayloadUtf8, R"({"type":"PING"})");
    // Comparing whole byte strings also pins the field order and the fact that a version and a
    // type of 0 are written out, not omitted.
    EXPECT_EQ(EncodeCastMessage(*message), PingBody());
}

TEST(CastMessageCodec, SkipsUnknownFieldsOfEveryWireType) {
    // Each unknown field carries a value of the right size for its wire type. If one were skipped
    // by a wrong count, the next tag would be read from the wrong place.
    const std::string unknown = Tag(15, 0) + Varint(300) +                   // varint
                                Tag(16, 1) + std::string(8, '\x01') +        // 64-bit
                                Tag(17, 2) + Varint(3) + "abc" +             // length-delimited
                                Tag(18, 5) + std::string(4, '\x02') +        // 32-bit
                                Tag(123456, 0) + Varint(1);                  // a large field number
    // Placing the unknown fields first shows that the known ones are still found after them;
    // placing them last shows that they leave the values already read alone.
    for (const std::string& body : {unknown + PingBody(), PingBody() + unknown}) {
        const auto message = DecodeCastMessage(body);
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->PayloadUtf8, R"({"type":"PING"})");
    }
}

TEST(CastMessageCodec, RefusesMalformedMessages) {
    const std::string ping = PingBody();
    // The version field is exactly two bytes, tag 0x08 and value 0x00, so dropping two bytes
    // leaves the other fields intact.
    const std::string withoutVersion = ping.substr(2);
    struct Case {
        const char* Name;
        std::string Body;
    };
    // Most cases append one bad field to a valid ping, so only that field can cause the refusal.
    // Nine 0xff bytes and 0x01 make 2^64-1, a readable varint that is refused as a length because
    // so few bytes remain. With 0x02 as the tenth byte the value itself would need a 65th bit.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"required field missing", withoutVersion},
        {"no namespace", Tag(1, 0) + Varint(0) + Text(2, "a") + Text(3, "b") + Tag(5, 0) + Varint(0)},
        {"string longer than the message", ping + Tag(6, 2) + Varint(50) + "short"},
        {"length past 64 bits", ping + Tag(17, 2) + std::string(9, '\xff') + "\x01"},
        {"varint of eleven bytes", ping + Tag(15, 0) + std::string(10, '\x80') + "\x01"},
        {"varint overflowing 64 bits", ping + Tag(15, 0) + std::string(9, '\xff') + "\x02"},
        {"varint cut off", ping + Tag(15, 0) + "\x80"},
        {"64-bit field cut off", ping + Tag(16, 1) + "1234"},
        {"32-bit field cut off", ping + Tag(18, 5) + "12"},
        {"group wire type", ping + Tag(19, 3)},
        {"field number 0", ping + Tag(0, 0) + Varint(1)},
        {"wrong wire type of a known field", ping + Tag(2, 0) + Varint(1)},
        {"payload type out of range", ping + Tag(5, 0) + Varint(2)},
        {"enum beyond 32 bits", ping + Tag(1, 0) + Varint(0x1'0000'0000ULL)},
    };
    for (const auto& c : cases) EXPECT_FALSE(DecodeCastMessage(c.Body).has_value()) << c.Name;
}

TEST(CastFrameReader, YieldsMessagesFedInAnyChunks) {
    const std::string frames = FrameOf(PingBody()) + FrameOf(PingBody(R"({"type":"PONG"})"));
    // Each frame is 88 bytes: a 4-byte length and an 84-byte body. Chunks of 1 and 3 split the
    // length prefix, and a chunk of 7 starting at offset 84 carries the end of the first frame
    // with the start of the second.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{7}, frames.size()}) {
        FrameReader reader;
        std::vector<std::string> types;
        for (std::size_t offset = 0; offset < frames.size(); offset += chunk) {
            reader.Feed(std::string_view(frames).substr(offset, chunk));
            while (auto incoming = reader.Next()) types.push_back(incoming->Payload.value("type", ""));
        }
        EXPECT_FALSE(reader.IsMalformed());
        EXPECT_EQ(types, (std::vector<std::string>{"PING", "PONG"})) << "chunk " << chunk;
    }
}

TEST(CastFrameReader, EncodesFramesItReads) {
    const auto message = MakeJsonMessage(SenderId, ReceiverId, NamespaceHeartbeat, {{"type", "PING"}});
    FrameReader reader;
    reader.Feed(EncodeFrame(message));
    auto incoming = reader.Next();
    ASSERT_TRUE(incoming.has_value());
    EXPECT_EQ(incoming->Message, message);
    EXPECT_EQ(incoming->Payload["type"], "PING");
}

TEST(CastFrameReader, AMessageOfExactly64KiBIsAccepted) {
    std::string body = PingBody();
    // Field 17 with type 2 gives a two-byte tag. The 3 subtracted below is the size of the fill's
    // own varint: the ping takes 84 bytes, so fill is 65,447, which lies between 16,384 and
    // 2,097,151 and needs three bytes.
    const std::string padding = Tag(17, 2);
    // Pads with an unknown length-delimited field up to 65,536 bytes.
    std::size_t fill = MaxFrameBody - body.size() - padding.size() - 3;
    body += padding + Varint(fill) + std::string(fill, 'p');
    // Guards the arithmetic above; with a body one byte short the test would pass without touching
    // the limit.
    ASSERT_EQ(body.size(), MaxFrameBody);
    FrameReader reader;
    reader.Feed(FrameOf(body));
    EXPECT_FALSE(reader.IsMalformed());
    EXPECT_TRUE(reader.Next().has_value());
}

TEST(CastFrameReader, MalformedFramesAreAFinalVerdict) {
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    const std::string notJson = FrameOf(PingBody("{not json"));
    // The first three cases fail on the length prefix alone; 00 01 00 01 is 65,537, one above the
    // limit. In the truncated case the prefix matches the shortened body, so the reader does not
    // wait for more: the payload claims 15 bytes and finds 10.
    const std::vector<Case> cases = {
        {"length 0", std::string(4, '\0')},
        {"length over 64 KiB", std::string("\x00\x01\x00\x01", 4) + std::string(16, 'x')},
        {"length of 4 GiB", std::string("\xff\xff\xff\xff", 4)},
        {"message truncated inside the frame", FrameOf(PingBody().substr(0, PingBody().size() - 5))},
        {"bad varint", FrameOf(PingBody() + Tag(15, 0) + std::string(11, '\xff'))},
        {"text payload not JSON", notJson},
        {"text payload not UTF-8", FrameOf(PingBody("\"\xff\xfe\""))},
        {"missing required field", FrameOf(PingBody().substr(2))},
    };
    for (const auto& c : cases) {
        FrameReader reader;
        reader.Feed(c.Bytes);
        // The verdict is expected straight after Feed, before Next is called, because parsing
        // happens while feeding.
        EXPECT_TRUE(reader.IsMalformed()) << c.Name;
        EXPECT_FALSE(reader.Next().has_value()) << c.Name;
        // Bytes after the verdict change nothing.
        reader.Feed(FrameOf(PingBody()));
        EXPECT_TRUE(reader.IsMalformed()) << c.Name;
        EXPECT_FALSE(reader.Next().has_value()) << c.Name;
    }
}

TEST(CastFrameReader, KeepsTheMessagesBeforeAMalformedFrame) {
    FrameReader reader;
    // Both frames arrive in one Feed, so the good message must already be queued when the zero
    // length is met.
    reader.Feed(FrameOf(PingBody()) + std::string(4, '\0'));
    EXPECT_TRUE(reader.IsMalformed());
    EXPECT_TRUE(reader.Next().has_value());
    EXPECT_FALSE(reader.Next().has_value());
}

TEST(CastFrameReader, AnIncompleteFrameWaits) {
    FrameReader reader;
    const std::string frame = FrameOf(PingBody());
    // Holding back a single byte is the tightest case: the length is known and the body is nearly
    // whole, yet this is neither an error nor a message.
    reader.Feed(frame.substr(0, frame.size() - 1));
    EXPECT_FALSE(reader.IsMalformed());
    EXPECT_FALSE(reader.Next().has_value());
    reader.Feed(frame.substr(frame.size() - 1));
    EXPECT_TRUE(reader.Next().has_value());
}

TEST(CastFrameReader, BinaryPayloadsAreNotParsedAsJson) {
    CastMessage message;
    message.SourceId = "receiver-0";
    message.DestinationId = "sender-0";
    message.Namespace = "urn:x-cast:com.google.cast.tp.deviceauth";
    message.Type = PayloadType::Binary;
    // These bytes would fail as JSON, so a message coming out at all shows that the payload type
    // decides whether parsing is tried.
    message.PayloadBinary = "\x01\x02not json";
    FrameReader reader;
    reader.Feed(EncodeFrame(message));
    auto incoming = reader.Next();
    ASSERT_TRUE(incoming.has_value());
    EXPECT_TRUE(incoming->Payload.is_null());
}

}  // namespace
