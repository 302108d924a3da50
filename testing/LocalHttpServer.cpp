/*
 * Runs an httplib server on its own thread and answers from a table of handlers keyed by method
 * and path. Worker threads enter Impl::Handle, which records the request and copies its handler
 * under the mutex, runs the handler unlocked, and turns the ScriptedResponse into a dropped,
 * streamed, chunked or plain body. Test threads share the handler table, the request list and the
 * stopping flag with the workers through that mutex. One condition variable wakes both tests that
 * wait for requests and delays that shutdown cuts short.
 */
#include "testing/LocalHttpServer.h"

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace Tavro::Testing {

namespace {

constexpr const char* DefaultContentType = "text/plain; charset=utf-8";

// A field that is present but empty gives an optional holding an empty string, which callers can
// tell from nullopt for a missing field.
std::optional<std::string> FindField(const std::vector<Core::FormField>& fields, std::string_view name) {
    for (const auto& [key, value] : fields) {
        if (key == name) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> RecordedRequest::FormField(std::string_view name) const { return FindField(FormFields, name); }

std::optional<std::string> RecordedRequest::QueryParameter(std::string_view name) const {
    // The decoded list is a temporary, which works because FindField returns a copy of the value.
    return FindField(Core::FormUrlEncoding::DecodeFields(Query), name);
}

ScriptedResponse ScriptedResponse::Text(int status, std::string body, std::string contentType) {
    ScriptedResponse response;
    response.Status = status;
    response.Body = std::move(body);
    response.Headers.Set("Content-Type", std::move(contentType));
    return response;
}

ScriptedResponse ScriptedResponse::Xml(std::string body, int status) {
    return Text(status, std::move(body), "text/xml; charset=UTF-8");
}

ScriptedResponse ScriptedResponse::Json(std::string body, int status) {
    return Text(status, std::move(body), "application/json; charset=utf-8");
}

ScriptedResponse ScriptedResponse::StatusOnly(int status) {
    ScriptedResponse response;
    response.Status = status;
    return response;
}

ScriptedResponse ScriptedResponse::Redirect(int status, std::string location) {
    ScriptedResponse response;
    response.Status = status;
    response.Headers.Set("Location", std::move(location));
    return response;
}

ScriptedResponse ScriptedResponse::Dropped(std::string partialBody) {
    ScriptedResponse response;
    response.Body = std::move(partialBody);
    response.DropConnection = true;
    return response;
}

struct LocalHttpServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    // Guards stopping, handlers and requests. The port needs no lock: it is set before the
    // listening thread starts and only read afterwards.
    mutable std::mutex mutex;
    // Notified for two different events, a recorded request and shutdown, so every wait on it
    // needs a predicate and notify_all is used to reach both kinds of waiter.
    mutable std::condition_variable changed;
    bool stopping = false;
    std::map<std::pair<std::string, std::string>, Handler> handlers;
    std::vector<RecordedRequest> requests;

    // Waits for duration unless the server stops first; false when it stops.
    bool Sleep(std::chrono::milliseconds duration) {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate's value. A request that arrives during the delay wakes
        // this thread too, but it goes back to waiting for the remaining time.
        return !changed.wait_for(lock, duration, [this] { return stopping; });
    }

    bool Stopping() const {
        std::lock_guard lock(mutex);
        return stopping;
    }

    void Handle(const httplib::Request& request, httplib::Response& response);
};

namespace {

// Holds a reference to the sink, so it must not outlive the content provider call that creates it.
class SinkWriter final : public BodyWriter {
public:
    SinkWriter(httplib::DataSink& sink, std::function<bool(std::chrono::milliseconds)> sleep)
        : m_sink(sink), m_sleep(std::move(sleep)) {}
    bool Write(std::string_view piece) override {
        // A zero-length chunk marks the end of a chunked body, so an empty piece counts as written
        // without reaching the sink.
        if (piece.empty()) return true;
        return m_sink.is_writable() && m_sink.write(piece.data(), piece.size());
    }
    bool Sleep(std::chrono::milliseconds duration) override { return m_sleep(duration); }

private:
    httplib::DataSink& m_sink;
    std::function<bool(std::chrono::milliseconds)> m_sleep;
};

}  // namespace

void LocalHttpServer::Impl::Handle(const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recorded;
    recorded.Method = request.method;
    recorded.Path = request.path;
    // The query is cut from the raw target, so "/file?a=b%20c" is recorded as "a=b%20c" and is
    // decoded only by QueryParameter.
    if (const auto question = request.target.find('?'); question != std::string::npos) {
        recorded.Query = request.target.substr(question + 1);
    }
    for (const auto& [name, value] : request.headers) recorded.Headers.Add(name, value);
    recorded.Body = request.body;
    recorded.RemotePort = request.remote_port;
    const auto contentType = request.get_header_value("Content-Type");
    // Tests for a prefix, so a value with parameters such as "; charset=UTF-8" after it still
    // counts as a form.
    if (contentType.rfind("application/x-www-form-urlencoded", 0) == 0) {
        recorded.FormFields = Core::FormUrlEncoding::DecodeFields(request.body);
    }

    // The handler is copied out and the lock released before it runs. A handler can therefore call
    // On or Requests on this server without a deadlock, and a slow one does not hold up other
    // requests.
    Handler handler;
    {
        std::lock_guard lock(mutex);
        requests.push_back(recorded);
        if (auto found = handlers.find({request.method, request.path}); found != handlers.end()) {
            handler = found->second;
        }
    }
    changed.notify_all();
    // The answer goes out exactly as scripted: httplib would compress it on its own for a client
    // that accepts encodings. (httplib made the request object; only its view of it is const.)
    const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");

    ScriptedResponse scripted;
    // An empty function means that the lookup found nothing; a script registered with an empty
    // Handler also ends here.
    if (!handler) {
        scripted = ScriptedResponse::Text(404, "No scripted answer for " + request.method + " " + request.path);
    } else {
        try {
            scripted = handler(recorded);
        } catch (const std::exception& error) {
            scripted = ScriptedResponse::Text(500, std::string("The scripted handler failed: ") + error.what());
        }
    }

    // When shutdown ends the delay, the scripted status, headers and body are not applied.
    if (scripted.Delay.count() > 0 && !Sleep(scripted.Delay)) return;

    response.status = scripted.Status;
    const std::string type = scripted.Headers.Get("Content-Type").value_or(DefaultContentType);
    for (const auto& header : scripted.Headers.Entries()) {
        // Content-Type is passed along with the body below, so it is left out here to avoid
        // setting it twice.
        if (!Core::HttpHeaders::NamesEqual(header.Name, "Content-Type")) response.set_header(header.Name, header.Value);
    }

    // The content providers keep this lambda after Handle returns. The Impl it points to stays
    // alive because the destructor joins the server thread first.
    auto sleep = [this](std::chrono::milliseconds duration) { return Sleep(duration); };
    if (scripted.DropConnection) {
        // The provider runs after Handle has returned, so it shares ownership of the body instead
        // of referring to the local response.
        auto body = std::make_shared<std::string>(scripted.Body);
        // A 10-byte partial body is announced as 1034 bytes, so the client is still expecting 1024
        // when the connection closes. The surplus also keeps the announced length above zero when
        // the partial body is empty.
        response.set_content_provider(body->size() + 1024, type, [body](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0 && !body->empty()) sink.write(body->data(), body->size());
            return false;  // closes the connection before the announced length
        });
    } else if (scripted.Stream) {
        auto stream = scripted.Stream;
        // The stream function writes the whole body in this one call; done() then ends the chunked
        // body so that the provider is not called again.
        response.set_chunked_content_provider(type, [stream, sleep](size_t, httplib::DataSink& sink) {
            SinkWriter writer(sink, sleep);
            stream(writer);
            sink.done();
            return true;
        });
    } else if (!scripted.Chunks.empty()) {
        auto chunks = std::make_shared<std::vector<std::string>>(scripted.Chunks);
        const auto delay = scripted.ChunkDelay;
        response.set_chunked_content_provider(type, [chunks, delay, sleep](size_t, httplib::DataSink& sink) {
            for (const auto& chunk : *chunks) {
                // The delay comes before the first chunk too: three chunks at 100 ms take at least
                // 300 ms. Returning false skips done(), so the client sees an unfinished body and
                // not a short but complete one.
                if (delay.count() > 0 && !sleep(delay)) return false;
                if (!sink.write(chunk.data(), chunk.size())) return false;
            }
            sink.done();
            return true;
        });
    } else {
        response.set_content(scripted.Body, type);
    }
}

LocalHttpServer::LocalHttpServer() : m_impl(std::make_unique<Impl>()) {
    auto& server = m_impl->server;
    // Enough workers that kept-alive connections of pooled clients never starve new ones.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // An idle kept-alive connection occupies one of the workers, so it is given up after one
    // second.
    server.set_keep_alive_timeout(1);
    server.set_tcp_nodelay(true);  // no Nagle delay between the headers and the body
    auto handle = [impl = m_impl.get()](const httplib::Request& request, httplib::Response& response) {
        impl->Handle(request, response);
    };
    // The catch-all pattern leaves the matching to Handle, so unscripted paths are recorded too.
    // httplib sends HEAD requests through the Get route, but Handle looks them up as HEAD.
    const std::string any = ".*";
    server.Get(any, handle);
    server.Post(any, handle);
    server.Put(any, handle);
    server.Patch(any, handle);
    server.Delete(any, handle);
    server.Options(any, handle);
    // Binding happens before the thread starts, so the port is known when the constructor returns
    // and a failure can be thrown while there is no thread to join.
    m_impl->port = server.bind_to_any_port("127.0.0.1");
    if (m_impl->port <= 0) throw std::runtime_error("The local HTTP server could not bind to 127.0.0.1.");
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->server.listen_after_bind(); });
    // stop() only reaches a server whose accept loop runs: wait for it.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The flag must be set and broadcast before the join, or a worker inside a long Delay or
// ChunkDelay would hold up destruction until it ran out. Handlers and streams that block by means
// other than BodyWriter::Sleep are not woken here, so the test has to release them first.
LocalHttpServer::~LocalHttpServer() {
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->stopping = true;
    }
    m_impl->changed.notify_all();
    m_impl->server.stop();
    if (m_impl->thread.joinable()) m_impl->thread.join();
}

