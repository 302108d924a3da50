/*
 * Checks how an implementation keeps user profiles and their PIN states, starting from one default
 * profile that is there without being created. SetUp gives the factory a manual clock and loads
 * the preferences, so each test begins with exactly that one profile. The tests then change
 * profiles through the interface and read them back through it, which is why the results show what
 * was stored and not what a call returned. The clock moves only when a test creates a profile
 * through the fixture, so creation times can be compared exactly.
 */
#pragma once

// The contract of IUserPreferences. A factory type provides
//   std::shared_ptr<IUserPreferences> Create(std::shared_ptr<IClock> clock);
// (creation times come from that clock) and is instantiated with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, UserPreferencesContract, ::testing::Types<Factory>);

#include <memory>

#include "core/async/ManualClock.h"
#include "core/settings/IUserPreferences.h"
#include "core/testing/contract/ContractSupport.h"

namespace Tavro::Core::Contract {

template <class Factory>
class UserPreferencesContract : public ::testing::Test {
protected:
    // The order matters. The clock gets its start time before the factory hands it to the
    // preferences, and the load finishes before a test body makes its first call.
    void SetUp() override {
        clock->SetWallNow(BaseTime());
        preferences = factory.Create(clock);
        Await(preferences->LoadAsync());
    }

    // Moves the clock before creating, so that profiles made through this helper have different
    // creation times. The first one in a test gets BaseTime() + 1min, the second BaseTime() +
    // 2min. The colour is fixed and the avatar is left out.
    UserProfile Create(const std::string& name) {
        clock->Advance(1min);
        return Await(preferences->CreateProfileAsync(name, "#E53935", std::nullopt));
    }

    Factory factory;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Stays null until SetUp fills it, because the clock must be set first.
    std::shared_ptr<IUserPreferences> preferences;
};

TYPED_TEST_SUITE_P(UserPreferencesContract);

TYPED_TEST_P(UserPreferencesContract, DefaultProfileAlwaysExists) {
    auto& preferences = *this->preferences;
    const auto profiles = Await(preferences.GetProfilesAsync());
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].Id, DefaultProfileId);
    // The default profile is allowed an empty name, although CreateProfileAsync refuses one.
    EXPECT_EQ(profiles[0].Name, "");
    EXPECT_FALSE(profiles[0].Colour.empty());
    EXPECT_FALSE(profiles[0].HasPin);
    EXPECT_FALSE(UserProfile::IsRestricted(profiles[0]));
    // The second load must neither throw nor add another default profile, so the count below stays
    // at one.
    EXPECT_NO_THROW(Await(preferences.LoadAsync())) << "loading twice is harmless";
    EXPECT_EQ(Await(preferences.GetProfilesAsync()).size(), 1u);
}

TYPED_TEST_P(UserPreferencesContract, CreatedProfilesFollowTheDefaultInCreationOrder) {
    const auto anna = this->Create("Anna");
    const auto ben = this->Create("Ben");
    EXPECT_NE(anna.Id, ben.Id);
    EXPECT_NE(anna.Id, DefaultProfileId);
    EXPECT_EQ(anna.Name, "Anna");
    EXPECT_EQ(anna.Colour, "#E53935");
    EXPECT_EQ(anna.Timestamp, BaseTime() + 1min);
    EXPECT_FALSE(anna.HasPin);
    EXPECT_EQ(anna.AgeLimit, std::nullopt);

    const auto profiles = Await(this->preferences->GetProfilesAsync());
    ASSERT_EQ(profiles.size(), 3u);
    EXPECT_EQ(profiles[0].Id, DefaultProfileId);
    // Compares the whole listed profile with the one that creation returned, so both must agree in
    // every field the comparison covers, and not just in the id.
    EXPECT_EQ(profiles[1], anna);
    EXPECT_EQ(profiles[2], ben);
    EXPECT_EQ(Await(this->preferences->GetProfileAsync(ben.Id)), ben);
    EXPECT_EQ(Await(this->preferences->GetProfileAsync("no-such-profile")), std::nullopt);
}

