#pragma once

#include <cstdint>
#include <optional>

namespace Tavro::App {

enum class FeedbackResultKind : std::int32_t {
    Sent = 0,         // the backend accepted the report
    Failed = 1,       // a non-success status other than 429
    RateLimited = 2,  // 429
    Unavailable = 3,  // no backend address, or the call failed on the way (transport, time-out, malformed JSON)
};

struct FeedbackResult {
    FeedbackResultKind Kind = FeedbackResultKind::Unavailable;
    // Only with Sent, when the backend's answer carries it.
    std::optional<std::int32_t> ReportNumber;

    bool operator==(const FeedbackResult&) const = default;
};

}  // namespace Tavro::App
