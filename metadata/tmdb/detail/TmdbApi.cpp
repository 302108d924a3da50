/*
 * Turns a path and query into a parsed JSON answer, asking the network only when the cache has no
 * fresh copy. GetAsync looks in the cache, then joins or starts a Flight; RunFlightAsync drives
 * FetchAsync, which reads the key, exchanges the request, maps the status and checks the shape,
 * and then stores the answer and completes the flight. Callers wait through AwaitFlightAsync, so
 * one can leave without ending the others' request. The cache, the flights, their waiter counts
 * and the generation share one mutex, which is released before requests are started, completed or
 * cancelled.
 */
#include "metadata/tmdb/detail/TmdbApi.h"

#include <algorithm>
#include <charconv>

#include "core/lists/CatalogCache.h"
#include "metadata/tmdb/TmdbAccessKeyException.h"
#include "metadata/tmdb/TmdbApiKeySetting.h"

namespace Tavro::Metadata::Tmdb::detail {

using Core::CancellationToken;
using Core::HttpRequestException;
using Core::HttpResponse;
using Core::Task;

namespace {

constexpr std::chrono::milliseconds DefaultRetryWait{std::chrono::seconds(1)};

// Only `text` is lower-cased, so `prefix` must be given in lower case. The comparison covers ASCII
// letters and does not depend on the locale.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The key is added here and nowhere earlier: callers' queries, cache keys and logged paths are
// made without it. A v3 key joins the query, so page=2 becomes "?page=2&api_key=..."; a read
// access token goes in a header and leaves the address unchanged.
Core::HttpRequest BuildRequest(const ApiSettings& settings, const std::string& path, const QueryFields& query,
                               const AccessKey& key) {
    std::string url = settings.BaseAddress + path;
    std::string encoded = EncodeQuery(query);
    if (key.KeyKind == AccessKey::Kind::ApiKey) {
        if (!encoded.empty()) encoded += "&";
        encoded += "api_key=" + PercentEncode(key.Value);
    }
    if (!encoded.empty()) url += "?" + encoded;
    Core::HttpRequest request = Core::HttpRequest::Get(std::move(url));
    request.Headers.Set("Accept", "application/json");
    if (key.KeyKind == AccessKey::Kind::ReadAccessToken) request.Headers.Set("Authorization", "Bearer " + key.Value);
    request.Timeout = settings.RequestTimeout;
    request.MaxResponseBodyBytes = settings.MaxAnswerBytes;
    return request;
}

// The wait a 429 asks for: Retry-After in whole seconds, else a short default.
std::chrono::milliseconds RetryWait(const HttpResponse& response) {
    auto header = response.Headers.Get("Retry-After");
    if (!header) return DefaultRetryWait;
    std::string_view text = *header;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::int64_t seconds = 0;
    // The whole text must be a number: "5" gives five seconds, while "1.5", a date, a negative or
    // an overflowing value falls back to the default second.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || seconds < 0) {
        return DefaultRetryWait;
    }
    // Capped at a day while still in seconds, since turning a huge count into milliseconds would
    // overflow.
    return std::chrono::seconds(std::min<std::int64_t>(seconds, 24 * 3600));
}

// Holds its own reference to `done`, so the source is still there when the timer runs out after a
// cancelled wait.
Task<> SignalWhenDone(Task<> timer, std::shared_ptr<Core::TaskCompletionSource<>> done) {
    co_await timer.WhenCompleted();
    done->TrySetResult();
}

// Waits `delay`, or ends with OperationCanceledException when the token is cancelled first. The
// timer is left to run out rather than cancelled: cancelling a timer of the process clock while
// its thread waits for that very timer is not safe.
Task<> WaitAsync(std::chrono::milliseconds delay, CancellationToken token) {
    token.ThrowIfCancellationRequested();
    auto done = std::make_shared<Core::TaskCompletionSource<>>();
    SignalWhenDone(Task<>::Delay(delay), done);
    // Timer and cancel race for the same source; the first to set it decides how the wait ends,
    // and the Try form lets the later one pass without effect.
    auto registration = token.Register([done] { done->TrySetCanceled(); });
    Task<> waiting = done->GetTask();
    co_await waiting;
}

// The service's own explanation in an error body, when there is one.
std::string StatusMessage(const HttpResponse& response, const AccessKey& key) {
    // Parsing without exceptions gives a discarded value for a body that is not JSON; Text then
    // finds no member in it, and the message is simply left out.
    const Json body = Json::parse(response.Body, nullptr, false);
    auto message = Text(body, "status_message");
    if (!message || message->empty()) return {};
    return ": " + ScrubKey(*message, key);
}

// Sorts a response into three outcomes: a parsed object, null for 404, or an exception. A 429 gets
// here only after ExchangeAsync has given up on it, either after its one retry or because the wait
// asked for was too long.
TmdbApi::Answer ReadAnswer(const HttpResponse& response, const std::string& path, const AccessKey& key,
                           const Core::Logger& logger) {
    const int status = response.StatusCode;
    if (response.IsSuccessStatusCode()) {
        Json parsed = Json::parse(response.Body, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            logger.Warning("TMDb answer to {Path} is not a JSON object ({Bytes} bytes)", path, response.Body.size());
            ThrowMalformed("the answer to " + path + " is not a JSON object");
        }
        return std::make_shared<const Json>(std::move(parsed));
    }
    if (status == 404) return nullptr;
    if (status == 401) {
        logger.Warning("TMDb refused the access key for {Path}", path);
        throw TmdbAccessKeyException("TMDb refused the access key" + StatusMessage(response, key) + ".", 401);
    }
    if (status == 429) {
        throw HttpRequestException("TMDb refused the request: too many requests.", 429);
    }
    logger.Warning("TMDb answered {Status} to {Path}", status, path);
    throw HttpRequestException("TMDb answered " + std::to_string(status) + " to " + path + StatusMessage(response, key) + ".",
                               status);
}

// Looks only at the members that make an answer usable as a whole; the items inside the lists are
// not examined. An empty list passes, because Array returns null only for a missing member or one
// of another type.
void CheckShape(const Json& answer, AnswerShape shape, const std::string& path) {
    auto requireArray = [&](std::string_view name) {
        if (Array(answer, name) == nullptr) ThrowMalformed("the answer to " + path + " has no '" + std::string(name) + "' list");
    };
    switch (shape) {
        case AnswerShape::Object: return;
        case AnswerShape::Page: return requireArray("results");
        case AnswerShape::Season: return requireArray("episodes");
        case AnswerShape::Genres: return requireArray("genres");
        case AnswerShape::Collection: return requireArray("parts");
        case AnswerShape::Details: {
            auto id = Int(answer, "id");
            if (!id || *id <= 0) ThrowMalformed("the answer to " + path + " has no id");
            return;
        }
        case AnswerShape::Credits:
            // One of the two lists is enough; only an answer with neither is rejected.
            if (Array(answer, "cast") == nullptr && Array(answer, "crew") == nullptr) {
                ThrowMalformed("the answer to " + path + " has no 'cast' or 'crew' list");
            }
            return;
    }
}

// Completes `waiter` as `shared` completes.
Task<> ForwardAsync(Task<TmdbApi::Answer> shared, std::shared_ptr<Core::TaskCompletionSource<TmdbApi::Answer>> waiter) {
    // Waits for completion without taking the result, so that a failure can be handed on to the
    // waiter instead of ending this task. A waiter that was already cancelled stays cancelled.
    co_await shared.WhenCompleted();
    if (shared.IsCompletedSuccessfully()) {
        waiter->TrySetResult(shared.Result());
    } else {
        waiter->TrySetException(shared.Exception());
    }
}

}  // namespace

