// The core store contract suites, run against the SQLite stores over a fresh database file each.

#include "core/testing/contract/LibraryStoreContract.h"
#include "core/testing/contract/MediaDetailsStoreContract.h"
#include "core/testing/contract/RecentQueryStoreContract.h"
#include "core/testing/contract/SearchHistoryStoreContract.h"
#include "core/testing/contract/SettingsStoreContract.h"
#include "core/testing/contract/StreamResolverStoreContract.h"
#include "core/testing/contract/TitleSearchLogContract.h"
#include "core/testing/contract/TrackPreferenceStoreContract.h"
#include "storage/sqlite/SqliteKeyValueStore.h"
#include "storage/sqlite/SqliteLibraryStore.h"
#include "storage/sqlite/SqliteMediaDetailsStore.h"
#include "storage/sqlite/SqliteRecentQueryStore.h"
#include "storage/sqlite/SqliteStoreB.h"
#include "storage/sqlite/SqliteStoreC.h"
#include "storage/sqlite/SqliteStoreE.h"
#include "storage/sqlite/SqliteTrackPreferenceStore.h"
#include "storage/sqlite/tests/SqliteTestSupport.h"

namespace Tavro::Core::Contract {
namespace {

using namespace Tavro::Storage::Sqlite;
using Tavro::Storage::Sqlite::Tests::TemporaryDatabase;

// A factory is what a contract suite is instantiated with: it calls Create with the collaborators
// it wants to control and sees just the interface. The inherited database member supplies the
// file, so stores made by one factory share their data.
struct LibraryStoreFactory : TemporaryDatabase {
    std::shared_ptr<ILibraryStore> Create(std::shared_ptr<IProfileContext> profiles, std::shared_ptr<IClock> clock) {
        return std::make_shared<SqliteLibraryStore>(database, std::move(profiles), std::move(clock));
    }
};
// Takes the profile context and the clock from the suite, which can then switch profile or move
// time under a live store.
struct SearchHistoryStoreFactory : TemporaryDatabase {
    std::shared_ptr<ISearchHistoryStore> Create(std::shared_ptr<IProfileContext> profiles, std::shared_ptr<IClock> clock) {
        return std::make_shared<SqliteStoreB>(database, std::move(profiles), std::move(clock));
    }
};
// This store takes no profile or clock, so the database is its one dependency.
struct StreamResolverStoreFactory : TemporaryDatabase {
    std::shared_ptr<IStreamResolverStore> Create() { return std::make_shared<SqliteStoreC>(database); }
};
// The normalizer comes from the suite, so the expected form of a query is settled there and not by
// the store.
struct RecentQueryStoreFactory : TemporaryDatabase {
    std::shared_ptr<IRecentQueryStore> Create(QueryNormalizer normalize) {
        return std::make_shared<SqliteRecentQueryStore>(database, std::move(normalize));
    }
};
struct TitleSearchLogFactory : TemporaryDatabase {
    // Retention is handed on as given: nullopt keeps entries for ever, a period makes older ones
    // read as absent by the suite's clock.
    std::shared_ptr<ITitleSearchLog> Create(std::optional<std::chrono::milliseconds> retention,
                                            std::shared_ptr<IClock> clock) {
        return std::make_shared<SqliteStoreE>(database, retention, std::move(clock));
    }
};
struct MediaDetailsStoreFactory : TemporaryDatabase {
    std::shared_ptr<IMediaDetailsStore> Create() { return std::make_shared<SqliteMediaDetailsStore>(database); }
};
// The settings contract is met by the key-value store, hence the differing names in its
// instantiation below.
struct KeyValueStoreFactory : TemporaryDatabase {
    std::shared_ptr<ISettingsStore> Create() { return std::make_shared<SqliteKeyValueStore>(database); }
};
struct TrackPreferenceStoreFactory : TemporaryDatabase {
    std::shared_ptr<ITrackPreferenceStore> Create() { return std::make_shared<SqliteTrackPreferenceStore>(database); }
};

}  // namespace

// The macro looks up names generated for the suite, so these lines must stay in a namespace that
// sees them. Each type list holds one factory; a suite left out here would not run against SQLite.
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, LibraryStoreContract, ::testing::Types<LibraryStoreFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, SettingsStoreContract, ::testing::Types<KeyValueStoreFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, SearchHistoryStoreContract, ::testing::Types<SearchHistoryStoreFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, StreamResolverStoreContract, ::testing::Types<StreamResolverStoreFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, RecentQueryStoreContract, ::testing::Types<RecentQueryStoreFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, TitleSearchLogContract, ::testing::Types<TitleSearchLogFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, MediaDetailsStoreContract, ::testing::Types<MediaDetailsStoreFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, TrackPreferenceStoreContract, ::testing::Types<TrackPreferenceStoreFactory>);

}  // namespace Tavro::Core::Contract
