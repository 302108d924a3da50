// The JSON forms of the pairing session and poll records.

#include "backend/contracts/PairingPollAnswer.h"
#include "backend/contracts/PairingPollRequest.h"
#include "backend/contracts/PairingSessionAnswer.h"
#include "backend/contracts/PairingSessionRequest.h"
#include "backend/contracts/detail/Encoding.h"
#include "backend/contracts/detail/Json.h"

namespace Tavro::BackendServices::Contracts {

// The double braces matter: the outer list holds one pair whose first element is a string, which
// nlohmann::json turns into an object, by default {"restart":false}.
std::string PairingSessionRequest::ToJson() const { return nlohmann::json{{"restart", Restart}}.dump(); }

std::optional<PairingSessionAnswer> PairingSessionAnswer::Parse(std::string_view json) {
    static constexpr std::string_view Record = "PairingSessionAnswer";
    const nlohmann::json body = detail::ParseBody(json, Record);
    if (body.is_null()) return std::nullopt;
    detail::RequireObject(body, Record);
    const nlohmann::json* session = detail::OptionalMember(body, "session");
    if (!session) return std::nullopt;
    detail::RequireObject(*session, "PairingSession");
    // Client keeps its default value here; the caller has to fill it in before the answer can go
    // to PairingProtocol::CodeText.
    PairingSessionAnswer answer;
    // An absent id becomes an empty text instead of an error. It then fails the 8-character
    // minimum of PairingProtocol's session id rule.
    answer.Session.Id = detail::OptionalText(*session, "id", "PairingSession").value_or("");
    const auto expiresAt = detail::OptionalText(*session, "expiresAt", "PairingSession");
    if (!expiresAt) throw JsonFormatException("PairingSession.expiresAt is missing.");
    // A time without an offset, such as "2030-01-01T10:00:00", gives none here and so ends in the
    // exception below.
    const auto instant = detail::ParseDateTime(*expiresAt);
    if (!instant) throw JsonFormatException("PairingSession.expiresAt is not a date-time with offset.");
    answer.Session.ExpiresAt = *instant;
    return answer;
}

std::string PairingPollRequest::ToJson() const { return nlohmann::json{{"clientKey", ClientKey}}.dump(); }

std::optional<PairingPollAnswer> PairingPollAnswer::Parse(std::string_view json) {
    static constexpr std::string_view Record = "PairingPollAnswer";
    const nlohmann::json body = detail::ParseBody(json, Record);
    if (body.is_null()) return std::nullopt;
    detail::RequireObject(body, Record);
    PairingPollAnswer answer;
    // Absent members become empty texts, so {} gives an answer with three empty fields, while JSON
    // null gives none. The encodings are not checked at this point; DecodePayload refuses bad
    // ones.
    answer.SenderKey = detail::OptionalText(body, "senderKey", Record).value_or("");
    answer.Nonce = detail::OptionalText(body, "nonce", Record).value_or("");
    answer.Ciphertext = detail::OptionalText(body, "ciphertext", Record).value_or("");
    return answer;
}

std::string PairingPollAnswer::ToJson() const {
    return nlohmann::json{{"senderKey", SenderKey}, {"nonce", Nonce}, {"ciphertext", Ciphertext}}.dump();
}

}  // namespace Tavro::BackendServices::Contracts
