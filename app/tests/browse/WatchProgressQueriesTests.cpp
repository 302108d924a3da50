/*
 * Checks the queries behind the row of titles in progress, using in-memory services and no screen.
 * The list query has to cope with services that aren't registered. The prefetch goes through the
 * given items in order, skips titles that already have a logged check, searches streams by name
 * for at most four others and records a check for each. The tests seed the log beforehand and then
 * read the searches from the source and the number of checks from the log.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/browse/WatchProgressQueries.h"
#include "core/catalogue/CatalogTitleVariant.h"
#include "core/di/ServiceCollection.h"
#include "core/testing/FakeMetadataProvider.h"
#include "core/testing/InMemoryLibraryStore.h"
#include "core/testing/InMemoryProfileContext.h"
#include "core/testing/InMemoryStreamSource.h"
#include "core/testing/InMemoryTitleSearchLog.h"

namespace Tavro::App {
namespace {

using namespace std::chrono_literals;

Core::CatalogTitle Title(const std::string& id, const std::string& name) {
    Core::CatalogTitleVariant variant;
    variant.Id = id;
    variant.Name = name;
    return Core::CatalogTitle({variant});
}

// Sets only the title, as the prefetch tests need just an id to look up the check and a name to
// search for.
Core::InProgressItem Item(const std::string& id, const std::string& name) {
    Core::InProgressItem item;
    item.Title = Title(id, name);
    return item;
}

// The log and the source belong to the fixture, so a test can prepare them before the run and
// inspect the same objects afterwards.
class WatchProgressQueriesTest : public ::testing::Test {
protected:
    std::shared_ptr<Core::InMemoryTitleSearchLog> checks = std::make_shared<Core::InMemoryTitleSearchLog>();
    std::shared_ptr<Core::Testing::InMemoryStreamSource> source = std::make_shared<Core::Testing::InMemoryStreamSource>();

    // Each call builds a new provider around the same two objects. A flag set to false leaves that
    // service unregistered, which is how the tests present a missing log or source.
    std::shared_ptr<Core::ServiceProvider> Services(bool withChecks = true, bool withSource = true) {
        Core::ServiceCollection services;
        if (withChecks) services.AddSingleton<Core::ITitleSearchLog>(checks);
        if (withSource) services.AddSingleton<Core::IStreamSource>(source);
        return services.BuildServiceProvider();
    }

    // Keeps the order of the calls, so comparing the whole list checks which titles were searched,
    // in what order and how many.
    std::vector<std::string> SearchedTexts() const {
        std::vector<std::string> texts;
        for (const auto& call : source->Searches()) texts.push_back(call.Query);
        return texts;
    }
};

TEST_F(WatchProgressQueriesTest, WithoutStoreOrLookupTheListIsEmpty) {
    Core::ServiceCollection services;
    auto empty = services.BuildServiceProvider();
    EXPECT_TRUE(WatchProgressQueries::GetInProgressItemsAsync(empty).Result().empty());

    Core::ServiceCollection onlyStore;
    onlyStore.AddSingleton<Core::ILibraryStore>(std::make_shared<Core::InMemoryLibraryStore>(
        std::make_shared<Core::InMemoryProfileContext>()));
    // A store alone isn't enough: the result is still an empty list, not an error.
    EXPECT_TRUE(WatchProgressQueries::GetInProgressItemsAsync(onlyStore.BuildServiceProvider()).Result().empty());
}

TEST_F(WatchProgressQueriesTest, PrefetchSearchesTheFirstFourTitlesWithoutCheck) {
    std::vector<Core::InProgressItem> items;
    for (int i = 1; i <= 6; ++i) items.push_back(Item("t" + std::to_string(i), "Film " + std::to_string(i)));
    // Titles with a check are skipped and don't use up the limit of four. With t1 and t2 recorded,
    // the searches go to films 3 to 6.
    checks->RecordAsync("t1", std::chrono::system_clock::now(), 3).Wait();
    checks->RecordAsync("t2", std::chrono::system_clock::now(), 3).Wait();

    WatchProgressQueries::PrefetchStreamChecksAsync(Services(), items).Wait();

    EXPECT_EQ(SearchedTexts(), (std::vector<std::string>{"Film 3", "Film 4", "Film 5", "Film 6"}));
    // Two checks recorded above plus one for each of the four searches.
    EXPECT_EQ(checks->CountAsync().Result(), 6);
}

// With no checks at all, the limit decides: films 1 to 4 are searched and 5 and 6 are left out.
TEST_F(WatchProgressQueriesTest, PrefetchStopsAtFourSearches) {
    std::vector<Core::InProgressItem> items;
    for (int i = 1; i <= 6; ++i) items.push_back(Item("t" + std::to_string(i), "Film " + std::to_string(i)));
    WatchProgressQueries::PrefetchStreamChecksAsync(Services(), items).Wait();
    EXPECT_EQ(SearchedTexts(), (std::vector<std::string>{"Film 1", "Film 2", "Film 3", "Film 4"}));
}

TEST_F(WatchProgressQueriesTest, PrefetchWithoutStoreOrSourceDoesNothing) {
    const std::vector<Core::InProgressItem> items{Item("t1", "Film 1")};
    // Three runs with nothing to do: no log, no source, and both services but no items. Without a
    // log the source mustn't be searched, and without a source no check may be recorded.
    WatchProgressQueries::PrefetchStreamChecksAsync(Services(false, true), items).Wait();
    WatchProgressQueries::PrefetchStreamChecksAsync(Services(true, false), items).Wait();
    WatchProgressQueries::PrefetchStreamChecksAsync(Services(), {}).Wait();
    EXPECT_TRUE(source->Searches().empty());
    EXPECT_EQ(checks->CountAsync().Result(), 0);
}

TEST_F(WatchProgressQueriesTest, AFailedSearchEndsTheRunQuietly) {
    std::vector<Core::InProgressItem> items{Item("t1", "Film 1"), Item("t2", "Film 2")};
    source->SetFailure(Core::Testing::InMemoryStreamSource::Operation::Search,
                       std::make_exception_ptr(std::runtime_error("down")));
    EXPECT_NO_THROW(WatchProgressQueries::PrefetchStreamChecksAsync(Services(), items).Wait());
    // No check is recorded for a search that failed, so the title still counts as unchecked in a
    // later run.
    EXPECT_EQ(checks->CountAsync().Result(), 0);
}

}  // namespace
}  // namespace Tavro::App
