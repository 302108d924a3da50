#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/http/HttpHeaders.h"

namespace Tavro::Core {

class IHttpBodyStream;

// Throws HttpRequestException carrying the status when it is not 2xx.
void EnsureSuccessStatus(int statusCode, const std::string& reasonPhrase);

// A complete answer, its body read into memory. Any status is an answer; only transport failures
// are errors.
struct HttpResponse {
    int StatusCode = 0;
    std::string ReasonPhrase;  // empty over HTTP/2
    HttpHeaders Headers;       // of the final answer after redirects
    std::string Body;          // raw bytes
    std::string FinalUrl;      // the address that answered, after redirects

    bool IsSuccessStatusCode() const noexcept { return StatusCode >= 200 && StatusCode <= 299; }
    // Throws HttpRequestException with the status when it is not 2xx; returns the response otherwise.
    const HttpResponse& EnsureSuccessStatusCode() const;
    std::vector<std::uint8_t> BodyBytes() const { return {Body.begin(), Body.end()}; }

    bool operator==(const HttpResponse&) const = default;
};

// An answer handed over as soon as its headers arrived; the body follows through Body.
// Dropping the last reference to Body abandons the transfer.
struct HttpStreamingResponse {
    int StatusCode = 0;
    std::string ReasonPhrase;
    HttpHeaders Headers;
    std::string FinalUrl;
    std::shared_ptr<IHttpBodyStream> Body;

    bool IsSuccessStatusCode() const noexcept { return StatusCode >= 200 && StatusCode <= 299; }
    const HttpStreamingResponse& EnsureSuccessStatusCode() const;
};

}  // namespace Tavro::Core