std::string PercentEncode(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (char ch : text) {
        // Made unsigned first: where char is signed, a byte above 0x7F would be negative and index
        // outside Hex. The two bytes of "é", C3 and A9, become "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded.push_back(ch);
        } else {
            encoded.push_back('%');
            encoded.push_back(Hex[c >> 4]);
            encoded.push_back(Hex[c & 0x0F]);
        }
    }
    return encoded;
}

std::string EncodeQuery(const QueryFields& query) {
    std::string encoded;
    for (const auto& [name, value] : query) {
        if (!encoded.empty()) encoded.push_back('&');
        encoded += PercentEncode(name) + "=" + PercentEncode(value);
    }
    return encoded;
}

std::string NormalizeBaseAddress(std::string address, const char* paramName) {
    while (!address.empty() && address.back() == '/') address.pop_back();
    const bool http = StartsWithIgnoringCase(address, "http://") || StartsWithIgnoringCase(address, "https://");
    const auto scheme = address.find("://");
    if (!http || scheme == std::string::npos || address.size() <= scheme + 3 ||
        address.find_first_of(" \t\r\n?#") != std::string::npos) {
        throw Core::ArgumentException("The TMDb address must be an absolute http or https address.", paramName);
    }
    return address;
}

// Parameters are taken by value because the coroutine outlives the call that starts it. It returns
// whatever status arrives and throws only when no response was obtained; judging the status is
// left to the caller.
Task<HttpResponse> ExchangeAsync(std::shared_ptr<Core::IHttpClient> client, ApiSettings settings, Core::Logger logger,
                                 std::string path, QueryFields query, AccessKey key, CancellationToken token) {
    const Core::HttpRequest request = BuildRequest(settings, path, query, key);
    for (int attempt = 0;; ++attempt) {
        HttpResponse response;
        std::optional<std::string> failure;
        std::optional<int> failureStatus;
        Core::HttpRequestError failureKind = Core::HttpRequestError::Unknown;
        try {
            Task<HttpResponse> sending = client->SendAsync(request, token);
            // Only HTTP request errors are caught below; a cancellation passes through unchanged,
            // so callers can tell it from a failure.
            response = co_await sending;
        } catch (const HttpRequestException& error) {
            // Also the client's own time-out: a failure the viewer is told of, unlike a cancel.
            failure = ScrubKey(error.what(), key);
            failureStatus = error.StatusCode();
            failureKind = error.RequestError();
        }
        if (failure) {
            logger.Warning("TMDb request {Path} failed: {Reason}", path, *failure);
            throw HttpRequestException(*failure, failureStatus, failureKind);
        }
        logger.Debug("TMDb {Path} answered {Status}", path, response.StatusCode);
        // The second attempt is final: a repeated 429 is returned like any other response.
        if (response.StatusCode != 429 || attempt > 0) co_return response;

        const std::chrono::milliseconds wait = RetryWait(response);
        // With the default limit of 30 seconds, "Retry-After: 30" is waited for, while 31 hands
        // the 429 back at once.
        if (wait > settings.MaxRetryWait) {
            logger.Warning("TMDb asked to wait {Wait} before {Path}; not retried", wait, path);
            co_return response;
        }
        logger.Information("TMDb asked to wait {Wait} before {Path}", wait, path);
        Task<> delay = WaitAsync(wait, token);
        co_await delay;
    }
}

