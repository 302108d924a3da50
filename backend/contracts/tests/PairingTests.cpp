#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>

#include "backend/contracts/JsonFormatException.h"
#include "backend/contracts/PairingPollRequest.h"
#include "backend/contracts/PairingProtocol.h"
#include "backend/contracts/PairingSessionRequest.h"
#include "backend/contracts/PairingValueDefinition.h"
#include "backend/contracts/detail/Encoding.h"
#include "core/Errors.h"

#include <nlohmann/json.hpp>

namespace Contracts = Tavro::BackendServices::Contracts;
using namespace Contracts;
using namespace std::chrono;

namespace {

const system_clock::time_point Now = sys_days(year(2026) / 6 / 1) + hours(12);

PairingSession Session(std::string id = "session_0123-abcd") { return PairingSession{std::move(id), Now + minutes(10)}; }

PairingPayload SamplePayload() {
    return PairingPayload{{{"ui.language", "cs"}, {"player.next-item", "false"}},
                          {{"tmdb.api-key", "0123456789abcdef"}, {"webshare.password", "p\xC3\xA1ss \"q\""}}};
}

TEST(PairingSessionCheck, IdAndExpiry) {
    struct Case {
        std::string Id;
        system_clock::time_point ExpiresAt;
        bool Usable;
    };
    const std::vector<Case> cases{
        {"abcdefgh", Now + seconds(1), true},
        {std::string(64, 'a'), Now + hours(1), true},
        {"A-b_0123456789", Now + hours(1), true},
        {"abcdefg", Now + hours(1), false},
        {std::string(65, 'a'), Now + hours(1), false},
        {"abcd/../efgh", Now + hours(1), false},
        {"abcd%2Fefgh", Now + hours(1), false},
        {"abcdefgh", Now, false},
        {"abcdefgh", Now - seconds(1), false},
        {"", Now + hours(1), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PairingProtocol::IsUsable(PairingSession{c.Id, c.ExpiresAt}, Now), c.Usable) << c.Id;
    }
}

TEST(PairingSessionCheck, PollPathRefusesAnUnusableId) {
    EXPECT_EQ(PairingProtocol::PollPath(Session("abcdefgh")), "pairing/sessions/abcdefgh/poll");
    EXPECT_THROW(PairingProtocol::PollPath(Session("../../admin")), Tavro::Core::ArgumentException);
}

TEST(PairingWire, SessionAnswer) {
    const auto answer = PairingSessionAnswer::Parse(
        R"({"session": {"id": "abcdefgh", "expiresAt": "2026-06-01T14:10:00+02:00"}, "other": 1})");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Session.Id, "abcdefgh");
    EXPECT_EQ(answer->Session.ExpiresAt, Now + minutes(10));
    EXPECT_TRUE(answer->Client.IsEmpty());

    EXPECT_EQ(PairingSessionAnswer::Parse("null"), std::nullopt);
    EXPECT_EQ(PairingSessionAnswer::Parse("{}"), std::nullopt);
    EXPECT_THROW(PairingSessionAnswer::Parse(R"({"session": {"id": "abcdefgh", "expiresAt": "soon"}})"),
                 JsonFormatException);
    EXPECT_THROW(PairingSessionAnswer::Parse(R"({"session": {"id": 5, "expiresAt": "2026-06-01T14:10:00Z"}})"),
                 JsonFormatException);
    EXPECT_THROW(PairingSessionAnswer::Parse("[1"), JsonFormatException);
}

TEST(PairingWire, RequestBodies) {
    EXPECT_EQ(nlohmann::json::parse(PairingSessionRequest{true}.ToJson()), nlohmann::json({{"restart", true}}));
    EXPECT_EQ(nlohmann::json::parse(PairingPollRequest{"abc"}.ToJson()), nlohmann::json({{"clientKey", "abc"}}));
}