int LocalHttpServer::Port() const noexcept { return m_impl->port; }

std::string LocalHttpServer::BaseAddress() const { return "http://127.0.0.1:" + std::to_string(m_impl->port); }

std::string LocalHttpServer::Url(std::string_view path) const {
    std::string url = BaseAddress();
    // "file" and "/file" give the same URL; an empty path gives the base address without a slash.
    if (!path.empty() && path.front() != '/') url.push_back('/');
    url += path;
    return url;
}

LocalHttpServer& LocalHttpServer::On(std::string method, std::string path, Handler handler) {
    std::lock_guard lock(m_impl->mutex);
    // A request already being answered keeps the handler copy it took, so a replacement applies
    // from the next lookup.
    m_impl->handlers[{std::move(method), std::move(path)}] = std::move(handler);
    return *this;
}

LocalHttpServer& LocalHttpServer::On(std::string method, std::string path, ScriptedResponse response) {
    return On(std::move(method), std::move(path), [response](const RecordedRequest&) { return response; });
}

LocalHttpServer& LocalHttpServer::OnSequence(std::string method, std::string path,
                                             std::vector<ScriptedResponse> responses) {
    if (responses.empty()) throw std::invalid_argument("OnSequence needs at least one response.");
    // Handle copies the std::function for each request, so the position lives behind a shared_ptr
    // that all copies advance together. It has its own mutex because handlers run outside the
    // server's lock, on several workers at once.
    struct Sequence {
        std::mutex mutex;
        std::vector<ScriptedResponse> responses;
        std::size_t next = 0;
    };
    auto sequence = std::make_shared<Sequence>();
    sequence->responses = std::move(responses);
    return On(std::move(method), std::move(path), [sequence](const RecordedRequest&) {
        std::lock_guard lock(sequence->mutex);
        // With two responses the index runs 0, 1, 1, and so on. The subtraction relies on the
        // check for an empty list above.
        const std::size_t index = std::min(sequence->next, sequence->responses.size() - 1);
        ++sequence->next;
        return sequence->responses[index];
    });
}

std::vector<RecordedRequest> LocalHttpServer::Requests() const {
    std::lock_guard lock(m_impl->mutex);
    // The copy is complete before the lock is released, so the caller gets a snapshot that later
    // requests do not change.
    return m_impl->requests;
}

std::vector<RecordedRequest> LocalHttpServer::RequestsTo(std::string_view method, std::string_view path) const {
    std::lock_guard lock(m_impl->mutex);
    std::vector<RecordedRequest> matching;
    for (const auto& request : m_impl->requests) {
        if (request.Method == method && request.Path == path) matching.push_back(request);
    }
    return matching;
}

std::size_t LocalHttpServer::RequestCount() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->requests.size();
}

void LocalHttpServer::ClearRequests() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->requests.clear();
}

// Counts the requests held now: those that came before the call are included, and ClearRequests
// starts the count again. As recording precedes the answer, this can return true while the answer
// is still pending.
bool LocalHttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_impl->mutex);
    return m_impl->changed.wait_for(lock, timeout, [&] { return m_impl->requests.size() >= count; });
}

}  // namespace Tavro::Testing
