/*
 * Writes a problem report as a JSON request body and reads the report number from the backend's
 * answer. ToJson writes the texts at full length, so the limits declared in ProblemReport have to
 * be applied before it is called.
 */
#include "backend/contracts/ProblemReport.h"

#include <limits>

#include "backend/contracts/detail/Json.h"

namespace Tavro::BackendServices::Contracts {

std::string ProblemReport::ToJson() const {
    nlohmann::json body = nlohmann::json::object();
    body["summary"] = Summary;
    body["description"] = Description;
    // A missing excerpt is written as an explicit null, so the member is present in every body.
    body["logExcerpt"] = LogExcerpt ? nlohmann::json(*LogExcerpt) : nlohmann::json(nullptr);
    body["product"] = Product;
    body["version"] = Version;
    body["platform"] = Platform;
    // Invalid UTF-8 in a typed text or a log line is replaced, not refused.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<ProblemReportAnswer> ProblemReportAnswer::Parse(std::string_view json) {
    static constexpr std::string_view Record = "ProblemReportAnswer";
    // This test must come before ParseBody, since blank text is not valid JSON.
    if (json.find_first_not_of(" \t\r\n") == std::string_view::npos) return std::nullopt;
    const nlohmann::json body = detail::ParseBody(json, Record);
    if (body.is_null()) return std::nullopt;
    detail::RequireObject(body, Record);
    ProblemReportAnswer answer;
    if (const auto number = detail::OptionalInteger(body, "reportNumber", Record)) {
        // Checked before the narrowing cast, so 2147483648 throws instead of turning into another
        // number.
        if (*number < std::numeric_limits<std::int32_t>::min() || *number > std::numeric_limits<std::int32_t>::max()) {
            throw JsonFormatException("ProblemReportAnswer.reportNumber is outside 32 bits.");
        }
        answer.ReportNumber = static_cast<std::int32_t>(*number);
    }
    return answer;
}

}  // namespace Tavro::BackendServices::Contracts
