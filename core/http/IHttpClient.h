#pragma once

// The one HTTP client of the application, shared by every component that talks to the network.
//
// Contract of every implementation:
// - Any HTTP status is an answer, never an error: callers decide (EnsureSuccessStatusCode).
// - A transport failure (no connection, TLS failure, broken transfer, refused redirect, a body over
//   the size limit) is HttpRequestException without a status.
// - A time-out (the client's default or the request's own) and cancellation through the token both
//   end the task with OperationCanceledException; cancellation aborts a transfer in flight.
// - Only http and https addresses are followed, redirects included; TLS peers are always verified.
// - Safe to use from any thread; blocking work never runs on the caller's thread.

#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "core/http/HttpRequest.h"
#include "core/http/HttpResponse.h"
#include "core/http/IHttpBodyStream.h"

namespace Tavro::Core {

class IHttpClient {
public:
    virtual ~IHttpClient() = default;

    // Sends the request and reads the whole answer into memory.
    virtual Task<HttpResponse> SendAsync(HttpRequest request, CancellationToken token = {}) = 0;
    // Sends the request and completes once the answer's headers have arrived; the body is read
    // through the response's Body stream (downloads).
    virtual Task<HttpStreamingResponse> SendStreamingAsync(HttpRequest request, CancellationToken token = {}) = 0;
};

}  // namespace Tavro::Core
