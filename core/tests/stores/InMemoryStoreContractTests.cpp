// Runs every store and settings contract suite against the in-memory implementations.

#include "core/testing/InMemoryAppSettings.h"
#include "core/testing/InMemoryLibraryStore.h"
#include "core/testing/InMemoryMediaDetailsStore.h"
#include "core/testing/InMemoryRecentQueryStore.h"
#include "core/testing/InMemorySearchHistoryStore.h"
#include "core/testing/InMemorySettingsStore.h"
#include "core/testing/InMemoryStreamResolverStore.h"
#include "core/testing/InMemoryTitleSearchLog.h"
#include "core/testing/InMemoryTrackPreferenceStore.h"
#include "core/testing/InMemoryUserPreferences.h"
#include "core/testing/contract/AppSettingsContract.h"
#include "core/testing/contract/LibraryStoreContract.h"
#include "core/testing/contract/MediaDetailsStoreContract.h"
#include "core/testing/contract/RecentQueryStoreContract.h"
#include "core/testing/contract/SearchHistoryStoreContract.h"
#include "core/testing/contract/SettingsStoreContract.h"
#include "core/testing/contract/StreamResolverStoreContract.h"
#include "core/testing/contract/TitleSearchLogContract.h"
#include "core/testing/contract/TrackPreferenceStoreContract.h"
#include "core/testing/contract/UserPreferencesContract.h"

namespace Tavro::Core::Contract {
namespace {

// The contract suites are typed tests, so each factory here is passed as a type and not as an
// object. Create returns the store as a shared pointer to its interface, which keeps the in-memory
// class name out of the suites. A factory has no fields, so every call builds a new store and
// nothing carries over through the factory.
struct SettingsStoreFactory {
    std::shared_ptr<ISettingsStore> Create() { return std::make_shared<InMemorySettingsStore>(); }
};
struct AppSettingsFactory {
    std::shared_ptr<IAppSettings> Create() { return std::make_shared<InMemoryAppSettings>(); }
};
struct UserPreferencesFactory {
    // The clock comes from the caller, and the store gets that same clock object, so both read one
    // source of time. Creating a clock here instead would cut that link.
    std::shared_ptr<IUserPreferences> Create(std::shared_ptr<IClock> clock) {
        return std::make_shared<InMemoryUserPreferences>(std::move(clock));
    }
};
struct LibraryStoreFactory {
    // Both dependencies come from the caller and are handed over in the constructor's order,
    // profile context first and then clock. The parameters are taken by value and moved on, so the
    // factory keeps no reference to either.
    std::shared_ptr<ILibraryStore> Create(std::shared_ptr<IProfileContext> profiles, std::shared_ptr<IClock> clock) {
        return std::make_shared<InMemoryLibraryStore>(std::move(profiles), std::move(clock));
    }
};
struct MediaDetailsStoreFactory {
    std::shared_ptr<IMediaDetailsStore> Create() { return std::make_shared<InMemoryMediaDetailsStore>(); }
};
struct TrackPreferenceStoreFactory {
    std::shared_ptr<ITrackPreferenceStore> Create() { return std::make_shared<InMemoryTrackPreferenceStore>(); }
};
struct RecentQueryStoreFactory {
    // The normalizer is passed through unchanged, so the store works with the caller's rule and
    // not with one chosen here.
    std::shared_ptr<IRecentQueryStore> Create(QueryNormalizer normalize) {
        return std::make_shared<InMemoryRecentQueryStore>(std::move(normalize));
    }
};
struct TitleSearchLogFactory {
    // An absent retention is passed on as absent; no default period is put in its place here.
    std::shared_ptr<ITitleSearchLog> Create(std::optional<std::chrono::milliseconds> retention,
                                            std::shared_ptr<IClock> clock) {
        return std::make_shared<InMemoryTitleSearchLog>(retention, std::move(clock));
    }
};
struct SearchHistoryStoreFactory {
    std::shared_ptr<ISearchHistoryStore> Create(std::shared_ptr<IProfileContext> profiles, std::shared_ptr<IClock> clock) {
        return std::make_shared<InMemorySearchHistoryStore>(std::move(profiles), std::move(clock));
    }
};
struct StreamResolverStoreFactory {
    std::shared_ptr<IStreamResolverStore> Create() { return std::make_shared<InMemoryStreamResolverStore>(); }
};

}  // namespace

// GoogleTest puts the prefix in front of the suite name and numbers the types from 0, so these
// tests run as InMemory/SettingsStoreContract/0. The prefix can be used as a filter to run just
// the in-memory variants. A second factory added to the type list would run the same suite again
// under index 1.
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, SettingsStoreContract, ::testing::Types<SettingsStoreFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, AppSettingsContract, ::testing::Types<AppSettingsFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, UserPreferencesContract, ::testing::Types<UserPreferencesFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, LibraryStoreContract, ::testing::Types<LibraryStoreFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, MediaDetailsStoreContract, ::testing::Types<MediaDetailsStoreFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, TrackPreferenceStoreContract, ::testing::Types<TrackPreferenceStoreFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, RecentQueryStoreContract, ::testing::Types<RecentQueryStoreFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, TitleSearchLogContract, ::testing::Types<TitleSearchLogFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, SearchHistoryStoreContract, ::testing::Types<SearchHistoryStoreFactory>);
// A new store needs both a factory above and an instantiation here, because a factory that is
// named in no type list runs no tests.
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, StreamResolverStoreContract, ::testing::Types<StreamResolverStoreFactory>);

}  // namespace Tavro::Core::Contract
