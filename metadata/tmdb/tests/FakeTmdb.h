#pragma once

// A scripted TMDb API on 127.0.0.1 for the provider's tests: a small catalogue with answers shaped
// like the real ones (paged lists, details with appended credits, external ids and videos, a
// season, a collection, a person, search, find, configuration, genres). Every answer requires
// the accepted key, as api_key or as a bearer token; otherwise 401 with the API's error body.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/http/IHttpClient.h"
#include "core/settings/ISettingsStore.h"
#include "core/testing/InMemorySettingsStore.h"
#include "metadata/tmdb/TmdbMetadataProvider.h"
#include "testing/LocalHttpServer.h"

namespace Tavro::Metadata::Tmdb::Tests {

using Json = nlohmann::json;

class FakeTmdb {
public:
    static constexpr std::string_view ApiKey = "0123456789abcdef0123456789abcdef";
    static constexpr std::string_view ReadToken = "eyJhbGciOiJIUzI1NiJ9.eyJhdWQiOiJ0YXZybyJ9.c2lnbmF0dXJlLXRlc3Q";
    static constexpr std::string_view ImageBase = "https://images.example.test/t/p/";

    FakeTmdb();

    // The API base address ("http://127.0.0.1:<port>/3").
    std::string BaseAddress() const { return Server.Url("/3"); }

    // Answers GET /3<path> with the JSON body (the key is checked first).
    void Answer(const std::string& path, Json body, int status = 200);
    // Answers GET /3<path> with the raw response (the key is checked first).
    void AnswerRaw(const std::string& path, Testing::ScriptedResponse response);
    // Answers GET /3<path> with the responses in turn, the last repeating (no key check).
    void AnswerSequence(const std::string& path, std::vector<Testing::ScriptedResponse> responses);

    // The requests to /3<path>.
    std::vector<Testing::RecordedRequest> RequestsTo(const std::string& path) const;
    std::size_t RequestCount() const { return Server.RequestCount(); }

    // A movie / TV list item as the API shapes it.
    static Json FilmItem(std::int64_t id, std::string title, std::string releaseDate);
    static Json SeriesItem(std::int64_t id, std::string name, std::string firstAirDate);
    static Json Page(std::vector<Json> results, int page = 1, int totalPages = 3);
    static Json ErrorBody(int code, std::string message);

    Testing::LocalHttpServer Server;
};

// Forwards to a client that the test can drop while the provider still holds this one, so that
// its kept-alive connections close before the server stops (the server then stops at once).
class ReleasableHttpClient final : public Core::IHttpClient {
public:
    explicit ReleasableHttpClient(std::shared_ptr<Core::IHttpClient> inner) : m_inner(std::move(inner)) {}
    Core::Task<Core::HttpResponse> SendAsync(Core::HttpRequest request, Core::CancellationToken token = {}) override;
    Core::Task<Core::HttpStreamingResponse> SendStreamingAsync(Core::HttpRequest request,
                                                               Core::CancellationToken token = {}) override;
    // Later requests fail as transport failures.
    void Release();

private:
    std::shared_ptr<Core::IHttpClient> Inner() const;
    mutable std::mutex m_mutex;
    std::shared_ptr<Core::IHttpClient> m_inner;
};

// A provider over the fake: the settings store holds `storedKey` (none: nothing stored).
struct ProviderFixture {
    explicit ProviderFixture(std::optional<std::string> storedKey = std::string(FakeTmdb::ApiKey),
                             std::optional<std::string> configuredKey = std::nullopt,
                             TmdbMetadataProviderOptions options = {});
    ~ProviderFixture();

    FakeTmdb Tmdb;  // first: outlives the client
    std::shared_ptr<Core::InMemorySettingsStore> Settings;
    std::shared_ptr<ReleasableHttpClient> Http;
    std::shared_ptr<TmdbMetadataProvider> Provider;
};

}  // namespace Tavro::Metadata::Tmdb::Tests
