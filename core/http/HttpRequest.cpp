/*
 * Small factories that fill in request and body structures; nothing is sent or checked here.
 */
#include "core/http/HttpRequest.h"

namespace Tavro::Core {

HttpContent HttpContent::Form(const std::vector<FormField>& fields) {
    return {"application/x-www-form-urlencoded; charset=utf-8", FormUrlEncoding::Encode(fields)};
}

HttpContent HttpContent::Json(std::string json) { return {"application/json; charset=utf-8", std::move(json)}; }

HttpContent HttpContent::Text(std::string text, std::string contentType) {
    // The structure holds the type first and the data second, the reverse of the parameters.
    return {std::move(contentType), std::move(text)};
}

HttpContent HttpContent::Bytes(std::string data, std::string contentType) {
    return {std::move(contentType), std::move(data)};
}

HttpRequest HttpRequest::Get(std::string url) {
    HttpRequest request;
    request.Url = std::move(url);
    return request;
}

// The content's type stays inside Content and is not copied to Headers, so a Content-Type header
// added later is the only one in the list.
HttpRequest HttpRequest::Post(std::string url, HttpContent content) {
    HttpRequest request;
    request.Method = "POST";
    request.Url = std::move(url);
    request.Content = std::move(content);
    return request;
}

}  // namespace Tavro::Core
