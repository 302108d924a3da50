/*
 * Turns a status outside 200 to 299 into an exception, with one shared check for complete and
 * streaming responses.
 */
#include "core/http/HttpResponse.h"

#include "core/Errors.h"
#include "core/http/IHttpBodyStream.h"

namespace Tavro::Core {

void EnsureSuccessStatus(int statusCode, const std::string& reasonPhrase) {
    if (statusCode >= 200 && statusCode <= 299) return;
    // Status 404 with the reason "Not Found" ends the message in "404 (Not Found)."; without a
    // reason it ends in "404.".
    std::string message = "Response status code does not indicate success: " + std::to_string(statusCode);
    if (!reasonPhrase.empty()) message += " (" + reasonPhrase + ")";
    message += ".";
    throw HttpRequestException(message, statusCode);
}

const HttpResponse& HttpResponse::EnsureSuccessStatusCode() const {
    EnsureSuccessStatus(StatusCode, ReasonPhrase);
    // Returns the same object so that calls can be chained; the reference lasts only as long as
    // the response.
    return *this;
}

const HttpStreamingResponse& HttpStreamingResponse::EnsureSuccessStatusCode() const {
    EnsureSuccessStatus(StatusCode, ReasonPhrase);
    return *this;
}

}  // namespace Tavro::Core
