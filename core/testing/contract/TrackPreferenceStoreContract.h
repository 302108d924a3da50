/*
 * Checks that an implementation keeps one preferred track text for each pair of source id and
 * track kind. Every test runs on a new fixture, whose factory makes the store before the test body
 * starts, and waits for each asynchronous call through Await before going on. The store must come
 * out of Create empty, since the first check expects no saved text.
 */
#pragma once

// The contract of ITrackPreferenceStore. A factory type provides
//   std::shared_ptr<ITrackPreferenceStore> Create();
// and is instantiated with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, TrackPreferenceStoreContract, ::testing::Types<Factory>);

#include <memory>

#include "core/library/ITrackPreferenceStore.h"
#include "core/testing/contract/ContractSupport.h"

namespace Tavro::Core::Contract {

template <class Factory>
class TrackPreferenceStoreContract : public ::testing::Test {
protected:
    Factory factory;
    // Must stay declared after factory: members are initialised in declaration order, and this
    // initialiser calls factory.Create().
    std::shared_ptr<ITrackPreferenceStore> store = factory.Create();
};

TYPED_TEST_SUITE_P(TrackPreferenceStoreContract);

TYPED_TEST_P(TrackPreferenceStoreContract, OneTextPerSourceAndKind) {
    auto& store = *this->store;
    EXPECT_EQ(Await(store.GetPreferredTrackAsync("ws", TrackKind::Audio)), std::nullopt);
    Await(store.SavePreferredTrackAsync("ws", TrackKind::Audio, std::string("cs")));
    Await(store.SavePreferredTrackAsync("ws", TrackKind::Subtitle, std::string("-")));
    Await(store.SavePreferredTrackAsync("demo", TrackKind::Audio, std::string("en")));
    // Replaces "cs" with "sk" for the pair of ws and Audio. The two pairs that differ in only the
    // source or only the kind must keep "en" and "-".
    Await(store.SavePreferredTrackAsync("ws", TrackKind::Audio, std::string("sk")));
    EXPECT_EQ(Await(store.GetPreferredTrackAsync("ws", TrackKind::Audio)), "sk");
    EXPECT_EQ(Await(store.GetPreferredTrackAsync("ws", TrackKind::Subtitle)), "-");
    EXPECT_EQ(Await(store.GetPreferredTrackAsync("demo", TrackKind::Audio)), "en");
    EXPECT_EQ(Await(store.GetPreferredTrackAsync("demo", TrackKind::Subtitle)), std::nullopt);
}

TYPED_TEST_P(TrackPreferenceStoreContract, NoneOrEmptyTextStoresNothing) {
    auto& store = *this->store;
    Await(store.SavePreferredTrackAsync("ws", TrackKind::Audio, std::string("cs")));
    // Neither this save nor the next may clear "cs": a text can be replaced by another, but not
    // removed this way.
    Await(store.SavePreferredTrackAsync("ws", TrackKind::Audio, std::nullopt));
    Await(store.SavePreferredTrackAsync("ws", TrackKind::Audio, std::string()));
    EXPECT_EQ(Await(store.GetPreferredTrackAsync("ws", TrackKind::Audio)), "cs");
    Await(store.SavePreferredTrackAsync("ws", TrackKind::Subtitle, std::nullopt));
    EXPECT_EQ(Await(store.GetPreferredTrackAsync("ws", TrackKind::Subtitle)), std::nullopt);
}

TYPED_TEST_P(TrackPreferenceStoreContract, BadArgumentsAreArgumentErrors) {
    auto& store = *this->store;
    ExpectArgumentError([&] { Await(store.SavePreferredTrackAsync("", TrackKind::Audio, std::string("cs"))); }, "sourceId");
    ExpectArgumentError([&] { Await(store.GetPreferredTrackAsync("", TrackKind::Audio)); }, "sourceId");
    // The casts make values that must be refused as kinds, 2 on the way in and -1 on the way out,
    // although source id and text are good.
    ExpectArgumentError([&] { Await(store.SavePreferredTrackAsync("ws", static_cast<TrackKind>(2), std::string("cs"))); },
                        "kind");
    ExpectArgumentError([&] { Await(store.GetPreferredTrackAsync("ws", static_cast<TrackKind>(-1))); }, "kind");
}

REGISTER_TYPED_TEST_SUITE_P(TrackPreferenceStoreContract, OneTextPerSourceAndKind, NoneOrEmptyTextStoresNothing,
                            BadArgumentsAreArgumentErrors);

}  // namespace Tavro::Core::Contract
