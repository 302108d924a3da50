// Remembered title matches: kept in the settings store (or the given match store), whole, and
// untouched by the cache.

#include <gtest/gtest.h>

#include "FakeTmdb.h"
#include "core/catalogue/MetadataMatchKey.h"
#include "core/library/StorageError.h"
#include "net/curl/CurlHttpClient.h"

namespace Tavro::Metadata::Tmdb::Tests {
namespace {

using Core::CatalogTitle;

// A store whose every operation fails, as a broken disk would.
class FailingStore : public Core::ISettingsStore {
public:
    // The three operations throw from the call itself and not through a returned task, so the
    // provider meets the failure before it has anything to await.
    Core::Task<std::optional<std::string>> GetValueAsync(std::string, Core::CancellationToken) override {
        throw Core::StorageError("disk gone");
    }
    Core::Task<> SetValueAsync(std::string, std::string, Core::CancellationToken) override {
        throw Core::StorageError("disk gone");
    }
    Core::Task<> RemoveValueAsync(std::string, Core::CancellationToken) override { throw Core::StorageError("disk gone"); }
};

// Builds a provider that needs no key and no server. Tests pass the same settings store to two
// providers to imitate a restart; without a match store the matches land in the settings store.
std::shared_ptr<TmdbMetadataProvider> ProviderOver(std::shared_ptr<Core::ISettingsStore> settings,
                                                   std::shared_ptr<Core::ISettingsStore> matchStore = nullptr) {
    TmdbMetadataProviderOptions options;
    options.BaseAddress = "http://127.0.0.1:9/3";  // never asked
    options.MatchStore = std::move(matchStore);
    return std::make_shared<TmdbMetadataProvider>(std::move(settings), std::nullopt,
                                                  std::make_shared<Net::Curl::CurlHttpClient>(), options);
}

// Fills nested objects, lists, non-ASCII text and partly empty ratings, so that comparing a whole
// title shows up a field lost on the way through the store.
CatalogTitle Episode() {
    Core::CatalogTitleVariant variant;
    variant.Id = "episode:1399:1:2";
    variant.Name = "Hra o trůny";
    variant.AlternativeName = "Game of Thrones";
    variant.Description = "Díl";
    variant.PosterUri = "https://img/p.jpg";
    variant.Year = 2011;
    variant.RuntimeMinutes = 56;
    variant.Episode = Core::TitleEpisode{1, 2, "Královská cesta", 56, 10};
    variant.Genres = {"Drama"};
    variant.Credits = {{"22970", "Peter Dinklage"}};
    variant.Ratings = Core::TitleRatings{std::nullopt, std::nullopt, 7.9};
    return CatalogTitle({variant});
}

TEST(TmdbRememberedTitleTests, MatchesArePersistedWholeAndSurviveANewProvider) {
    auto settings = std::make_shared<Core::InMemorySettingsStore>();
    auto provider = ProviderOver(settings);
    const CatalogTitle title = Episode();
    // The key contains a slash, a colon and a percent sign. The stored name is itself divided by
    // slashes, so such characters must not blur where one part ends.
    provider->RememberTitleAsync("webshare", "key/with:odd%chars", title).Wait();
    EXPECT_EQ(provider->GetRememberedTitleAsync("webshare", "key/with:odd%chars").Result(), title);
    // Neither a leading part of the key nor the same key under another source may find the match.
    EXPECT_FALSE(provider->GetRememberedTitleAsync("webshare", "key/with").Result());
    EXPECT_FALSE(provider->GetRememberedTitleAsync("other", "key/with:odd%chars").Result());

    const auto stored = settings->Snapshot();
    ASSERT_EQ(stored.size(), 1u);
    // The entry name begins with a fixed prefix and the source. Anything else that reads this
    // settings store sees the match under that name.
    EXPECT_TRUE(stored.begin()->first.starts_with("tmdb.match/webshare/")) << stored.begin()->first;

    // Clearing the cache and building a second provider leaves the store as the one place the
    // title can still come from.
    provider->ClearCacheAsync().Wait();
    auto again = ProviderOver(settings);
    EXPECT_EQ(again->GetRememberedTitleAsync("webshare", "key/with:odd%chars").Result(), title);

    // A none match is stored too and reads as none; forgetting removes the entry.
    again->RememberTitleAsync("webshare", "key/with:odd%chars", std::nullopt).Wait();
    EXPECT_FALSE(again->GetRememberedTitleAsync("webshare", "key/with:odd%chars").Result());
    // Reading gives none both for a stored none and for no entry at all, so the store has to be
    // inspected to tell them apart.
    EXPECT_EQ(settings->Snapshot().begin()->second, "null");
    again->ForgetRememberedTitleAsync("webshare", "key/with:odd%chars", std::string(Core::MetadataMatchKey)).Wait();
    EXPECT_TRUE(settings->Snapshot().empty());
}

// With a match store given, the settings store has to stay empty; a match written to both would
// fail here.
TEST(TmdbRememberedTitleTests, AGivenMatchStoreKeepsThemInstead) {
    auto settings = std::make_shared<Core::InMemorySettingsStore>();
    auto matches = std::make_shared<Core::InMemorySettingsStore>();
    auto provider = ProviderOver(settings, matches);
    provider->RememberTitleAsync("src", "file", Episode()).Wait();
    EXPECT_TRUE(settings->Snapshot().empty());
    EXPECT_EQ(matches->Snapshot().size(), 1u);
}

TEST(TmdbRememberedTitleTests, AnUnreadableStoredMatchCountsAsNone) {
    auto settings = std::make_shared<Core::InMemorySettingsStore>();
    auto provider = ProviderOver(settings);
    provider->RememberTitleAsync("src", "file", Episode()).Wait();
    // The entry name is taken from the store, so the test does not depend on how the provider
    // builds it.
    const std::string key = settings->Snapshot().begin()->first;
    // The JSON stops inside an open list, as after a write that was cut short. Reading it must
    // give none and not a parse error.
    settings->SetValueAsync(key, "{\"v\":1,\"variants\":[").Wait();
    EXPECT_FALSE(provider->GetRememberedTitleAsync("src", "file").Result());
}

// A failing store is not treated like an unreadable entry: its error passes through all three
// operations, so the caller can tell a broken store from a title without a match.
TEST(TmdbRememberedTitleTests, StoreFailuresAndBadArgumentsReachTheCaller) {
    auto provider = ProviderOver(std::make_shared<Core::InMemorySettingsStore>(), std::make_shared<FailingStore>());
    EXPECT_THROW(provider->GetRememberedTitleAsync("src", "file").Result(), Core::StorageError);
    EXPECT_THROW(provider->RememberTitleAsync("src", "file", Episode()).Wait(), Core::StorageError);
    EXPECT_THROW(provider->ForgetRememberedTitleAsync("src", "file", "title").Wait(), Core::StorageError);
    try {
        // The kind has to be checked before the store is touched. Otherwise the failing store's
        // StorageError would escape the catch below and fail the test.
        provider->ForgetRememberedTitleAsync("src", "file", "other").Wait();
        ADD_FAILURE() << "accepted";
    } catch (const Core::ArgumentException& error) {
        EXPECT_EQ(error.ParamName(), "kind");
    }
}

TEST(TmdbProviderConstructionTests, MissingPartsAreArgumentErrors) {
    auto settings = std::make_shared<Core::InMemorySettingsStore>();
    auto http = std::make_shared<Net::Curl::CurlHttpClient>();
    // Returns the name of the parameter the constructor complained about, or "(accepted)" when it
    // did not throw, so a missing check reads clearly in the failure text.
    auto paramOf = [](auto make) -> std::string {
        try {
            make();
        } catch (const Core::ArgumentException& error) {
            return error.ParamName();
        }
        return "(accepted)";
    };
    EXPECT_EQ(paramOf([&] { TmdbMetadataProvider(nullptr, std::nullopt, http); }), "settingsStore");
    EXPECT_EQ(paramOf([&] { TmdbMetadataProvider(settings, std::nullopt, nullptr); }), "httpClient");
    TmdbMetadataProviderOptions bad;
    // The host and path are right but the scheme is missing, which must be refused at construction
    // and not at the first request.
    bad.BaseAddress = "api.themoviedb.org/3";
    EXPECT_EQ(paramOf([&] { TmdbMetadataProvider(settings, std::nullopt, http, bad); }), "options");
    // The real address is the default.
    EXPECT_EQ(TmdbMetadataProviderOptions().BaseAddress, "https://api.themoviedb.org/3");
}

}  // namespace
}  // namespace Tavro::Metadata::Tmdb::Tests
