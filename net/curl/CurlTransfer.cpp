/*
 * Runs one HTTP exchange over libcurl, either collecting the whole body or streaming it in pieces.
 * Create validates the request and sets up the handles; Pump then drives the transfer, and its
 * callbacks gather headers and body until Finish records the outcome and gives the handles back.
 * In streaming mode HandOver completes the caller's task once the headers are in, and a queue
 * under m_mutex links the pump with the reader. At most one thread pumps at a time, and the first
 * reason stored in m_abort decides how an aborted transfer is reported.
 */
#include "net/curl/CurlTransfer.h"

#include <algorithm>
#include <charconv>

#include "core/Errors.h"
#include "core/async/ThreadPool.h"
#include "core/http/IHttpBodyStream.h"

namespace Tavro::Net::Curl::detail {

using Core::ArgumentException;
using Core::ArgumentOutOfRangeException;
using Core::HttpRequestException;
using Core::OperationCanceledException;
using Clock = std::chrono::steady_clock;

namespace {

// A streaming transfer pauses once this much body waits unread, and resumes below the low mark.
constexpr std::size_t HighWaterBytes = 1024 * 1024;
// The gap between the marks keeps the transfer from pausing and resuming on every piece: it stops
// at 1 MiB and goes on when less than 256 KiB is left.
constexpr std::size_t LowWaterBytes = 256 * 1024;
// Upper bound for one wait, so the loop looks at the abort flag and the deadline at least about
// once a second.
constexpr auto MaxPollWait = std::chrono::milliseconds(1000);

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && Core::HttpHeaders::NamesEqual(text.substr(0, prefix.size()), prefix);
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// The characters HTTP allows in a token, the form of methods and header names.
bool IsTokenChar(char c) {
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           extra.find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar); }

bool HasControlCharacters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as below
        // 0x20; the cast keeps it allowed.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// libcurl follows any 3xx answer that carries a Location.
bool IsFollowedRedirect(int status) { return status >= 300 && status < 400; }

// Runs before a handle pair is taken, so a bad request costs nothing. A line break in an address
// or header value could add header lines of its own to the request, which is why control
// characters are refused. The message names the header but leaves out its value.
void Validate(const Core::HttpRequest& request) {
    if (!StartsWithIgnoringCase(request.Url, "http://") && !StartsWithIgnoringCase(request.Url, "https://")) {
        throw ArgumentException("The address must be an absolute http or https address.", "request");
    }
    if (HasControlCharacters(request.Url) || request.Url.find(' ') != std::string::npos) {
        throw ArgumentException("The address contains spaces or control characters.", "request");
    }
    if (!IsToken(request.Method)) throw ArgumentException("The method is not a valid HTTP method.", "request");
    for (const auto& header : request.Headers.Entries()) {
        if (!IsToken(header.Name) || HasControlCharacters(header.Value)) {
            throw ArgumentException("The header '" + header.Name + "' is not a valid HTTP header.", "request");
        }
    }
    if (request.Timeout && request.Timeout->count() <= 0) {
        throw ArgumentOutOfRangeException("request", "The time-out must be positive.");
    }
    if (request.MaxRedirects && *request.MaxRedirects < 0) {
        throw ArgumentOutOfRangeException("request", "The redirect limit must not be negative.");
    }
    if (request.MaxResponseBodyBytes && *request.MaxResponseBodyBytes < 0) {
        throw ArgumentOutOfRangeException("request", "The body limit must not be negative.");
    }
}

class CurlBodyStream final : public Core::IHttpBodyStream {
public:
    explicit CurlBodyStream(std::shared_ptr<CurlTransfer> transfer) : m_transfer(std::move(transfer)) {}
    // Dropping the stream ends the transfer, so an unread body does not hold its connection and
    // handles. After a complete transfer the call has nothing left to stop.
    ~CurlBodyStream() override { m_transfer->Abort(CurlTransfer::AbortReason::Abandoned); }

