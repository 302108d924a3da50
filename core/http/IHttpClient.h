#pragma once

// The one HTTP client of the application, shared by every component that talks to the network.
//
// Contract of every implementation:
// - Any HTTP status is an answer, never an error: callers decide (EnsureSuccessStatusCode).
// - A transport failure (no connection, TLS failure, broken transfer, refused redirect, a body over
//   the size limit) is HttpRequestException without a status; RequestError() tells its kind.
// - The client's own time-out (its default or the request's) is a failure like those: an
//   HttpRequestException saying that the request timed out, of kind TimedOut (ConnectionError when
//   it passed before a connection was made). Only cancellation through the caller's token ends the
//   task with OperationCanceledException; it aborts a transfer in flight.
// - Content encodings that libcurl can decode are asked for and decoded: the body is always the
//   decoded one, and such an answer's Content-Encoding and Content-Length headers are dropped.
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