TYPED_TEST_P(UserPreferencesContract, ChangesAreStored) {
    auto& preferences = *this->preferences;
    const auto anna = this->Create("Anna");
    Await(preferences.RenameProfileAsync(anna.Id, "Annie"));
    Await(preferences.SetProfileColourAsync(anna.Id, "#43A047"));
    Await(preferences.SetProfileAvatarAsync(anna.Id, std::string("cat_face")));
    // GetCatalogueOnlyAsync is expected to follow this limit: it is true while 12 is set and false
    // again once the limit is removed below. The default profile, which has no limit here, gives
    // false throughout.
    Await(preferences.SetProfileAgeLimitAsync(anna.Id, 12));

    auto stored = Await(preferences.GetProfileAsync(anna.Id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Name, "Annie");
    EXPECT_EQ(stored->Colour, "#43A047");
    EXPECT_EQ(stored->Avatar, "cat_face");
    EXPECT_EQ(stored->AgeLimit, 12);
    // Four changes later the creation time must still be the one given at creation.
    EXPECT_EQ(stored->Timestamp, anna.Timestamp);
    EXPECT_TRUE(Await(preferences.GetCatalogueOnlyAsync(anna.Id)));
    EXPECT_FALSE(Await(preferences.GetCatalogueOnlyAsync(std::string(DefaultProfileId))));

    Await(preferences.SetProfileAvatarAsync(anna.Id, std::nullopt));
    Await(preferences.SetProfileAgeLimitAsync(anna.Id, std::nullopt));
    stored = Await(preferences.GetProfileAsync(anna.Id));
    EXPECT_EQ(stored->Avatar, std::nullopt);
    EXPECT_FALSE(Await(preferences.GetCatalogueOnlyAsync(anna.Id)));
}

TYPED_TEST_P(UserPreferencesContract, DeleteRemovesAProfileButNeverTheDefault) {
    auto& preferences = *this->preferences;
    const auto anna = this->Create("Anna");
    const auto ben = this->Create("Ben");
    Await(preferences.DeleteProfileAsync(anna.Id));
    const auto profiles = Await(preferences.GetProfilesAsync());
    ASSERT_EQ(profiles.size(), 2u);
    // Ben moves up from index 2 to index 1, as the default keeps index 0 and no gap is left.
    EXPECT_EQ(profiles[1].Id, ben.Id);
    EXPECT_EQ(Await(preferences.GetProfileAsync(anna.Id)), std::nullopt);
    EXPECT_NO_THROW(Await(preferences.DeleteProfileAsync(anna.Id))) << "deleting an absent profile is no error";
    // Three outcomes are kept apart for deletion: an unknown id is accepted silently, the default
    // id is an invalid operation, and an empty id is an argument error, which another test checks.
    EXPECT_THROW(Await(preferences.DeleteProfileAsync(std::string(DefaultProfileId))), InvalidOperationException);
    EXPECT_EQ(Await(preferences.GetProfilesAsync()).size(), 2u);
}

TYPED_TEST_P(UserPreferencesContract, ChangingAnUnknownProfileIsAnInvalidOperation) {
    auto& preferences = *this->preferences;
    const std::string unknown = "no-such-profile";
    EXPECT_THROW(Await(preferences.RenameProfileAsync(unknown, "X")), InvalidOperationException);
    EXPECT_THROW(Await(preferences.SetProfileColourAsync(unknown, "#43A047")), InvalidOperationException);
    // Clearing a value is refused for an unknown profile just as setting one is, so a caller
    // cannot take it for a harmless no-op.
    EXPECT_THROW(Await(preferences.SetProfileAvatarAsync(unknown, std::nullopt)), InvalidOperationException);
    EXPECT_THROW(Await(preferences.SetProfileAgeLimitAsync(unknown, 6)), InvalidOperationException);
    PinState pin;
    pin.Hash = "hash";
    EXPECT_THROW(Await(preferences.SavePinStateAsync(unknown, pin)), InvalidOperationException);
    EXPECT_EQ(Await(preferences.GetProfilesAsync()).size(), 1u) << "nothing was created";
}

TYPED_TEST_P(UserPreferencesContract, BlankNamesAndEmptyIdsAreArgumentErrors) {
    auto& preferences = *this->preferences;
    // Blank covers the empty text as well as names made only of spaces or tabs.
    for (const std::string name : {"", "   ", "\t"}) {
        ExpectArgumentError([&] { Await(preferences.CreateProfileAsync(name, "#E53935", std::nullopt)); }, "name");
    }
    const auto anna = this->Create("Anna");
    ExpectArgumentError([&] { Await(preferences.RenameProfileAsync(anna.Id, " ")); }, "name");
    ExpectArgumentError([&] { Await(preferences.GetProfileAsync("")); }, "profileId");
    ExpectArgumentError([&] { Await(preferences.DeleteProfileAsync("")); }, "profileId");
    // The refused rename must leave the old name in place. The count of two below is the default
    // and Anna, so none of the three refused creations left a profile behind.
    EXPECT_EQ(Await(preferences.GetProfileAsync(anna.Id))->Name, "Anna");
    EXPECT_EQ(Await(preferences.GetProfilesAsync()).size(), 2u);
}

TYPED_TEST_P(UserPreferencesContract, PinStateKeepsHasPinInStep) {
    auto& preferences = *this->preferences;
    const auto anna = this->Create("Anna");
    EXPECT_EQ(Await(preferences.GetPinStateAsync(anna.Id)), std::nullopt);

    PinState pin;
    pin.Hash = "pbkdf2-sha256$100000$c2FsdA$aGFzaA";
    pin.FailedAttempts = 2;
    pin.LockedUntil = BaseTime() + 30s;
    pin.LockoutLength = 30s;
    // The state must come back equal as a whole, counter and lockout times included, while HasPin
    // on the profile turns true without a call of its own.
    Await(preferences.SavePinStateAsync(anna.Id, pin));
    EXPECT_EQ(Await(preferences.GetPinStateAsync(anna.Id)), pin);
    EXPECT_TRUE(Await(preferences.GetProfileAsync(anna.Id))->HasPin);

    // This state is present but its Hash is left unset. HasPin therefore depends on the hash and
    // not on whether a state was saved.
    PinState cleared;
    cleared.FailedAttempts = 0;
    Await(preferences.SavePinStateAsync(anna.Id, cleared));
    EXPECT_FALSE(Await(preferences.GetProfileAsync(anna.Id))->HasPin) << "no hash, no PIN";

    // Puts the PIN back first, so that saving none has something to remove. Afterwards the state
    // is gone altogether and HasPin is false.
    Await(preferences.SavePinStateAsync(anna.Id, pin));
    Await(preferences.SavePinStateAsync(anna.Id, std::nullopt));
    EXPECT_EQ(Await(preferences.GetPinStateAsync(anna.Id)), std::nullopt);
    EXPECT_FALSE(Await(preferences.GetProfileAsync(anna.Id))->HasPin);
}

TYPED_TEST_P(UserPreferencesContract, CopiesAreIndependent) {
    const auto anna = this->Create("Anna");
    auto copy = UserProfile::With(anna);
    copy.HasPin = true;
    copy.AgeLimit = 6;
    // The copy counts as restricted with a PIN and an age limit set, whereas the untouched default
    // profile, with neither, does not.
    EXPECT_TRUE(UserProfile::IsRestricted(copy));
    EXPECT_FALSE(Await(this->preferences->GetProfileAsync(anna.Id))->HasPin) << "a copy changes nothing stored";
}

REGISTER_TYPED_TEST_SUITE_P(UserPreferencesContract, DefaultProfileAlwaysExists,
                            CreatedProfilesFollowTheDefaultInCreationOrder, ChangesAreStored,
                            DeleteRemovesAProfileButNeverTheDefault, ChangingAnUnknownProfileIsAnInvalidOperation,
                            BlankNamesAndEmptyIdsAreArgumentErrors, PinStateKeepsHasPinInStep, CopiesAreIndependent);

}  // namespace Tavro::Core::Contract
