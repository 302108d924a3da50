#pragma once

#include <chrono>
#include <exception>
#include <functional>

#include "core/async/Task.h"
#include "core/http/HttpResponse.h"
#include "core/logging/Logger.h"

namespace Tavro::Sources::Webshare {

struct WebshareRetryOptions {
    // Attempts in all, the first included.
    int MaxAttempts = 3;
    // Wait before the second attempt; it doubles before each further one.
    std::chrono::milliseconds FirstDelay{200};
};

// Runs one request attempt after another until one succeeds, the failure is not transient, the
// attempts are used up or the caller cancels (also during a wait). Transient: a transport failure
// (HttpRequestException without status), a 5xx status and 429. Never retried: other statuses, time-outs
// and cancellation.
class WebshareRetryPipeline {
public:
    using Attempt = std::function<Core::Task<Core::HttpResponse>(Core::CancellationToken)>;

    explicit WebshareRetryPipeline(WebshareRetryOptions options = {}, Core::Logger logger = {});

    // The attempt gets the token to use; the pipeline hands on the caller's.
    Core::Task<Core::HttpResponse> ExecuteAsync(Attempt attempt, Core::CancellationToken token) const;

    static bool IsTransient(const std::exception_ptr& failure);

    const WebshareRetryOptions& Options() const noexcept { return m_options; }

private:
    WebshareRetryOptions m_options;
    Core::Logger m_logger;
};

}  // namespace Tavro::Sources::Webshare
