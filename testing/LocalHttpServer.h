#pragma once

// A scripted HTTP server on 127.0.0.1 for tests of HTTP clients.
//
//   Tavro::Testing::LocalHttpServer server;
//   server.On("POST", "/api/login/", [](const RecordedRequest& request) {
//       return ScriptedResponse::Xml("<response><status>OK</status></response>");
//   });
//   server.OnSequence("GET", "/file", {ScriptedResponse::Status(503), ScriptedResponse::Text(200, "ok")});
//   ... client.SendAsync(HttpRequest::Get(server.Url("/file"))) ...
//   EXPECT_EQ(server.RequestsTo("GET", "/file").size(), 2u);
//
// Answers are chosen by method and path (the query is not part of the match); a request nobody
// scripted gets 404. Every request is recorded before it is answered. Destroy the HTTP clients
// before the server (declare the server first) so that kept-alive connections close at once.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/http/FormUrlEncoding.h"
#include "core/http/HttpHeaders.h"

namespace Tavro::Testing {

struct RecordedRequest {
    std::string Method;
    std::string Path;   // decoded, without the query
    std::string Query;  // raw, without '?'
    Core::HttpHeaders Headers;
    std::string Body;
    // The fields of a url-encoded form body, decoded, in the order sent.
    std::vector<Core::FormField> FormFields;
    // The client's port: requests with the same port came over one (reused) connection.
    int RemotePort = 0;

    std::optional<std::string> Header(std::string_view name) const { return Headers.Get(name); }
    // The value of the first form field of that name.
    std::optional<std::string> FormField(std::string_view name) const;
    // The value of the first query parameter of that name, decoded.
    std::optional<std::string> QueryParameter(std::string_view name) const;
};

// Lets a streamed answer write its body piece by piece.
class BodyWriter {
public:
    virtual ~BodyWriter() = default;
    // Sends one piece (as one chunk); false when the client went away or the server stops.
    virtual bool Write(std::string_view piece) = 0;
    // Waits, returning early (false) when the server stops.
    virtual bool Sleep(std::chrono::milliseconds duration) = 0;
};

struct ScriptedResponse {
    int Status = 200;
    std::string Body;
    // Content-Type is text/plain; charset=utf-8 unless given here.
    Core::HttpHeaders Headers;
    // Waited before the answer is sent (ends early when the server stops).
    std::chrono::milliseconds Delay{0};
    // Sent as a chunked body instead of Body, each piece after ChunkDelay.
    std::vector<std::string> Chunks;
    std::chrono::milliseconds ChunkDelay{0};
    // Writes a chunked body instead of Body (for answers that wait on the test).
    std::function<void(BodyWriter&)> Stream;
    // Sends the headers (announcing a longer body) and Body, then closes the connection.
    bool DropConnection = false;

    static ScriptedResponse Text(int status, std::string body, std::string contentType = "text/plain; charset=utf-8");
    static ScriptedResponse Xml(std::string body, int status = 200);
    static ScriptedResponse Json(std::string body, int status = 200);
    static ScriptedResponse StatusOnly(int status);
    static ScriptedResponse Redirect(int status, std::string location);
    static ScriptedResponse Dropped(std::string partialBody = {});
};

class LocalHttpServer {
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

    // Starts listening on 127.0.0.1 at a free port.
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const noexcept;
    // "http://127.0.0.1:<port>", without a trailing slash.
    std::string BaseAddress() const;
    // The base address followed by path ("/api/search/").
    std::string Url(std::string_view path) const;

    // Answers METHOD PATH by calling handler (on a server thread); a later script replaces an earlier one.
    LocalHttpServer& On(std::string method, std::string path, Handler handler);
    // Answers METHOD PATH with the same response every time.
    LocalHttpServer& On(std::string method, std::string path, ScriptedResponse response);
    // Answers METHOD PATH with the responses in turn; the last one repeats.
    LocalHttpServer& OnSequence(std::string method, std::string path, std::vector<ScriptedResponse> responses);

    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> RequestsTo(std::string_view method, std::string_view path) const;
    std::size_t RequestCount() const;
    void ClearRequests();
    // Waits until at least count requests were received; false after the time-out.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Tavro::Testing