// ---- TmdbApi ----

struct TmdbApi::Flight {
    Core::TaskCompletionSource<Answer> Source;
    Core::CancellationTokenSource Cancellation;
    // Callers counted in GetAsync and not yet gone through Leave. Read and changed only under
    // m_mutex, as is Done.
    int Waiters = 0;
    bool Done = false;
};

// A cache limit of 0 is raised to 1, so eviction in StoreLocked stops with one entry left.
TmdbApi::TmdbApi(std::shared_ptr<Core::IHttpClient> client, std::shared_ptr<Core::ISettingsStore> keyStore,
                 std::optional<AccessKey> configuredKey, ApiSettings settings, Core::Logger logger,
                 std::shared_ptr<Core::IClock> clock, std::size_t maxCachedAnswers)
    : m_client(std::move(client)),
      m_keyStore(std::move(keyStore)),
      m_configuredKey(std::move(configuredKey)),
      m_settings(std::move(settings)),
      m_logger(std::move(logger)),
      m_clock(std::move(clock)),
      m_maxCachedAnswers(std::max<std::size_t>(maxCachedAnswers, 1)) {}

Task<TmdbApi::Answer> TmdbApi::GetAsync(std::string path, QueryFields query, AnswerShape shape,
                                        std::chrono::milliseconds timeToLive, CancellationToken token) {
    token.ThrowIfCancellationRequested();
    auto self = shared_from_this();
    // Fields in another order make another key. The access key is not part of it, so cached
    // answers stay in use after a change of key until they go stale, are evicted or ClearCache
    // runs.
    std::string cacheKey = path + "?" + EncodeQuery(query);
    Answer hit;
    std::shared_ptr<Flight> flight;
    bool start = false;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(m_mutex);
        auto cached = m_cache.find(cacheKey);
        if (cached != m_cache.end()) {
            const Entry& entry = cached->second;
            if (Core::CatalogCache::IsFresh(entry.Value, entry.FetchedAt, m_clock->WallNow(), entry.TimeToLive)) {
                hit = entry.Value;
            } else {
                m_cache.erase(cached);
            }
        }
        if (!hit) {
            // The first caller finds an empty slot and becomes the starter; later ones join its
            // flight. The request runs with the starter's `shape` and `timeToLive`, and those of
            // the joiners are not used.
            auto& slot = m_flights[cacheKey];
            if (!slot) {
                slot = std::make_shared<Flight>();
                start = true;
            }
            flight = slot;
            // Counted under the same lock that found the flight, so another caller's Leave cannot
            // bring the count to zero and cancel the request in between.
            ++flight->Waiters;
            // Remembered so that RunFlightAsync can tell whether ClearCache ran while the request
            // was under way.
            generation = m_generation;
        }
    }
    if (hit) {
        m_logger.Trace("TMDb {Path} served from the cache", path);
        co_return hit;
    }
    // Started outside the lock: the request may complete at once (no key), and it locks too.
    if (start) RunFlightAsync(self, flight, path, std::move(query), shape, cacheKey, timeToLive, generation);
    Task<Answer> waiting = AwaitFlightAsync(self, flight, cacheKey, token);
    co_return co_await waiting;
}

