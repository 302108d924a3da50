/*
 * Drives a store of recent query texts purely through its interface. The fixture asks the factory
 * for a store wired to a simple normaliser, texts go in through AddQueryAsync, and the tests read
 * the normalised forms back with GetRecentQueriesAsync. GoogleTest builds a new fixture for each
 * test, so a test begins with whatever a new factory and a new Create call give it.
 */
#pragma once

// The contract of IRecentQueryStore. A factory type provides
//   std::shared_ptr<IRecentQueryStore> Create(QueryNormalizer normalize);
// and is instantiated with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, RecentQueryStoreContract, ::testing::Types<Factory>);

#include <cctype>
#include <memory>

#include "core/library/IRecentQueryStore.h"
#include "core/library/QueryNormalizer.h"
#include "core/testing/contract/ContractSupport.h"

namespace Tavro::Core::Contract {

// A stand-in normalisation: lower case, with anything after a dot dropped.
inline std::string LowerBaseName(const std::string& text) {
    // Without a dot, find returns npos and the whole text is kept. "Dune.2021.mkv" becomes "Dune"
    // here, while ".mkv" becomes an empty key.
    std::string key = text.substr(0, text.find('.'));
    // The cast to unsigned char keeps tolower defined for bytes above 127, which may be negative
    // as plain char.
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

template <class Factory>
class RecentQueryStoreContract : public ::testing::Test {
protected:
    Factory factory;
    // Members are initialised in declaration order, so factory has to stay above this line.
    std::shared_ptr<IRecentQueryStore> store = factory.Create(LowerBaseName);
};

using RecentTexts = std::vector<std::string>;

TYPED_TEST_SUITE_P(RecentQueryStoreContract);

TYPED_TEST_P(RecentQueryStoreContract, NormalisedTextsAreNewestFirstPerSource) {
    auto& store = *this->store;
    EXPECT_TRUE(Await(store.GetRecentQueriesAsync("ws", 5)).empty());
    for (const std::string text : {"Dune.2021.mkv", "Matrix.1999.avi", "Alien.mkv", "dune.part1.mkv"}) {
        Await(store.AddQueryAsync("ws", text));
    }
    Await(store.AddQueryAsync("demo", "Other.mkv"));
    // Four adds leave three texts, because "Dune.2021.mkv" and "dune.part1.mkv" both normalise to
    // "dune".
    EXPECT_EQ(Await(store.GetRecentQueriesAsync("ws", 5)), (RecentTexts{"dune", "alien", "matrix"}))
        << "adding a text again makes it the newest";
    EXPECT_EQ(Await(store.GetRecentQueriesAsync("ws", 2)), (RecentTexts{"dune", "alien"}));
    EXPECT_TRUE(Await(store.GetRecentQueriesAsync("ws", 0)).empty());
    EXPECT_EQ(Await(store.GetRecentQueriesAsync("demo", 5)), RecentTexts{"other"});
}

TYPED_TEST_P(RecentQueryStoreContract, TextsThatNormaliseToNothingAreNotRecorded) {
    auto& store = *this->store;
    Await(store.AddQueryAsync("ws", ""));
    Await(store.AddQueryAsync("ws", ".mkv"));
    EXPECT_TRUE(Await(store.GetRecentQueriesAsync("ws", 5)).empty());
}

TYPED_TEST_P(RecentQueryStoreContract, BadArgumentsAreArgumentErrors) {
    auto& store = *this->store;
    ExpectArgumentError([&] { Await(store.AddQueryAsync("", "Dune.mkv")); }, "sourceId");
    ExpectArgumentError([&] { Await(store.GetRecentQueriesAsync("", 5)); }, "sourceId");
    // A limit of 0 is valid and yields an empty list; the error begins at -1.
    ExpectArgumentError([&] { Await(store.GetRecentQueriesAsync("ws", -1)); }, "maxCount");
}

REGISTER_TYPED_TEST_SUITE_P(RecentQueryStoreContract, NormalisedTextsAreNewestFirstPerSource,
                            TextsThatNormaliseToNothingAreNotRecorded, BadArgumentsAreArgumentErrors);

}  // namespace Tavro::Core::Contract
