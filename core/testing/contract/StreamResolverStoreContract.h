/*
 * Checks a store that keeps one text value per title key and is read in batches. The tests save
 * values one at a time, ask for several keys in one call and compare the returned map, then empty
 * the store with ResetAsync. A batch read reports just the keys it found, so absence shows as a
 * missing map entry.
 */
#pragma once

// The contract of IStreamResolverStore. A factory type provides
//   std::shared_ptr<IStreamResolverStore> Create();
// and is instantiated with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, StreamResolverStoreContract, ::testing::Types<Factory>);

#include <map>
#include <memory>

#include "core/library/IStreamResolverStore.h"
#include "core/testing/contract/ContractSupport.h"

namespace Tavro::Core::Contract {

template <class Factory>
class StreamResolverStoreContract : public ::testing::Test {
protected:
    Factory factory;
    std::shared_ptr<IStreamResolverStore> store = factory.Create();
};

TYPED_TEST_SUITE_P(StreamResolverStoreContract);

TYPED_TEST_P(StreamResolverStoreContract, ValuesAreKeptPerTitleUntilReset) {
    auto& store = *this->store;
    using Map = std::map<std::string, std::string>;
    using Keys = std::vector<std::string>;
    EXPECT_TRUE(Await(store.GetTitleValuesAsync(Keys{"tv-1"})).empty());
    Await(store.SaveTitleValueAsync("tv-1", "12"));
    Await(store.SaveTitleValueAsync("movie-2", "allowed"));
    Await(store.SaveTitleValueAsync("tv-1", "15"));
    Await(store.SaveTitleValueAsync("movie-3", ""));
    // Five keys go in and three entries come out. "tv-1" holds the later "15", "movie-3" is
    // present with an empty value, and the unknown and empty keys are left out without an error.
    EXPECT_EQ(Await(store.GetTitleValuesAsync(Keys{"tv-1", "movie-2", "movie-3", "missing", ""})),
              (Map{{"tv-1", "15"}, {"movie-2", "allowed"}, {"movie-3", ""}}));
    EXPECT_TRUE(Await(store.GetTitleValuesAsync(Keys{})).empty());

    Await(store.ResetAsync());
    EXPECT_TRUE(Await(store.GetTitleValuesAsync(Keys{"tv-1", "movie-2"})).empty());
    // Resetting a store that is already empty must not throw.
    EXPECT_NO_THROW(Await(store.ResetAsync()));
}

TYPED_TEST_P(StreamResolverStoreContract, EmptyTitleKeyIsAnArgumentError) {
    // An empty key is refused on saving, although a batch read accepts one and ignores it.
    ExpectArgumentError([&] { Await(this->store->SaveTitleValueAsync("", "12")); }, "titleKey");
}

REGISTER_TYPED_TEST_SUITE_P(StreamResolverStoreContract, ValuesAreKeptPerTitleUntilReset, EmptyTitleKeyIsAnArgumentError);

}  // namespace Tavro::Core::Contract
