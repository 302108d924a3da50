/*
 * Checks a store of text values under text keys, where a missing key reads as nullopt. The fixture
 * takes one store from the factory for each test, and the tests write, replace and remove values
 * and then read them back through that same store. Reading back after a removal or a cancelled
 * write shows whether the stored state really changed, beyond what the call itself reported.
 */
#pragma once

// The contract of ISettingsStore. A factory type provides
//   std::shared_ptr<ISettingsStore> Create();
// and is instantiated with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, SettingsStoreContract, ::testing::Types<Factory>);

#include <memory>

#include "core/settings/ISettingsStore.h"
#include "core/testing/contract/ContractSupport.h"

namespace Tavro::Core::Contract {

template <class Factory>
class SettingsStoreContract : public ::testing::Test {
protected:
    Factory factory;
    // Relies on factory being declared first, since members are initialised in that order.
    std::shared_ptr<ISettingsStore> store = factory.Create();
};

TYPED_TEST_SUITE_P(SettingsStoreContract);

TYPED_TEST_P(SettingsStoreContract, MissingKeyReadsAsNone) {
    EXPECT_EQ(Await(this->store->GetValueAsync("session")), std::nullopt);
}

TYPED_TEST_P(SettingsStoreContract, SetReplacesAndRemoveDeletes) {
    auto& store = *this->store;
    Await(store.SetValueAsync("session", "first"));
    Await(store.SetValueAsync("session", "second"));
    Await(store.SetValueAsync("metadata-key", ""));
    EXPECT_EQ(Await(store.GetValueAsync("session")), "second");
    // An optional that holds "" differs from nullopt, so a store must not use empty text to mark a
    // missing value.
    EXPECT_EQ(Await(store.GetValueAsync("metadata-key")), "") << "an empty text is a value, not none";

    Await(store.RemoveValueAsync("session"));
    EXPECT_EQ(Await(store.GetValueAsync("session")), std::nullopt);
    // Removing "session" must leave the other key alone, even though its value is empty.
    EXPECT_EQ(Await(store.GetValueAsync("metadata-key")), "");
    EXPECT_NO_THROW(Await(store.RemoveValueAsync("session"))) << "removing an absent key is no error";
}

TYPED_TEST_P(SettingsStoreContract, KeysAreExactAndValuesKeepTheirText) {
    auto& store = *this->store;
    // Mixes non-ASCII letters, both kinds of quote, a statement separator, a comment marker, a
    // newline and a tab. A store that pastes values into a statement, or trims or re-encodes them,
    // would not return this text unchanged.
    const std::string value = "tëxt with \"quotes\", 'apostrophes'; DROP TABLE x; --\n\ttabs";
    Await(store.SetValueAsync("Key", value));
    EXPECT_EQ(Await(store.GetValueAsync("Key")), value);
    EXPECT_EQ(Await(store.GetValueAsync("key")), std::nullopt) << "keys are compared exactly";
    // A trailing space makes a different key, so keys must not be trimmed.
    EXPECT_EQ(Await(store.GetValueAsync("Key ")), std::nullopt);
}

TYPED_TEST_P(SettingsStoreContract, EmptyKeyIsAnArgumentError) {
    auto& store = *this->store;
    ExpectArgumentError([&] { Await(store.GetValueAsync("")); }, "key");
    ExpectArgumentError([&] { Await(store.SetValueAsync("", "v")); }, "key");
    ExpectArgumentError([&] { Await(store.RemoveValueAsync("")); }, "key");
}

TYPED_TEST_P(SettingsStoreContract, CancelledWriteStoresNothing) {
    auto& store = *this->store;
    // The token is already cancelled when the write starts, so the following read must find
    // nothing.
    ExpectCanceled([&] { Await(store.SetValueAsync("session", "v", CanceledToken())); });
    EXPECT_EQ(Await(store.GetValueAsync("session")), std::nullopt);
}

REGISTER_TYPED_TEST_SUITE_P(SettingsStoreContract, MissingKeyReadsAsNone, SetReplacesAndRemoveDeletes,
                            KeysAreExactAndValuesKeepTheirText, EmptyKeyIsAnArgumentError, CancelledWriteStoresNothing);

}  // namespace Tavro::Core::Contract