    std::optional<std::string> Read(Core::CancellationToken token) override { return m_transfer->Read(token); }
    Core::Task<std::optional<std::string>> ReadAsync(Core::CancellationToken token) override {
        return m_transfer->ReadAsync(token);
    }
    void Abort() override { m_transfer->Abort(CurlTransfer::AbortReason::Canceled); }

private:
    std::shared_ptr<CurlTransfer> m_transfer;
};

}  // namespace

// Construction and configuration are separate steps: Configure hands the object's address to
// libcurl, and if it throws, the finished object's destructor returns the handles.
std::shared_ptr<CurlTransfer> CurlTransfer::Create(std::shared_ptr<CurlShared> shared,
                                                   const CurlHttpClientOptions& options, Core::HttpRequest request,
                                                   Mode mode) {
    Validate(request);
    std::shared_ptr<CurlTransfer> transfer(new CurlTransfer(std::move(shared), options, std::move(request), mode));
    transfer->Configure();
    return transfer;
}

// A limit set on the request wins over the client's option: a request with a time-out of 5 s gets
// 5 s, one without gets the client's 100 s by default. The handles come through m_shared because
// the parameter has been moved from by then.
CurlTransfer::CurlTransfer(std::shared_ptr<CurlShared> shared, const CurlHttpClientOptions& options,
                           Core::HttpRequest request, Mode mode)
    : m_shared(std::move(shared)),
      m_handles(m_shared->Acquire()),
      m_request(std::move(request)),
      m_mode(mode),
      m_timeout(m_request.Timeout.value_or(options.Timeout)),
      m_maxBodyBytes(m_request.MaxResponseBodyBytes.value_or(options.MaxResponseBodyBytes)),
      m_userAgent(options.UserAgent),
      m_maxRedirects(m_request.MaxRedirects.value_or(options.MaxRedirects)) {}

CurlTransfer::~CurlTransfer() {
    // Handles are still here only if Finish never ran, as when a token was cancelled before the
    // start. They leave the multi handle first, which Release requires.
    if (m_handles) {
        curl_multi_remove_handle(m_handles->Multi(), m_handles->Easy());
        m_shared->Release(std::move(m_handles));
    }
    curl_slist_free_all(m_headerList);
}

// libcurl keeps several of the pointers set here (error buffer, request body, header list, this),
// so they must stay valid until the easy handle is reset.
void CurlTransfer::Configure() {
    CURL* easy = m_handles->Easy();
    curl_easy_setopt(easy, CURLOPT_URL, m_request.Url.c_str());
    curl_easy_setopt(easy, CURLOPT_SHARE, m_shared->Share());
    // Keeps libcurl from using signals for its time-outs, which does not work with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With a limit of 0 a redirect is returned as an ordinary answer instead of failing as one too
    // many. HeadersEnded applies the same condition.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, m_maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(m_maxRedirects));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // A proxy's answer to the tunnel request (a proxy from the environment) is not the server's.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // libcurl times just the connecting. Pump watches the rest, since a streamed body may rightly
    // take longer than the time-out.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_timeout.count()));
    if (!m_userAgent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, m_userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // libcurl calls the progress function only when this is switched off.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &CurlTransfer::OnRequestReady);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
    // Ask for every content encoding libcurl decodes ("" = all of them), and let it decode: a
    // server may compress an answer even unasked, and callers always get the decoded body.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");

    // No "Expect: 100-continue" round trip before a body.
    m_headerList = curl_slist_append(m_headerList, "Expect:");
    // The caller's own Content-Type goes in through the loop below; adding this one as well would
    // send the header twice.
    if (m_request.Content && !m_request.Headers.Contains("Content-Type")) {
        m_headerList = curl_slist_append(m_headerList, ("Content-Type: " + m_request.Content->ContentType).c_str());
    }
    for (const auto& header : m_request.Headers.Entries()) {
        // "Name;" is libcurl's way to send a header with an empty value.
        const std::string line = header.Value.empty() ? header.Name + ";" : header.Name + ": " + header.Value;
        // libcurl copies the string, so the temporary line may go away.
        m_headerList = curl_slist_append(m_headerList, line.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headerList);

    const std::string& method = m_request.Method;
    // A GET with content falls through to the last branch: POSTFIELDS turns the request into a
    // POST, and CUSTOMREQUEST then puts the name GET back. A DELETE without content sets just the
    // name.
    if (method == "GET" && !m_request.Content) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        // Tells libcurl not to expect a body. With the bare name HEAD it would wait for the bytes
        // that Content-Length announces.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (m_request.Content) {
            // The size is given explicitly because the data may contain zero bytes. POSTFIELDS
            // does not copy, so m_request has to live as long as the transfer.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_request.Content->Data.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_request.Content->Data.data());
        } else if (method == "POST") {
            // A POST without content needs an explicit empty body, or libcurl would try to read
            // one through its read callback.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
        }
        // POST is left to libcurl, because a custom name would also be kept on redirects where the
        // method should change to GET.
        if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    curl_multi_add_handle(m_handles->Multi(), easy);
}

// ---- callbacks (run on the thread that drives the transfer) ----

std::size_t CurlTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const std::size_t length = size * count;
    // Any return value other than the length makes libcurl stop the transfer. The error it then
    // reports is generic; the real cause stays in m_abort, which MakeError reads first.
    if (transfer->m_abort.load() != AbortReason::None) return 0;
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // The blank line closes one block of headers, which need not be the last: interim answers and
    // redirects have blocks of their own.
    if (line.empty()) return transfer->HeadersEnded() ? length : 0;
    transfer->HeaderLine(line);
    return length;
}