// Runs detached from its callers, holding `self` so that the object lives until the request ends.
// Every exception is caught and passed on through the flight's source, since nobody awaits this
// task.
Task<> TmdbApi::RunFlightAsync(std::shared_ptr<TmdbApi> self, std::shared_ptr<Flight> flight, std::string path,
                               QueryFields query, AnswerShape shape, std::string cacheKey,
                               std::chrono::milliseconds timeToLive, std::uint64_t generation) {
    Answer answer;
    std::exception_ptr error;
    try {
        Task<Answer> fetching = self->FetchAsync(path, std::move(query), shape, flight->Cancellation.Token());
        answer = co_await fetching;
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard lock(self->m_mutex);
        flight->Done = true;
        auto found = self->m_flights.find(cacheKey);
        // The slot may have been emptied by Leave or ClearCache and filled by a newer flight for
        // the same key, which must not be removed.
        if (found != self->m_flights.end() && found->second == flight) self->m_flights.erase(found);
        // A null answer (404) is not kept, so the next caller asks again. The store happens under
        // the lock that removes the flight, so a new caller finds either the flight or the cached
        // answer, with no gap for a second request.
        if (!error && answer && generation == self->m_generation) self->StoreLocked(cacheKey, answer, timeToLive);
    }
    // Completed after the lock is released, because waiters may resume at once and call back into
    // code that takes it.
    if (error) {
        flight->Source.TrySetException(error);
    } else {
        flight->Source.TrySetResult(answer);
    }
}

Task<TmdbApi::Answer> TmdbApi::AwaitFlightAsync(std::shared_ptr<TmdbApi> self, std::shared_ptr<Flight> flight,
                                                std::string cacheKey, CancellationToken token) {
    Task<Answer> shared = flight->Source.GetTask();
    // A caller that cannot cancel waits on the shared task directly and is never subtracted from
    // Waiters, so the request is not cancelled under it.
    if (!token.CanBeCanceled()) co_return co_await shared;

    auto waiter = std::make_shared<Core::TaskCompletionSource<Answer>>();
    auto registration = token.Register([waiter] { waiter->TrySetCanceled(); });
    ForwardAsync(shared, waiter);
    Task<Answer> mine = waiter->GetTask();
    co_await mine.WhenCompleted();
    registration.Dispose();
    // Leaves only if the request is still running; after it has completed there is nothing left to
    // stop.
    if (mine.IsCanceled() && !shared.IsCompleted()) self->Leave(flight, cacheKey);
    // Returns the answer, or throws the waiter's failure or cancellation.
    co_return mine.Result();
}

