#pragma once

// The HTTP side of the provider (internal): requests with the access key, the status rules, the
// one retry after "too many requests", the answer cache and the sharing of identical requests.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/async/Clock.h"
#include "core/async/Task.h"
#include "core/http/FormUrlEncoding.h"
#include "core/http/IHttpClient.h"
#include "core/logging/Logger.h"
#include "core/settings/ISettingsStore.h"
#include "metadata/tmdb/detail/TmdbAccessKey.h"
#include "metadata/tmdb/detail/TmdbJson.h"

namespace Tavro::Metadata::Tmdb::detail {

using QueryFields = std::vector<Core::FormField>;

// What an answer must hold to be used (and kept): checked when it arrives, so that a malformed
// answer fails every caller alike and is never cached.
enum class AnswerShape {
    Object,      // any JSON object
    Page,        // a paged list: "results" array
    Details,     // a title's, season's or person's details: a positive "id"
    Season,      // "episodes" array
    Genres,      // "genres" array
    Collection,  // "parts" array
    Credits,     // "cast" or "crew" array
};

struct ApiSettings {
    std::string BaseAddress;
    std::chrono::milliseconds RequestTimeout{std::chrono::seconds(20)};
    std::chrono::milliseconds MaxRetryWait{std::chrono::seconds(30)};
    std::int64_t MaxAnswerBytes = 8LL * 1024 * 1024;
};

// RFC 3986 percent-encoding of UTF-8 bytes (unreserved characters stay; a space is %20).
std::string PercentEncode(std::string_view text);
// name=value pairs joined by '&', both parts percent-encoded.
std::string EncodeQuery(const QueryFields& query);
// A base address without a trailing slash; anything but an absolute http(s) address is an
// argument error naming `paramName`.
std::string NormalizeBaseAddress(std::string address, const char* paramName);

// One GET with the key, retried once after a 429 whose wait is within MaxRetryWait. Transport
// failures are HTTP request errors with the key scrubbed from their message.
Core::Task<Core::HttpResponse> ExchangeAsync(std::shared_ptr<Core::IHttpClient> client, ApiSettings settings,
                                             Core::Logger logger, std::string path, QueryFields query, AccessKey key,
                                             Core::CancellationToken token);

class TmdbApi : public std::enable_shared_from_this<TmdbApi> {
public:
    // A parsed answer; null for 404.
    using Answer = std::shared_ptr<const Json>;

    TmdbApi(std::shared_ptr<Core::IHttpClient> client, std::shared_ptr<Core::ISettingsStore> keyStore,
            std::optional<AccessKey> configuredKey, ApiSettings settings, Core::Logger logger,
            std::shared_ptr<Core::IClock> clock, std::size_t maxCachedAnswers);

    // GET path?query: the cached answer while it is fresh (CatalogCache.IsFresh with `timeToLive`),
    // else one shared request for all callers asking the same. The caller's cancellation ends
    // only its own wait; the request stops when no caller waits any more. 401 raises
    // TmdbAccessKeyException, 404 yields null, other failed statuses and unreadable answers raise
    // HttpRequestException, and so does an answer without the `shape`. Only answers with content
    // are kept.
    Core::Task<Answer> GetAsync(std::string path, QueryFields query, AnswerShape shape,
                                std::chrono::milliseconds timeToLive, Core::CancellationToken token);
    // The stored key, else the configured one; none when neither is set.
    Core::Task<std::optional<AccessKey>> ReadKeyAsync(Core::CancellationToken token);
    // An uncached exchange with the given key.
    Core::Task<Core::HttpResponse> SendAsync(std::string path, QueryFields query, AccessKey key,
                                             Core::CancellationToken token);

    void ClearCache();
    std::size_t CachedAnswerCount() const;
    const Core::Logger& Log() const noexcept { return m_logger; }
    const std::shared_ptr<Core::IClock>& Clock() const noexcept { return m_clock; }

private:
    struct Flight;
    struct Entry {
        Answer Value;
        std::chrono::system_clock::time_point FetchedAt;
        std::chrono::milliseconds TimeToLive;
    };

    static Core::Task<> RunFlightAsync(std::shared_ptr<TmdbApi> self, std::shared_ptr<Flight> flight, std::string path,
                                       QueryFields query, AnswerShape shape, std::string cacheKey,
                                       std::chrono::milliseconds timeToLive, std::uint64_t generation);
    static Core::Task<Answer> AwaitFlightAsync(std::shared_ptr<TmdbApi> self, std::shared_ptr<Flight> flight,
                                               std::string cacheKey, Core::CancellationToken token);
    Core::Task<Answer> FetchAsync(std::string path, QueryFields query, AnswerShape shape,
                                  Core::CancellationToken token);
    void Leave(const std::shared_ptr<Flight>& flight, const std::string& cacheKey);
    void StoreLocked(const std::string& cacheKey, Answer answer, std::chrono::milliseconds timeToLive);

    std::shared_ptr<Core::IHttpClient> m_client;
    std::shared_ptr<Core::ISettingsStore> m_keyStore;
    std::optional<AccessKey> m_configuredKey;
    ApiSettings m_settings;
    Core::Logger m_logger;
    std::shared_ptr<Core::IClock> m_clock;
    std::size_t m_maxCachedAnswers;

    mutable std::mutex m_mutex;
    std::map<std::string, Entry> m_cache;
    std::map<std::string, std::shared_ptr<Flight>> m_flights;
    std::uint64_t m_generation = 0;
};

}  // namespace Tavro::Metadata::Tmdb::detail
