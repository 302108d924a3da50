#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tavro::BackendServices::Contracts {

// A problem report as the backend receives it (POST reports). JSON:
// {"summary": "…", "description": "…", "logExcerpt": "…" or null, "product": "tvr",
//  "version": "0.1.0", "platform": "linuxtv"}.
struct ProblemReport {
    static constexpr std::size_t SummaryLimit = 200;
    static constexpr std::size_t DescriptionLimit = 4000;
    static constexpr std::size_t LogExcerptLimit = 65536;
    // The application's fixed texts that every report carries.
    static constexpr std::string_view ProductCode = "tvr";
    static constexpr std::string_view PlatformName = "linuxtv";
    // The relative path of the report resource.
    static constexpr std::string_view ResourcePath = "reports";

    std::string Summary;
    std::string Description;
    std::optional<std::string> LogExcerpt;
    std::string Product{ProductCode};
    std::string Version;
    std::string Platform{PlatformName};

    std::string ToJson() const;

    bool operator==(const ProblemReport&) const = default;
};

// The backend's answer to a report: {"reportNumber": 1234}.
struct ProblemReportAnswer {
    std::optional<std::int32_t> ReportNumber;

    // An empty body or JSON null is none; JsonFormatException when it is not JSON, not an object,
    // or the number is not a 32-bit whole number.
    static std::optional<ProblemReportAnswer> Parse(std::string_view json);

    bool operator==(const ProblemReportAnswer&) const = default;
};

}  // namespace Tavro::BackendServices::Contracts
