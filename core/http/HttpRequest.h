#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/http/FormUrlEncoding.h"
#include "core/http/HttpHeaders.h"

namespace Tavro::Core {

// The body of a request: the bytes as they go on the wire and their content type.
struct HttpContent {
    std::string ContentType;
    std::string Data;  // raw bytes (not necessarily text)

    // An HTML form: the fields url-encoded in the order given.
    static HttpContent Form(const std::vector<FormField>& fields);
    // JSON text, sent as application/json; charset=utf-8.
    static HttpContent Json(std::string json);
    // Plain text with its content type (text/plain; charset=utf-8 unless given).
    static HttpContent Text(std::string text, std::string contentType = "text/plain; charset=utf-8");
    // Any bytes with their content type.
    static HttpContent Bytes(std::string data, std::string contentType);

    bool operator==(const HttpContent&) const = default;
};

// One HTTP request. The address is absolute, http or https. A Content-Type header, when given,
// wins over the content's own type.
struct HttpRequest {
    std::string Method = "GET";
    std::string Url;
    HttpHeaders Headers;
    std::optional<HttpContent> Content;
    // Time allowed for the whole exchange (for a streaming request: until the headers, and then
    // between two pieces of the body); none = the client's default.
    std::optional<std::chrono::milliseconds> Timeout;
    // Most bytes of body read into memory; none = the client's default. Larger answers fail.
    std::optional<std::int64_t> MaxResponseBodyBytes;
    // Redirects followed; none = the client's default, 0 = a redirect is handed back as the answer.
    std::optional<std::int32_t> MaxRedirects;

    static HttpRequest Get(std::string url);
    static HttpRequest Post(std::string url, HttpContent content);

    bool operator==(const HttpRequest&) const = default;
};

}  // namespace Tavro::Core
