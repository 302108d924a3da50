#pragma once

#include <optional>
#include <string>

#include "core/async/CancellationToken.h"
#include "core/async/Task.h"

namespace Tavro::Core {

// The body of a streaming answer, read piece by piece in order. One read at a time.
// Errors of a read: HttpRequestException when the transfer failed or timed out (no piece for the
// time-out), OperationCanceledException when it was cancelled (the token of the request or of the
// read, Abort). Pieces that
// arrived before a failure are still handed out first. Cancelling a read abandons the transfer.
class IHttpBodyStream {
public:
    virtual ~IHttpBodyStream() = default;

    // Blocks until the next piece arrives; none at the end of the body. Never call it on a thread
    // that the transfer needs (use ReadAsync from coroutines).
    virtual std::optional<std::string> Read(CancellationToken token = {}) = 0;
    // The next piece, none at the end of the body.
    virtual Task<std::optional<std::string>> ReadAsync(CancellationToken token = {}) = 0;
    // Stops the transfer; later reads fail with OperationCanceledException.
    virtual void Abort() = 0;
};

}  // namespace Tavro::Core
