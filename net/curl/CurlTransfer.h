#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "core/http/HttpRequest.h"
#include "core/http/HttpResponse.h"
#include "net/curl/CurlHttpClient.h"
#include "net/curl/CurlShared.h"

namespace Tavro::Net::Curl::detail {

// One HTTP exchange over a pooled handle pair.
//
// Buffered transfers run to their end on the calling (pool) thread and collect the body. Streaming
// transfers are driven by a "pump" posted to the task pool: it runs until the headers are in and the
// queue of received pieces is full, pauses the transfer and gives its thread back; a reader that
// drains the queue posts the pump again. At most one pump runs at a time, so the curl handles are
// only ever used by one thread. Every wake-up (cancellation, abort, a reader) goes through
// curl_multi_wakeup, which is safe from any thread.
class CurlTransfer : public std::enable_shared_from_this<CurlTransfer> {
public:
    enum class Mode { Buffered, Streaming };

    // Validates the request (ArgumentException naming it) and prepares the handles.
    static std::shared_ptr<CurlTransfer> Create(std::shared_ptr<CurlShared> shared,
                                                const CurlHttpClientOptions& options, Core::HttpRequest request,
                                                Mode mode);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Buffered: performs the whole exchange on this thread.
    Core::HttpResponse RunBuffered(Core::CancellationToken token);
    // Streaming: completes once the headers of the final answer arrived.
    Core::Task<Core::HttpStreamingResponse> StartStreaming(Core::CancellationToken token);

    // Body side of a streaming transfer.
    std::optional<std::string> Read(Core::CancellationToken token);
    Core::Task<std::optional<std::string>> ReadAsync(Core::CancellationToken token);

    enum class AbortReason { None, Canceled, TimedOut, Abandoned, BodyTooLarge };
    void Abort(AbortReason reason);

private:
    CurlTransfer(std::shared_ptr<CurlShared> shared, const CurlHttpClientOptions& options, Core::HttpRequest request,
                 Mode mode);
    void Configure();

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* self);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int OnRequestReady(void* self, char*, char*, int, int);

    void HeaderLine(std::string_view line);
    bool HeadersEnded();
    // The final answer's headers as handed out: those of a decoded body lose their encoding and length.
    Core::HttpHeaders ResponseHeaders() const;
    void HandOver();
    void Pump();
    void Finish(CURLcode result);
    std::exception_ptr MakeError(CURLcode result) const;
    void SchedulePumpLocked();
    void SignalLocked();
    void TakeChunkLocked(std::string& chunk);

    struct PendingRead {
        Core::TaskCompletionSource<std::optional<std::string>> Completion;
        Core::CancellationRegistration Registration;
    };
    void CompletePendingRead(std::unique_lock<std::mutex>& lock);

    std::shared_ptr<CurlShared> m_shared;
    std::unique_ptr<CurlHandles> m_handles;
    Core::HttpRequest m_request;
    Mode m_mode;
    std::chrono::milliseconds m_timeout;
    std::int64_t m_maxBodyBytes;
    std::string m_userAgent;
    std::int32_t m_maxRedirects;
    curl_slist* m_headerList = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};

    // Written by the thread that runs the transfer only.
    bool m_connected = false;  // a connection was up and a request went out
    int m_status = 0;
    std::string m_reason;
    Core::HttpHeaders m_headers;
    bool m_headersComplete = false;
    std::string m_finalUrl;
    std::string m_body;  // buffered mode
    std::chrono::steady_clock::time_point m_deadline;
    std::chrono::steady_clock::time_point m_lastActivity;

    std::atomic<AbortReason> m_abort{AbortReason::None};

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_pumping = false;
    bool m_paused = false;
    bool m_finished = false;
    bool m_handedOver = false;
    std::exception_ptr m_error;
    std::deque<std::string> m_chunks;
    std::size_t m_queuedBytes = 0;
    bool m_readInProgress = false;
    std::unique_ptr<PendingRead> m_pendingRead;
    std::optional<Core::TaskCompletionSource<Core::HttpStreamingResponse>> m_headersReady;
    Core::CancellationRegistration m_requestRegistration;
};

}  // namespace Tavro::Net::Curl::detail
