/*
 * Runs a request in a loop that ends by returning an answer or by throwing. The outcome of an
 * attempt becomes either an answer or a stored exception, which is then judged by its status or
 * error kind; whatever may be tried again leads to one shared wait at the bottom. Attempt number
 * and delay are locals of ExecuteAsync, so calls do not affect each other's count.
 */
#include "sources/webshare/WebshareRetryPipeline.h"

#include <algorithm>
#include <string>

#include "core/Errors.h"
#include "core/http/RetryAfter.h"

namespace Tavro::Sources::Webshare {

// The clock is read from m_options because the parameter has been moved from by then; this relies
// on m_options being declared before m_clock.
WebshareRetryPipeline::WebshareRetryPipeline(WebshareRetryOptions options, Core::Logger logger)
    : m_options(std::move(options)),
      m_clock(m_options.Clock ? m_options.Clock : Core::Clock::Current()),
      m_logger(std::move(logger)) {
    if (m_options.MaxAttempts < 1) throw Core::ArgumentOutOfRangeException("options", "At least one attempt is needed.");
    if (m_options.FirstDelay.count() < 0 || m_options.MaxDelay.count() < 0) {
        throw Core::ArgumentOutOfRangeException("options", "The delays must not be negative.");
    }
}

bool WebshareRetryPipeline::IsTransientStatus(int statusCode) { return statusCode >= 500 || statusCode == 429; }

bool WebshareRetryPipeline::IsTransient(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Core::HttpRequestException& error) {
        // A status, when there is one, decides alone; the error kind counts only without it.
        if (const auto& status = error.StatusCode()) return IsTransientStatus(*status);
        const auto kind = error.RequestError();
        return kind == Core::HttpRequestError::ConnectionError || kind == Core::HttpRequestError::ResponseEnded;
    } catch (...) {
        return false;
    }
}

Core::Task<Core::HttpResponse> WebshareRetryPipeline::ExecuteAsync(Attempt attempt, Core::CancellationToken token) const {
    auto backoff = m_options.FirstDelay;
    for (int number = 1;; ++number) {
        token.ThrowIfCancellationRequested();
        Core::Task<Core::HttpResponse> task = attempt(token);
        // Waits for the end whichever way it went. The outcome is examined afterwards, outside a
        // catch block, where the co_await of the delay would not be allowed.
        co_await task.WhenCompleted();
        std::optional<Core::HttpResponse> answer;
        std::exception_ptr failure;
        std::string reason;
        if (task.IsCompletedSuccessfully()) {
            answer = task.Result();
            if (answer->IsSuccessStatusCode() || !IsTransientStatus(answer->StatusCode) ||
                number >= m_options.MaxAttempts) {
                co_return std::move(*answer);
            }
            reason = "status " + std::to_string(answer->StatusCode);
        } else {
            failure = task.Exception();
            // A caller who cancelled learns of the cancellation, not of the failure it cut short.
            token.ThrowIfCancellationRequested();
            if (number >= m_options.MaxAttempts || !IsTransient(failure)) std::rethrow_exception(failure);
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                reason = error.what();
            }
        }
        // Only the wait is capped, backoff itself goes on doubling: from the default 200 ms the
        // waits run 200, 400, 800, 1600, 3200, then 5000 ms if MaxAttempts allows that many.
        auto wait = std::min(backoff, m_options.MaxDelay);
        if (answer && answer->StatusCode == 429) {
            if (const auto header = answer->Headers.Get("Retry-After")) {
                if (const auto asked = Core::ParseRetryAfter(*header, m_clock->WallNow())) {
                    // Replaces the doubling delay even when shorter: with the default cap, 2 s
                    // asked gives 2 s and 60 s gives 5 s.
                    wait = std::min(*asked, m_options.MaxDelay);
                }
            }
        }
        m_logger.Warning("Webshare request failed on attempt {Attempt} ({Reason}); trying again in {Delay}", number,
                         reason, wait);
        co_await Core::Task<>::Delay(m_clock, wait, token);
        backoff *= 2;
    }
}

}  // namespace Tavro::Sources::Webshare
