/*
 * Checks the client's options once and turns each request into a CurlTransfer, which does the
 * actual work. Both send methods validate the request while creating the transfer and then look at
 * the token. A buffered send moves to the background and drives the transfer to its end there; a
 * streaming send awaits the headers and leaves the body to the transfer.
 */
#include "net/curl/CurlHttpClient.h"

#include "core/Errors.h"
#include "net/curl/CurlShared.h"
#include "net/curl/CurlTransfer.h"

namespace Tavro::Net::Curl {

using detail::CurlTransfer;

CurlHttpClient::CurlHttpClient(CurlHttpClientOptions options) : m_options(std::move(options)) {
    if (m_options.Timeout.count() <= 0) throw Core::ArgumentOutOfRangeException("options", "The time-out must be positive.");
    if (m_options.MaxRedirects < 0) {
        throw Core::ArgumentOutOfRangeException("options", "The redirect limit must not be negative.");
    }
    if (m_options.MaxResponseBodyBytes < 0) {
        throw Core::ArgumentOutOfRangeException("options", "The body limit must not be negative.");
    }
    m_shared = std::make_shared<detail::CurlShared>();
}

// Running transfers hold their own reference to the shared state, so they can outlive the client.
CurlHttpClient::~CurlHttpClient() = default;

Core::Task<Core::HttpResponse> CurlHttpClient::SendAsync(Core::HttpRequest request, Core::CancellationToken token) {
    auto transfer = CurlTransfer::Create(m_shared, m_options, std::move(request), CurlTransfer::Mode::Buffered);
    token.ThrowIfCancellationRequested();
    // RunBuffered blocks its thread for the whole exchange, so the coroutine leaves the caller's
    // thread first.
    co_await Core::ResumeBackground();
    co_return transfer->RunBuffered(token);
}

Core::Task<Core::HttpStreamingResponse> CurlHttpClient::SendStreamingAsync(Core::HttpRequest request,
                                                                           Core::CancellationToken token) {
    auto transfer = CurlTransfer::Create(m_shared, m_options, std::move(request), CurlTransfer::Mode::Streaming);
    token.ThrowIfCancellationRequested();
    co_return co_await transfer->StartStreaming(token);
}

}  // namespace Tavro::Net::Curl