void CurlTransfer::HeaderLine(std::string_view line) {
    if (m_headersComplete) return;  // trailers after the body
    if (line.starts_with("HTTP/")) {
        // A new answer (after an interim one or a redirect) starts with its status line.
        m_headers.Clear();
        m_status = 0;
        m_reason.clear();
        const auto space = line.find(' ');
        if (space != std::string_view::npos) {
            std::string_view rest = line.substr(space + 1);
            // For "HTTP/1.1 404 Not Found" the rest is "404 Not Found": the first three characters
            // give 404 and the text from the fifth on gives "Not Found". A line such as "HTTP/2
            // 200" leaves the reason empty.
            std::from_chars(rest.data(), rest.data() + std::min<std::size_t>(rest.size(), 3), m_status);
            if (rest.size() > 4) m_reason = std::string(Trim(rest.substr(4)));
        }
        return;
    }
    if (line.front() == ' ' || line.front() == '\t') return;  // obsolete line folding
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return;
    // Split at the first colon, so a value may contain more of them, as an address with a port
    // does.
    m_headers.Add(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
}

// Decides whether the block just closed belongs to the final answer. True lets libcurl go on,
// whether or not the block was final; false stops the transfer. Once the final block is found,
// later calls change nothing.
bool CurlTransfer::HeadersEnded() {
    if (m_headersComplete) return true;
    if (m_status >= 100 && m_status < 200) return true;                              // interim answer
    // A 302 with a Location is skipped when redirects are followed. Without a Location, or with a
    // limit of 0, the same 302 is the final answer and goes to the caller.
    if (m_maxRedirects > 0 && IsFollowedRedirect(m_status) && m_headers.Contains("Location")) {
        return true;  // libcurl follows it
    }
    m_headersComplete = true;
    char* effective = nullptr;
    curl_easy_getinfo(m_handles->Easy(), CURLINFO_EFFECTIVE_URL, &effective);
    m_finalUrl = effective ? effective : "";
    // A declared length above the limit ends the transfer before any body is read. A missing or
    // unreadable length is let through, as OnWrite counts the bytes that really arrive.
    if (m_mode == Mode::Buffered) {
        if (const auto length = m_headers.Get("Content-Length")) {
            std::int64_t declared = 0;
            const auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), declared);
            if (ec == std::errc() && declared > m_maxBodyBytes) {
                // The exchange succeeds only while no reason is set, so an earlier cancellation is
                // not overwritten.
                auto expected = AbortReason::None;
                m_abort.compare_exchange_strong(expected, AbortReason::BodyTooLarge);
                return false;
            }
        }
    } else {
        HandOver();
    }
    return true;
}

