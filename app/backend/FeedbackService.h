#pragma once

// Sends a problem report to the backend (POST reports, ProblemReport as JSON; 2xx answers
// {"reportNumber"}) and turns every outcome into a FeedbackResult. The summary and description
// are trimmed and cut to their limits; the log excerpt, when asked for, is the newest log text
// with addresses, tokens and passwords scrubbed. Nothing typed and no excerpt is ever logged. No
// retry. No state between calls: safe to use from any thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/backend/FeedbackResult.h"
#include "backend/contracts/BackendAddress.h"
#include "core/async/Task.h"
#include "core/http/IHttpClient.h"
#include "core/logging/Logger.h"

namespace Tavro::App {

struct FeedbackServiceOptions {
    // Time allowed for sending a report (on the process clock).
    std::chrono::milliseconds Timeout{std::chrono::seconds(20)};
};

class FeedbackService {
public:
    FeedbackService(std::shared_ptr<Core::IHttpClient> httpClient, std::optional<std::string> baseAddress,
                    std::string logFolder, std::string versionText,
                    std::shared_ptr<Core::LoggerFactory> loggerFactory = nullptr, FeedbackServiceOptions options = {});

    bool IsConfigured() const noexcept { return m_base.has_value(); }

    // Sent (with the backend's number when it gives one), Failed, RateLimited (429), or
    // Unavailable (no address, transport failure, the time limit, the caller's cancellation, a
    // malformed answer). Texts are sent as they are after cutting, empty ones included.
    Core::Task<FeedbackResult> SubmitAsync(std::optional<std::string> summary, std::optional<std::string> description,
                                           bool includeLog, Core::CancellationToken cancellationToken = {});

    // The text ("" for none) without surrounding white space, cut to its first `maximum`
    // characters (never inside a UTF-8 character).
    static std::string Truncate(const std::optional<std::string>& text, std::size_t maximum);
    // The newest log text of the folder, scrubbed (DiagnosticsReport::Scrub), at most 65536
    // characters; "" when there is none. Reads files: call it off the main thread.
    static std::string ReadLogExcerpt(const std::string& logFolder);

private:
    std::shared_ptr<Core::IHttpClient> m_http;
    std::optional<BackendServices::Contracts::BackendAddress> m_base;
    std::string m_logFolder;
    std::string m_version;
    Core::Logger m_log;
    FeedbackServiceOptions m_options;
};

}  // namespace Tavro::App
