/*
 * Checks a search history that is kept per profile and ordered by time. The fixture owns a manual
 * clock and an in-memory profile context and hands both to the store, so a test controls the time
 * stamps and the current profile from outside. Queries enter through Add, which moves the clock
 * first, and are read back as plain texts through Queries.
 */
#pragma once

// The contract of ISearchHistoryStore. A factory type provides
//   std::shared_ptr<ISearchHistoryStore> Create(std::shared_ptr<IProfileContext> profiles,
//                                               std::shared_ptr<IClock> clock);
// (queries are stamped with the clock's wall time) and is instantiated with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, SearchHistoryStoreContract, ::testing::Types<Factory>);

#include <memory>

#include "core/async/ManualClock.h"
#include "core/library/ISearchHistoryStore.h"
#include "core/testing/InMemoryProfileContext.h"
#include "core/testing/contract/ContractSupport.h"

namespace Tavro::Core::Contract {

template <class Factory>
class SearchHistoryStoreContract : public ::testing::Test {
protected:
    void SetUp() override {
        // The wall time is set before the store exists, so even a store that reads the clock while
        // being built sees BaseTime.
        clock->SetWallNow(BaseTime());
        store = factory.Create(profiles, clock);
    }
    void Add(const std::string& query) {
        // Moving on by one second gives each added query its own time stamp, so newest-first order
        // never depends on how a store breaks ties. The first add is stamped BaseTime() + 1s.
        clock->Advance(1s);
        Await(store->AddQueryAsync(query));
    }
    std::vector<std::string> Queries(std::int32_t maxCount = 100) {
        std::vector<std::string> texts;
        for (const auto& entry : Await(store->GetQueriesAsync(maxCount))) texts.push_back(entry.Key);
        return texts;
    }

    Factory factory;
    std::shared_ptr<InMemoryProfileContext> profiles = std::make_shared<InMemoryProfileContext>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Left empty until SetUp, because Create needs the profiles and the clock.
    std::shared_ptr<ISearchHistoryStore> store;
};

using QueryTexts = std::vector<std::string>;

TYPED_TEST_SUITE_P(SearchHistoryStoreContract);

TYPED_TEST_P(SearchHistoryStoreContract, QueriesAreNewestFirstOncePerText) {
    EXPECT_TRUE(this->Queries().empty());
    this->Add("matrix");
    this->Add("Matrix");
    this->Add("dune 'part two'");
    Await(this->store->SetResultCountAsync("matrix", 42));
    this->Add("matrix");
    // "matrix" and "Matrix" are separate texts, as case counts here. The second add of "matrix"
    // moves it from last place to first instead of adding a fourth entry.
    EXPECT_EQ(this->Queries(), (QueryTexts{"matrix", "dune 'part two'", "Matrix"}));
    EXPECT_EQ(this->Queries(2), (QueryTexts{"matrix", "dune 'part two'"}));
    EXPECT_TRUE(this->Queries(0).empty());

    const auto entries = Await(this->store->GetQueriesAsync(1));
    ASSERT_EQ(entries.size(), 1u);
    // The fourth add happens at four seconds, and setting the count in between does not move the
    // clock. The 42 stored before that add must survive it.
    EXPECT_EQ(entries[0], (SearchLogEntry{"matrix", BaseTime() + 4s, 42})) << "adding again refreshes, keeps the count";
}

TYPED_TEST_P(SearchHistoryStoreContract, CountsRemovalAndClear) {
    auto& store = *this->store;
    this->Add("a");
    this->Add("b");
    Await(store.SetResultCountAsync("b", 7));
    // Setting a count for an unknown text must neither fail nor create an entry.
    Await(store.SetResultCountAsync("not stored", 3));
    EXPECT_EQ(this->Queries(), (QueryTexts{"b", "a"})) << "a count adds no query";
    EXPECT_EQ(Await(store.GetQueriesAsync(1))[0].Count, 7);

    Await(store.RemoveQueryAsync("b"));
    // Removing the same text twice is allowed; the second call finds nothing and must stay silent.
    EXPECT_NO_THROW(Await(store.RemoveQueryAsync("b")));
    EXPECT_EQ(this->Queries(), QueryTexts{"a"});
    Await(store.ClearAsync());
    EXPECT_TRUE(this->Queries().empty());
}

TYPED_TEST_P(SearchHistoryStoreContract, ProfilesAreIsolated) {
    auto& store = *this->store;
    this->Add("grown-up");
    this->profiles->SetCurrentProfileId("kids");
    EXPECT_TRUE(this->Queries().empty());
    this->Add("cartoons");
    // Clearing while "kids" is current must leave "grown-up" in place. "puppets" is added
    // afterwards so that the later removal by profile id has something to delete.
    Await(store.ClearAsync());
    this->Add("puppets");

    this->profiles->SetCurrentProfileId(std::string(DefaultProfileId));
    EXPECT_EQ(this->Queries(), QueryTexts{"grown-up"}) << "a clear touches the current profile only";
    // The profile is named by its id while another one is current, so removal must not follow the
    // current profile.
    Await(store.RemoveProfileDataAsync("kids"));
    EXPECT_EQ(this->Queries(), QueryTexts{"grown-up"});
    this->profiles->SetCurrentProfileId("kids");
    EXPECT_TRUE(this->Queries().empty());
}

TYPED_TEST_P(SearchHistoryStoreContract, BadArgumentsAreArgumentErrors) {
    auto& store = *this->store;
    ExpectArgumentError([&] { Await(store.AddQueryAsync("")); }, "query");
    ExpectArgumentError([&] { Await(store.RemoveQueryAsync("")); }, "query");
    ExpectArgumentError([&] { Await(store.SetResultCountAsync("", 1)); }, "query");
    ExpectArgumentError([&] { Await(store.SetResultCountAsync("q", -1)); }, "count");
    ExpectArgumentError([&] { Await(store.GetQueriesAsync(-1)); }, "maxCount");
    ExpectArgumentError([&] { Await(store.RemoveProfileDataAsync("")); }, "profileId");
    ExpectCanceled([&] { Await(store.AddQueryAsync("q", CanceledToken())); });
    // None of the rejected or cancelled calls may have left a query behind.
    EXPECT_TRUE(this->Queries().empty());
}

REGISTER_TYPED_TEST_SUITE_P(SearchHistoryStoreContract, QueriesAreNewestFirstOncePerText, CountsRemovalAndClear,
                            ProfilesAreIsolated, BadArgumentsAreArgumentErrors);

}  // namespace Tavro::Core::Contract