std::size_t CurlTransfer::OnWrite(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const std::size_t length = size * count;
    if (transfer->m_abort.load() != AbortReason::None) return 0;
    if (!transfer->m_headersComplete && !transfer->HeadersEnded()) return 0;
    if (transfer->m_mode == Mode::Buffered) {
        // Counts decoded bytes, so a small compressed answer cannot grow past the limit. With a
        // limit of 10 and 8 bytes held, a piece of 2 still fits and a piece of 3 stops the
        // transfer.
        if (static_cast<std::int64_t>(transfer->m_body.size() + length) > transfer->m_maxBodyBytes) {
            auto expected = AbortReason::None;
            transfer->m_abort.compare_exchange_strong(expected, AbortReason::BodyTooLarge);
            return 0;
        }
        transfer->m_body.append(data, length);
        return length;
    }
    // Restarts the silence clock that Pump checks while a body streams.
    transfer->m_lastActivity = Clock::now();
    std::unique_lock lock(transfer->m_mutex);
    // Copied, because libcurl's buffer is valid only during the callback.
    transfer->m_chunks.emplace_back(data, length);
    transfer->m_queuedBytes += length;
    // A body is read either by a blocked Read, woken here, or by a ReadAsync, whose task the next
    // line completes.
    transfer->m_changed.notify_all();
    transfer->CompletePendingRead(lock);
    return length;
}

int CurlTransfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A non-zero result makes libcurl stop, so an abort is noticed even when no header or body
    // data arrives.
    return static_cast<CurlTransfer*>(self)->m_abort.load() != AbortReason::None ? 1 : 0;
}

int CurlTransfer::OnRequestReady(void* self, char*, char*, int, int) {
    // libcurl calls this once a connection is ready and before it sends the request. MakeError
    // uses the flag to tell a time-out while connecting from one while waiting for the answer.
    static_cast<CurlTransfer*>(self)->m_connected = true;
    return CURL_PREREQFUNC_OK;
}

Core::HttpHeaders CurlTransfer::ResponseHeaders() const {
    Core::HttpHeaders headers = m_headers;
    const auto encoding = headers.Get("Content-Encoding");
    // Once libcurl has decoded the body, the encoding and length headers describe bytes the caller
    // never sees, so both go. With "identity" or an empty value nothing was decoded and they stay.
    // The change is made to a copy.
    if (encoding && !Core::HttpHeaders::NamesEqual(Trim(*encoding), "identity") && !Trim(*encoding).empty()) {
        headers.Remove("Content-Encoding");
        headers.Remove("Content-Length");
    }
    return headers;
}

// ---- driving the transfer ----

Core::HttpResponse CurlTransfer::RunBuffered(Core::CancellationToken token) {
    {
        // Marks the pump as running before a cancellation can arrive, so that Abort wakes this
        // thread instead of posting a second pump.
        std::lock_guard lock(m_mutex);
        m_pumping = true;
    }
    m_deadline = Clock::now() + m_timeout;
    m_lastActivity = Clock::now();
    if (token.CanBeCanceled()) {
        // The transfer owns the registration, so a strong reference in its callback would keep the
        // transfer alive through itself.
        std::weak_ptr<CurlTransfer> weak = weak_from_this();
        m_requestRegistration = token.Register([weak] {
            if (auto transfer = weak.lock()) transfer->Abort(AbortReason::Canceled);
        });
    }
    // Runs to the end on this thread. Pausing is limited to streaming, so a buffered Pump returns
    // only after Finish.
    Pump();
    if (m_error) std::rethrow_exception(m_error);
    Core::HttpResponse response;
    response.StatusCode = m_status;
    response.ReasonPhrase = m_reason;
    response.Headers = ResponseHeaders();
    response.Body = std::move(m_body);
    response.FinalUrl = m_finalUrl;
    return response;
}

