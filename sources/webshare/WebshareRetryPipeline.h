#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/Clock.h"
#include "core/async/Task.h"
#include "core/http/HttpResponse.h"
#include "core/logging/Logger.h"

namespace Tavro::Sources::Webshare {

struct WebshareRetryOptions {
    // Attempts in all, the first included.
    int MaxAttempts = 3;
    // Wait before the second attempt; it doubles before each further one.
    std::chrono::milliseconds FirstDelay{200};
    // The longest wait between two attempts; a 429 answer's Retry-After is honoured up to it.
    std::chrono::milliseconds MaxDelay{std::chrono::seconds(5)};
    // The clock the waits run on (none: the process clock).
    std::shared_ptr<Core::IClock> Clock;
};

// Runs one request attempt after another until one answers with a success status, the outcome is
// final, the attempts are used up or the caller cancels (also during a wait).
// Retried: a 5xx or 429 answer and a failure of the connection itself (HttpRequestException of
// kind ConnectionError or ResponseEnded: refused, reset or broken off, the connect phase timed
// out). A 429 waits what its Retry-After asks (seconds or an HTTP date), at most MaxDelay;
// everything else waits the doubling delay.
// Final: other statuses, a body over the limit, a TLS failure, an unreadable answer, a time-out
// once connected, any other error, cancellation.
class WebshareRetryPipeline {
public:
    using Attempt = std::function<Core::Task<Core::HttpResponse>(Core::CancellationToken)>;

    explicit WebshareRetryPipeline(WebshareRetryOptions options = {}, Core::Logger logger = {});

    // The attempt gets the token to use; the pipeline hands on the caller's. Yields the last
    // answer, whatever its status (the caller checks it); rethrows the last failure.
    Core::Task<Core::HttpResponse> ExecuteAsync(Attempt attempt, Core::CancellationToken token) const;

    static bool IsTransient(const std::exception_ptr& failure);
    static bool IsTransientStatus(int statusCode);

    const WebshareRetryOptions& Options() const noexcept { return m_options; }

private:
    WebshareRetryOptions m_options;
    std::shared_ptr<Core::IClock> m_clock;
    Core::Logger m_logger;
};

}  // namespace Tavro::Sources::Webshare
