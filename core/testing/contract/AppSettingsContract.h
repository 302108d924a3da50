/*
 * Typed tests that pin down how a settings store treats missing, replaced, empty and removed
 * values, bad keys and cancelled writes. Each test works solely through the interface, so the same
 * suite runs against any implementation a factory can create.
 */
#pragma once

// The contract of IAppSettings. A factory type provides
//   std::shared_ptr<IAppSettings> Create();
// and is instantiated with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, AppSettingsContract, ::testing::Types<Factory>);

#include <memory>

#include "core/settings/IAppSettings.h"
#include "core/testing/contract/ContractSupport.h"

namespace Tavro::Core::Contract {

// GoogleTest builds a new fixture for each test, so each calls Create again. The factory must stay
// declared before the settings, whose initializer uses it; it is also destroyed after them.
template <class Factory>
class AppSettingsContract : public ::testing::Test {
protected:
    Factory factory;
    std::shared_ptr<IAppSettings> settings = factory.Create();
};

TYPED_TEST_SUITE_P(AppSettingsContract);

TYPED_TEST_P(AppSettingsContract, MissingKeyReadsAsNone) {
    EXPECT_EQ(Await(this->settings->GetAsync("ui-language")), std::nullopt);
}

TYPED_TEST_P(AppSettingsContract, SetReplacesAndNoneRemoves) {
    // The fixture is a dependent base class, so its members are reachable only through this->.
    auto& settings = *this->settings;
    Await(settings.SetAsync("ui-language", std::string("cs")));
    Await(settings.SetAsync("ui-language", std::string("en")));
    Await(settings.SetAsync("rows", std::string("[]")));
    Await(settings.SetAsync("empty", std::string()));
    EXPECT_EQ(Await(settings.GetAsync("ui-language")), "en");
    EXPECT_EQ(Await(settings.GetAsync("empty")), "") << "an empty text is a value, not none";

    Await(settings.SetAsync("ui-language", std::nullopt));
    EXPECT_EQ(Await(settings.GetAsync("ui-language")), std::nullopt);
    // Removing one key must leave the others alone.
    EXPECT_EQ(Await(settings.GetAsync("rows")), "[]");
    // Removing a key that was never set is allowed.
    EXPECT_NO_THROW(Await(settings.SetAsync("never-set", std::nullopt)));
}

TYPED_TEST_P(AppSettingsContract, EmptyKeyIsAnArgumentError) {
    auto& settings = *this->settings;
    ExpectArgumentError([&] { Await(settings.GetAsync("")); }, "key");
    ExpectArgumentError([&] { Await(settings.SetAsync("", std::string("v"))); }, "key");
}

TYPED_TEST_P(AppSettingsContract, CancelledWriteStoresNothing) {
    auto& settings = *this->settings;
    ExpectCanceled([&] { Await(settings.SetAsync("k", std::string("v"), CanceledToken())); });
    // Read with an ordinary token, to show that the cancelled write left nothing behind.
    EXPECT_EQ(Await(settings.GetAsync("k")), std::nullopt);
}

// A new test must be added to this list too, or GoogleTest reports it as unregistered.
REGISTER_TYPED_TEST_SUITE_P(AppSettingsContract, MissingKeyReadsAsNone, SetReplacesAndNoneRemoves,
                            EmptyKeyIsAnArgumentError, CancelledWriteStoresNothing);

}  // namespace Tavro::Core::Contract