Core::Task<Core::HttpStreamingResponse> CurlTransfer::StartStreaming(Core::CancellationToken token) {
    m_headersReady.emplace();
    // The task is taken before the pump is posted, because HandOver and Finish move m_headersReady
    // away on another thread.
    auto ready = m_headersReady->GetTask();
    m_deadline = Clock::now() + m_timeout;
    m_lastActivity = Clock::now();
    {
        std::lock_guard lock(m_mutex);
        m_pumping = true;
    }
    if (token.CanBeCanceled()) {
        std::weak_ptr<CurlTransfer> weak = weak_from_this();
        m_requestRegistration = token.Register([weak] {
            if (auto transfer = weak.lock()) transfer->Abort(AbortReason::Canceled);
        });
    }
    // The captured pointer keeps the transfer alive while it is pumped, even if the caller drops
    // everything else.
    Core::ThreadPool::Post([self = shared_from_this()] { self->Pump(); });
    return ready;
}

void CurlTransfer::Pump() {
    CURLM* multi = m_handles->Multi();
    CURL* easy = m_handles->Easy();
    bool resume = false;
    {
        std::lock_guard lock(m_mutex);
        // Paused means that an earlier run gave its thread back. The flag is cleared here so that
        // the next reader does not take the transfer for paused still.
        resume = m_paused;
        m_paused = false;
    }
    if (resume && m_abort.load() == AbortReason::None) {
        // The time spent waiting for a slow reader is not silence of the server and must not count
        // towards the time-out.
        m_lastActivity = Clock::now();
        curl_easy_pause(easy, CURLPAUSE_CONT);
    }
    while (true) {
        if (m_abort.load() != AbortReason::None) {
            // The code passed on hardly matters: with a reason in m_abort, MakeError does not look
            // at it.
            Finish(CURLE_ABORTED_BY_CALLBACK);
            return;
        }
        int running = 0;
        const CURLMcode performed = curl_multi_perform(multi, &running);
        if (performed != CURLM_OK) {
            // A failure of the multi handle has no result code of its own for the transfer; this
            // one ends up as an error of unknown kind.
            Finish(CURLE_OUT_OF_MEMORY);
            return;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                Finish(message->data.result);
                return;
            }
        }
        const auto now = Clock::now();
        // A buffered exchange keeps one deadline for everything. With 100 s it must be complete
        // within 100 s, while a streamed body may take an hour as long as no gap reaches 100 s.
        const bool bodyPhase = m_mode == Mode::Streaming && m_headersComplete;
        // Before the headers the time-out bounds the whole wait; while a body streams, it bounds
        // the silence between two pieces.
        const auto deadline = bodyPhase ? m_lastActivity + m_timeout : m_deadline;
        if (now >= deadline) {
            // If a cancellation gets in first, its reason is kept. Either way the loop starts
            // again and ends at the abort check.
            auto expected = AbortReason::None;
            m_abort.compare_exchange_strong(expected, AbortReason::TimedOut);
            continue;
        }
        if (bodyPhase) {
            std::unique_lock lock(m_mutex);
            if (m_queuedBytes >= HighWaterBytes) {
                // libcurl is called without the lock, because lifting a pause can run OnWrite at
                // once, and that takes the same mutex.
                lock.unlock();
                curl_easy_pause(easy, CURLPAUSE_RECV);
                lock.lock();
                // The reader may have emptied the queue while the lock was open. It would not have
                // posted a pump, as m_paused was not set yet, so the check is repeated and the
                // transfer goes on here if there is room again.
                if (m_queuedBytes >= LowWaterBytes && m_abort.load() == AbortReason::None) {
                    // Give the thread back; the reader that drains the queue posts the pump again.
                    m_paused = true;
                    // Both flags change under the lock that covered the check, so a reader sees
                    // either a running pump or a paused one it has to restart.
                    m_pumping = false;
                    return;
                }
                lock.unlock();
                curl_easy_pause(easy, CURLPAUSE_CONT);
                continue;
            }
        }
        // A remainder of 0.4 ms would round to 0 and make the loop spin, so the wait is at least 1
        // ms; 100 s is cut to 1000 ms.
        const auto wait = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                                     std::chrono::milliseconds(1), MaxPollWait);
        // Returns early on network activity or when SignalLocked wakes the multi handle.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
}

