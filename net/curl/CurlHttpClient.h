#pragma once

// IHttpClient over libcurl.
//
// Each transfer runs on the shared task pool, never on the caller's thread. Connections stay open
// for reuse in a small pool of curl handles; DNS answers and TLS sessions are shared by all of them.
// TLS peers and host names are always verified, only http and https are spoken (redirects
// included), and cancellation wakes a waiting transfer at once.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/http/IHttpClient.h"

namespace Tavro::Net::Curl {

struct CurlHttpClientOptions {
    // Sent as User-Agent unless a request sets its own.
    std::string UserAgent = "Tavro/0.1";
    // Time allowed for an exchange when the request names none.
    std::chrono::milliseconds Timeout{std::chrono::seconds(100)};
    // Redirects followed before the request fails.
    std::int32_t MaxRedirects = 10;
    // Most bytes of body read into memory when the request names no limit.
    std::int64_t MaxResponseBodyBytes = 64LL * 1024 * 1024;
};

namespace detail {
class CurlShared;
}

class CurlHttpClient final : public Core::IHttpClient {
public:
    explicit CurlHttpClient(CurlHttpClientOptions options = {});
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    const CurlHttpClientOptions& Options() const noexcept { return m_options; }

    Core::Task<Core::HttpResponse> SendAsync(Core::HttpRequest request, Core::CancellationToken token = {}) override;
    Core::Task<Core::HttpStreamingResponse> SendStreamingAsync(Core::HttpRequest request,
                                                               Core::CancellationToken token = {}) override;

private:
    CurlHttpClientOptions m_options;
    std::shared_ptr<detail::CurlShared> m_shared;
};

}  // namespace Tavro::Net::Curl