TEST(PairingWire, DateTimes) {
    using Contracts::detail::ParseDateTime;
    EXPECT_EQ(ParseDateTime("2026-06-01T12:00:00Z"), Now);
    EXPECT_EQ(ParseDateTime("2026-06-01T12:00:00.5Z"), Now + milliseconds(500));
    EXPECT_EQ(ParseDateTime("2026-06-01T07:30:00-04:30"), Now);
    for (const char* bad : {"2026-06-01T12:00:00", "2026-06-01 12:00:00Z", "2026-13-01T12:00:00Z",
                            "2026-02-30T12:00:00Z", "2026-06-01T12:00:00+2:00", "2026-06-01T12:00:00Zx"}) {
        EXPECT_EQ(ParseDateTime(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(Contracts::detail::FormatDateTime(Now + milliseconds(250)), "2026-06-01T12:00:00.2500000+00:00");
}

TEST(PairingKeys, FreshValuesDifferAndKeysSplitIntoKeptAndSendableParts) {
    const auto first = PairingProtocol::CreateClientValue();
    const auto second = PairingProtocol::CreateClientValue();
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.PublicKey().size(), 43u);
    const auto keys = PairingProtocol::DeriveKeys(Session(), first);
    EXPECT_EQ(keys.SendablePart, first.PublicKey());
    EXPECT_EQ(keys.KeptPart.SessionId, Session().Id);
    EXPECT_EQ(keys.KeptPart.KeyPair, first);
    EXPECT_THROW(PairingProtocol::DeriveKeys(Session(), PairingClientValue{}), Tavro::Core::ArgumentException);
    EXPECT_THROW(PairingProtocol::DeriveKeys(Session("bad"), first), Tavro::Core::ArgumentException);
}

TEST(PairingCode, DerivesFromTheSessionAndThePublicKey) {
    const auto value = PairingProtocol::CreateClientValue();
    const std::string code = PairingProtocol::CodeText(PairingSessionAnswer{Session(), value});
    EXPECT_TRUE(std::regex_match(code, std::regex("[0-9A-HJKMNP-TV-Z]{4}-[0-9A-HJKMNP-TV-Z]{4}"))) << code;
    EXPECT_EQ(PairingProtocol::CodeText(PairingSessionAnswer{Session(), value}), code);
    EXPECT_NE(PairingProtocol::CodeText(PairingSessionAnswer{Session("another-session"), value}), code);
    EXPECT_NE(PairingProtocol::CodeText(PairingSessionAnswer{Session(), PairingProtocol::CreateClientValue()}), code);
    EXPECT_THROW(PairingProtocol::CodeText(PairingSessionAnswer{Session(), PairingClientValue{}}),
                 Tavro::Core::ArgumentException);
}

TEST(PairingLink, PercentEncodesTheCodeAtTheOrigin) {
    const auto base = BackendAddress::Parse("https://backend.example.com:8443/api/");
    ASSERT_TRUE(base);
    EXPECT_EQ(PairingProtocol::PairingLink(*base, "AB12-CD34"), "https://backend.example.com:8443/pair?code=AB12-CD34");
    EXPECT_EQ(PairingProtocol::PairingLink(*base, "a b&c=d/é"),
              "https://backend.example.com:8443/pair?code=a%20b%26c%3Dd%2F%C3%A9");
}

class PairingSealing : public testing::Test {
protected:
    PairingClientValue Value = PairingProtocol::CreateClientValue();
    PairingKeys Keys = PairingProtocol::DeriveKeys(Session(), Value);
    PairingPollAnswer Sealed = PairingProtocol::Seal(SamplePayload().ToJson(), Session().Id, Keys.SendablePart);
};

TEST_F(PairingSealing, TheDeviceOpensWhatWasSealedForIt) {
    const auto payload = PairingProtocol::DecodePayload(Sealed, Keys.KeptPart);
    ASSERT_TRUE(payload);
    EXPECT_EQ(*payload, SamplePayload());
    // The wire answer survives its JSON form.
    EXPECT_EQ(PairingProtocol::DecodePayload(*PairingPollAnswer::Parse(Sealed.ToJson()), Keys.KeptPart), SamplePayload());
}

TEST_F(PairingSealing, EveryFlippedByteOfTheCiphertextIsRefused) {
    const auto bytes = *Contracts::detail::Base64UrlDecode(Sealed.Ciphertext);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto changed = bytes;
        changed[i] ^= 0x01;
        PairingPollAnswer answer = Sealed;
        answer.Ciphertext = Contracts::detail::Base64UrlEncode(changed);
        EXPECT_EQ(PairingProtocol::DecodePayload(answer, Keys.KeptPart), std::nullopt) << "byte " << i;
    }
}

TEST_F(PairingSealing, AnotherKeyNonceSenderOrSessionIsRefused) {
    const auto otherKeys = PairingProtocol::DeriveKeys(Session(), PairingProtocol::CreateClientValue());
    EXPECT_EQ(PairingProtocol::DecodePayload(Sealed, otherKeys.KeptPart), std::nullopt);

    PairingKeptPart otherSession = Keys.KeptPart;
    otherSession.SessionId = "another-session";
    EXPECT_EQ(PairingProtocol::DecodePayload(Sealed, otherSession), std::nullopt);

    auto nonce = *Contracts::detail::Base64UrlDecode(Sealed.Nonce);
    nonce[0] ^= 0x80;
    PairingPollAnswer answer = Sealed;
    answer.Nonce = Contracts::detail::Base64UrlEncode(nonce);
    EXPECT_EQ(PairingProtocol::DecodePayload(answer, Keys.KeptPart), std::nullopt);

    answer = Sealed;
    answer.SenderKey = PairingProtocol::CreateClientValue().PublicKey();
    EXPECT_EQ(PairingProtocol::DecodePayload(answer, Keys.KeptPart), std::nullopt);
}

TEST_F(PairingSealing, BrokenEncodingsAndLowOrderKeysAreRefused) {
    const std::string zeroKey = Contracts::detail::Base64UrlEncode(std::vector<std::uint8_t>(32, 0));
    const std::vector<PairingPollAnswer> answers{
        {"", Sealed.Nonce, Sealed.Ciphertext},
        {Sealed.SenderKey, "", Sealed.Ciphertext},
        {Sealed.SenderKey, Sealed.Nonce, ""},
        {Sealed.SenderKey + "AA", Sealed.Nonce, Sealed.Ciphertext},
        {Sealed.SenderKey, Sealed.Nonce + "AA", Sealed.Ciphertext},
        {"!" + Sealed.SenderKey.substr(1), Sealed.Nonce, Sealed.Ciphertext},
        {zeroKey, Sealed.Nonce, Sealed.Ciphertext},
        {Sealed.SenderKey, Sealed.Nonce, Sealed.Ciphertext.substr(0, 10)},
    };
    for (const auto& answer : answers) EXPECT_EQ(PairingProtocol::DecodePayload(answer, Keys.KeptPart), std::nullopt);
    EXPECT_EQ(PairingProtocol::DecodePayload(Sealed, PairingKeptPart{}), std::nullopt);
}

TEST_F(PairingSealing, AuthenticTextThatIsNoPayloadDecodesToNone) {
    for (const char* text : {"null", "[]", R"({"settings": {"a": "b"}})", R"({"settings": [{"name": "", "value": "x"}]})",
                             R"({"credentials": [{"name": "a", "value": 1}]})", "not json"}) {
        const auto answer = PairingProtocol::Seal(text, Session().Id, Keys.SendablePart);
        EXPECT_EQ(PairingProtocol::DecodePayload(answer, Keys.KeptPart), std::nullopt) << text;
    }
    const auto empty = PairingProtocol::Seal("{}", Session().Id, Keys.SendablePart);
    EXPECT_EQ(PairingProtocol::DecodePayload(empty, Keys.KeptPart), PairingPayload{});
}

TEST(PairingSeal, RefusesAnUnusableClientKeyOrSession) {
    const auto keys = PairingProtocol::DeriveKeys(Session(), PairingProtocol::CreateClientValue());
    EXPECT_THROW(PairingProtocol::Seal("{}", Session().Id, "short"), Tavro::Core::ArgumentException);
    EXPECT_THROW(PairingProtocol::Seal("{}", "x", keys.SendablePart), Tavro::Core::ArgumentException);
}

TEST(PairingPayload, GroupsAndNamedValues) {
    const PairingPayload payload = SamplePayload();
    EXPECT_EQ(payload.Entries().size(), 4u);
    EXPECT_EQ(payload.Entries().front().Name, "ui.language");
    EXPECT_EQ(payload.Entries().back().Name, "webshare.password");
    EXPECT_EQ(payload.GroupEntries(true).size(), 2u);
    EXPECT_EQ(payload.GroupEntries(false).front().Name, "tmdb.api-key");
    EXPECT_EQ(payload.ValueOf("tmdb.api-key"), "0123456789abcdef");
    EXPECT_EQ(payload.ValueOf("nothing"), std::nullopt);
    EXPECT_EQ(PairingPayload::Parse(payload.ToJson()), payload);
}

TEST(PairingDefinitions, TheSixCredentialNamesAreDefinedWithTheirKinds) {
    struct Case {
        std::string_view Name;
        std::int32_t Kind;
    };
    for (const auto& c : {Case{PairingNames::TmdbApiKeySetting, PairingValueDefinition::Secret},
                          Case{PairingNames::SubtitleApiKeySetting, PairingValueDefinition::Secret},
                          Case{PairingNames::SubtitleUserNameSetting, PairingValueDefinition::Text},
                          Case{PairingNames::SubtitlePasswordSetting, PairingValueDefinition::Secret},
                          Case{PairingNames::SourceUserNameSetting, PairingValueDefinition::Text},
                          Case{PairingNames::SourcePasswordSetting, PairingValueDefinition::Secret}}) {
        const auto definition = PairingValueDefinition::Find(c.Name);
        ASSERT_TRUE(definition) << c.Name;
        EXPECT_EQ(definition->Kind, c.Kind) << c.Name;
        EXPECT_FALSE(definition->LabelKey.empty());
    }
    EXPECT_EQ(PairingValueDefinition::Find("profiles.current"), std::nullopt);
    EXPECT_EQ(PairingValueDefinition::Find("TMDB.API-KEY"), std::nullopt);
}

TEST(PairingDefinitions, NamesAreUniqueAndListsHaveOptions) {
    const auto names = PairingValueDefinition::DefinedNames();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    for (const auto& name : names) {
        const auto definition = PairingValueDefinition::Find(name);
        ASSERT_TRUE(definition);
        if (definition->Kind == PairingValueDefinition::Choice || definition->Kind == PairingValueDefinition::ChoiceList) {
            EXPECT_FALSE(definition->Options.empty()) << name;
        }
    }
}

}  // namespace