void CurlTransfer::Finish(CURLcode result) {
    CURL* easy = m_handles->Easy();
    curl_multi_remove_handle(m_handles->Multi(), easy);
    // Still empty when the transfer failed before its final headers.
    if (m_finalUrl.empty()) {
        char* effective = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
        m_finalUrl = effective ? effective : "";
    }
    // A transfer that libcurl completed counts as a success even if an abort arrives at the last
    // moment.
    const std::exception_ptr error = result == CURLE_OK ? nullptr : MakeError(result);
    std::unique_ptr<CurlHandles> handles;
    {
        std::lock_guard lock(m_mutex);
        // Taken out under the lock, so that Abort can no longer wake a multi handle which already
        // belongs to another transfer.
        handles = std::move(m_handles);
        m_finished = true;
        m_pumping = false;
        m_error = error;
        // After a network failure the queue is kept: with three pieces waiting, the reader gets
        // all three and then the error.
        if (error && m_abort.load() != AbortReason::None) {
            // Cancelled or abandoned: what was not read yet is dropped.
            m_chunks.clear();
            m_queuedBytes = 0;
        }
    }
    // Release resets the easy handle, which still refers to the header list, so the list is freed
    // afterwards.
    m_shared->Release(std::move(handles));
    curl_slist_free_all(m_headerList);
    m_headerList = nullptr;
    m_changed.notify_all();

    if (m_mode == Mode::Streaming) {
        if (error) {
            std::optional<Core::TaskCompletionSource<Core::HttpStreamingResponse>> ready;
            {
                std::lock_guard lock(m_mutex);
                if (!m_handedOver) {
                    ready = std::move(m_headersReady);
                    // Moving from an optional leaves it engaged, so it is emptied explicitly.
                    m_headersReady.reset();
                    m_handedOver = true;
                }
            }
            // Completed outside the lock, as code that continues from the task may call back into
            // this transfer.
            if (ready) ready->TrySetException(error);
        } else {
            m_headersComplete = true;
            // Does nothing if the headers were handed over earlier, which is the usual case.
            HandOver();
        }
        std::unique_lock lock(m_mutex);
        // Gives a waiting ReadAsync its last piece, the end of the body or the error.
        CompletePendingRead(lock);
    }
    // The lock is released by now, as the registered callback takes it in Abort.
    m_requestRegistration.Dispose();
}

void CurlTransfer::HandOver() {
    std::optional<Core::TaskCompletionSource<Core::HttpStreamingResponse>> ready;
    {
        std::lock_guard lock(m_mutex);
        // Reached both from the end of the headers and from Finish; the flag makes sure that the
        // task is completed once.
        if (m_handedOver) return;
        m_handedOver = true;
        ready = std::move(m_headersReady);
        m_headersReady.reset();
    }
    if (!ready) return;
    Core::HttpStreamingResponse response;
    response.StatusCode = m_status;
    response.ReasonPhrase = m_reason;
    response.Headers = ResponseHeaders();
    response.FinalUrl = m_finalUrl;
    // The stream holds the transfer, so a caller who drops the response without reading it aborts
    // the transfer through the stream's destructor.
    response.Body = std::make_shared<CurlBodyStream>(shared_from_this());
    ready->TrySetResult(std::move(response));
}