// Gives up one caller's place. With two waiters, the first to leave takes the count from 2 to 1
// and the request goes on; the second takes it to 0 and cancels it.
void TmdbApi::Leave(const std::shared_ptr<Flight>& flight, const std::string& cacheKey) {
    bool cancel = false;
    {
        std::lock_guard lock(m_mutex);
        // Done is tested first, so a flight that finished before the lock was gained is neither
        // counted down nor cancelled.
        if (!flight->Done && --flight->Waiters == 0) {
            cancel = true;
            auto found = m_flights.find(cacheKey);
            // Taken out before the cancel, so that a new caller starts its own request instead of
            // joining one about to be cancelled.
            if (found != m_flights.end() && found->second == flight) m_flights.erase(found);
        }
    }
    // Outside the lock: cancelling may complete the request at once, which locks too.
    if (cancel) flight->Cancellation.Cancel();
}

// `token` belongs to the flight, not to a caller. The key is read anew for each request, so a
// changed setting applies from the next one.
Task<TmdbApi::Answer> TmdbApi::FetchAsync(std::string path, QueryFields query, AnswerShape shape,
                                          CancellationToken token) {
    Task<std::optional<AccessKey>> reading = ReadKeyAsync(token);
    const std::optional<AccessKey> key = co_await reading;
    if (!key) throw TmdbAccessKeyException("No TMDb access key is set.", std::nullopt);
    Task<HttpResponse> exchange = ExchangeAsync(m_client, m_settings, m_logger, path, std::move(query), *key, token);
    const HttpResponse response = co_await exchange;
    Answer answer = ReadAnswer(response, path, *key, m_logger);
    if (answer) {
        try {
            CheckShape(*answer, shape, path);
        } catch (const HttpRequestException&) {
            m_logger.Warning("TMDb answer to {Path} is not in the expected form", path);
            throw;
        }
    }
    co_return answer;
}

// A stored text that is blank makes no key and falls through to the configured one, just as a
// missing setting does.
Task<std::optional<AccessKey>> TmdbApi::ReadKeyAsync(CancellationToken token) {
    Task<std::optional<std::string>> reading = m_keyStore->GetValueAsync(std::string(TmdbApiKeySetting), token);
    const std::optional<std::string> stored = co_await reading;
    if (stored) {
        if (auto key = MakeAccessKey(*stored)) co_return key;
    }
    co_return m_configuredKey;
}

// The response comes back with its status uninterpreted, and neither the stored key nor the cache
// is touched, so a key can be tried before it is saved.
Task<HttpResponse> TmdbApi::SendAsync(std::string path, QueryFields query, AccessKey key, CancellationToken token) {
    return ExchangeAsync(m_client, m_settings, m_logger, std::move(path), std::move(query), std::move(key), token);
}

void TmdbApi::ClearCache() {
    std::lock_guard lock(m_mutex);
    m_cache.clear();
    // Requests already running finish for their callers but keep nothing.
    m_flights.clear();
    // Flights begun earlier carry the old number, which keeps RunFlightAsync from putting their
    // answers into the emptied cache.
    ++m_generation;
}

std::size_t TmdbApi::CachedAnswerCount() const {
    std::lock_guard lock(m_mutex);
    return m_cache.size();
}

// The caller must hold m_mutex, which is not recursive. Stale entries are dropped only once the
// limit is exceeded, and fresh ones only if that was not enough.
void TmdbApi::StoreLocked(const std::string& cacheKey, Answer answer, std::chrono::milliseconds timeToLive) {
    const auto now = m_clock->WallNow();
    m_cache[cacheKey] = Entry{std::move(answer), now, timeToLive};
    if (m_cache.size() <= m_maxCachedAnswers) return;
    std::erase_if(m_cache, [&](const auto& item) {
        return !Core::CatalogCache::IsFresh(item.second.Value, item.second.FetchedAt, now, item.second.TimeToLive);
    });
    while (m_cache.size() > m_maxCachedAnswers) {
        // The entry fetched longest ago goes first, however recently it was read: with a limit of
        // 2 and entries from 10:00, 10:05 and 10:10, the one from 10:00 is removed.
        auto oldest = std::min_element(m_cache.begin(), m_cache.end(), [](const auto& a, const auto& b) {
            return a.second.FetchedAt < b.second.FetchedAt;
        });
        m_cache.erase(oldest);
    }
}

}  // namespace Tavro::Metadata::Tmdb::detail
