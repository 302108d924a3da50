#include "sources/webshare/WebshareRetryPipeline.h"

#include "core/Errors.h"

namespace Tavro::Sources::Webshare {

WebshareRetryPipeline::WebshareRetryPipeline(WebshareRetryOptions options, Core::Logger logger)
    : m_options(options), m_logger(std::move(logger)) {
    if (m_options.MaxAttempts < 1) throw Core::ArgumentOutOfRangeException("options", "At least one attempt is needed.");
    if (m_options.FirstDelay.count() < 0) throw Core::ArgumentOutOfRangeException("options", "The delay must not be negative.");
}

bool WebshareRetryPipeline::IsTransient(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Core::HttpRequestException& error) {
        const auto& status = error.StatusCode();
        return !status || *status >= 500 || *status == 429;
    } catch (...) {
        return false;
    }
}

Core::Task<Core::HttpResponse> WebshareRetryPipeline::ExecuteAsync(Attempt attempt, Core::CancellationToken token) const {
    auto delay = m_options.FirstDelay;
    for (int number = 1;; ++number) {
        token.ThrowIfCancellationRequested();
        Core::Task<Core::HttpResponse> task = attempt(token);
        co_await task.WhenCompleted();
        if (task.IsCompletedSuccessfully()) co_return task.Result();
        const std::exception_ptr failure = task.Exception();
        // A caller who cancelled learns of the cancellation, not of the failure it cut short.
        token.ThrowIfCancellationRequested();
        if (number >= m_options.MaxAttempts || !IsTransient(failure)) {
            std::rethrow_exception(failure);
        }
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            m_logger.Warning(error, "Webshare request failed on attempt {Attempt}; trying again in {Delay}", number,
                             delay);
        }
        co_await Core::Task<>::Delay(delay, token);
        delay *= 2;
    }
}

}  // namespace Tavro::Sources::Webshare