std::exception_ptr CurlTransfer::MakeError(CURLcode result) const {
    using Core::HttpRequestError;
    const auto failure = [](std::string message, HttpRequestError kind) {
        return std::make_exception_ptr(HttpRequestException(message, std::nullopt, kind));
    };
    // The client's own time-out is a failure of the exchange; only the caller's token cancels.
    const auto timedOut = [&] {
        const std::string limit = std::to_string(m_timeout.count()) + " ms";
        // A time-out before any connection counts as a connection error, so a caller can tell an
        // unreachable server from a slow one.
        if (!m_connected) {
            return failure("The HTTP request timed out after " + limit + " before a connection was made.",
                           HttpRequestError::ConnectionError);
        }
        return failure("The HTTP request timed out after " + limit + " without a complete answer.",
                       HttpRequestError::TimedOut);
    };
    // The stored reason goes first, because libcurl reports a stop from inside a callback as a
    // write error or an abort, which would hide the cause.
    switch (m_abort.load()) {
        case AbortReason::Canceled:
        case AbortReason::Abandoned:
            return std::make_exception_ptr(OperationCanceledException());
        case AbortReason::TimedOut:
            return timedOut();
        case AbortReason::BodyTooLarge:
            return failure("The response body is larger than the limit of " + std::to_string(m_maxBodyBytes) + " bytes.",
                           HttpRequestError::ConfigurationLimitExceeded);
        case AbortReason::None:
            break;
    }
    // libcurl's own time-out comes from the connect limit set in Configure and is reported like
    // the one found by Pump.
    if (result == CURLE_OPERATION_TIMEDOUT) return timedOut();
    HttpRequestError kind = HttpRequestError::Unknown;
    switch (result) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            kind = HttpRequestError::ConnectionError;
            break;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            kind = HttpRequestError::ResponseEnded;
            break;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
            kind = HttpRequestError::SecureConnectionError;
            break;
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_FILESIZE_EXCEEDED:
            kind = HttpRequestError::ConfigurationLimitExceeded;
            break;
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            kind = HttpRequestError::InvalidResponse;
            break;
        default:
            break;
    }
    std::string message = "The HTTP request failed: ";
    if (result == CURLE_UNSUPPORTED_PROTOCOL) message += "only http and https addresses are followed; ";
    message += curl_easy_strerror(result);
    const std::string detail(m_errorBuffer);
    // The error buffer often has more detail than the general text; it is added only when it says
    // something different.
    if (!detail.empty() && detail != curl_easy_strerror(result)) message += " (" + detail + ")";
    message += ".";
    return failure(message, kind);
}

// ---- the reading side ----

void CurlTransfer::SchedulePumpLocked() {
    // Called with m_mutex held. Together with setting m_pumping before the post, this keeps a
    // second pump from starting, and after Finish there is nothing left to drive.
    if (m_pumping || m_finished || !m_handles) return;
    m_pumping = true;
    Core::ThreadPool::Post([self = shared_from_this()] { self->Pump(); });
}

void CurlTransfer::SignalLocked() {
    // Waking is the one call libcurl allows from another thread while the multi handle is being
    // polled. The lock keeps m_handles from being given back meanwhile.
    if (m_handles) curl_multi_wakeup(m_handles->Multi());
}

void CurlTransfer::TakeChunkLocked(std::string& chunk) {
    chunk = std::move(m_chunks.front());
    m_chunks.pop_front();
    // The size is read from the moved-to string, since the queue's entry is gone.
    m_queuedBytes -= chunk.size();
    // With 300 KiB queued, taking 64 KiB leaves 236 KiB, which is below the low mark of 256 KiB,
    // so a paused transfer is started again.
    if (m_paused && m_queuedBytes < LowWaterBytes) SchedulePumpLocked();
}

// Enters and leaves with the lock held but opens it in between to complete the task, so callers
// must not rely on state they read before the call.
void CurlTransfer::CompletePendingRead(std::unique_lock<std::mutex>& lock) {
    if (!m_pendingRead || (m_chunks.empty() && !m_finished)) return;
    std::unique_ptr<PendingRead> pending = std::move(m_pendingRead);
    m_readInProgress = false;
    std::optional<std::string> value;
    std::exception_ptr error;
    if (!m_chunks.empty()) {
        std::string chunk;
        TakeChunkLocked(chunk);
        value = std::move(chunk);
    } else {
        // Null after a normal end; the task then gets an empty optional, which marks the end of
        // the body.
        error = m_error;
    }
    lock.unlock();
    if (error) {
        pending->Completion.TrySetException(error);
    } else {
        pending->Completion.TrySetResult(std::move(value));
    }
    pending.reset();  // its cancellation registration goes outside the lock
    lock.lock();
}

// The first reason wins and later ones are ignored. A running pump is woken from its poll; a
// paused one has to be posted again, since Finish has to run to return the handles and release
// waiting readers.
void CurlTransfer::Abort(AbortReason reason) {
    auto expected = AbortReason::None;
    m_abort.compare_exchange_strong(expected, reason);
    std::lock_guard lock(m_mutex);
    if (m_finished) return;
    if (m_pumping) {
        SignalLocked();
    } else {
        SchedulePumpLocked();
    }
}

std::optional<std::string> CurlTransfer::Read(Core::CancellationToken token) {
    // Declared before the lock, so it is destroyed after the lock is released; its callback needs
    // the same mutex.
    Core::CancellationRegistration registration;
    if (token.CanBeCanceled()) {
        std::weak_ptr<CurlTransfer> weak = weak_from_this();
        // Cancelling a read ends the whole transfer, not just this one read.
        registration = token.Register([weak] {
            if (auto transfer = weak.lock()) transfer->Abort(AbortReason::Canceled);
        });
    }
    std::unique_lock lock(m_mutex);
    if (m_readInProgress) throw Core::InvalidOperationException("A read of this body is already in progress.");
    m_readInProgress = true;
    m_changed.wait(lock, [this] { return !m_chunks.empty() || m_finished; });
    m_readInProgress = false;
    // Checked before the queue, so a cancelled read does not return a piece that happened to
    // arrive.
    if (token.IsCancellationRequested()) throw OperationCanceledException();
    if (!m_chunks.empty()) {
        std::string chunk;
        TakeChunkLocked(chunk);
        return chunk;
    }
    // Errors come after the queued pieces; without one, the empty result means the body is
    // complete.
    if (m_error) std::rethrow_exception(m_error);
    return std::nullopt;
}

Core::Task<std::optional<std::string>> CurlTransfer::ReadAsync(Core::CancellationToken token) {
    using Result = std::optional<std::string>;
    if (token.IsCancellationRequested()) return Core::Task<>::FromCanceled<Result>();
    auto pending = std::make_unique<PendingRead>();
    auto task = pending->Completion.GetTask();
    // Registered before the lock is taken, because a token cancelled in the meantime may run
    // Abort, which locks m_mutex. The early returns below release the lock before they destroy the
    // pending read.
    if (token.CanBeCanceled()) {
        std::weak_ptr<CurlTransfer> weak = weak_from_this();
        pending->Registration = token.Register([weak] {
            if (auto transfer = weak.lock()) transfer->Abort(AbortReason::Canceled);
        });
    }
    std::unique_lock lock(m_mutex);
    if (m_readInProgress) {
        return Core::Task<>::FromException<Result>(std::make_exception_ptr(
            Core::InvalidOperationException("A read of this body is already in progress.")));
    }
    if (!m_chunks.empty()) {
        std::string chunk;
        TakeChunkLocked(chunk);
        // Data already in the queue gives a finished task, so no pending read is left behind.
        return Core::Task<>::FromResult(Result(std::move(chunk)));
    }
    if (m_finished) {
        if (m_error) return Core::Task<>::FromException<Result>(m_error);
        return Core::Task<>::FromResult(Result());
    }
    m_readInProgress = true;
    // From here OnWrite or Finish completes the task through CompletePendingRead. A cancellation
    // also arrives that way, as the abort leads to Finish.
    m_pendingRead = std::move(pending);
    return task;
}

}  // namespace Tavro::Net::Curl::detail
