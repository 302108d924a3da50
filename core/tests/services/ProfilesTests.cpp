/*
 * Tests profile storage, PIN checks with their lockouts, and the rule for locking on return. The
 * store first runs through the shared preferences contract, then through cases of its own for
 * damaged documents, active profile and stored PIN state. The fixture puts a store and a
 * coordinator over in-memory settings, a manual clock and a counting hasher. PIN calls go through
 * the coordinator, while the results are read back through the store. A restart is played by
 * building a second store over the same settings, so what the tests see there has passed through
 * the stored text.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/async/ManualClock.h"
#include "core/library/StorageError.h"
#include "core/logging/Logger.h"
#include "core/profiles/PinRules.h"
#include "core/profiles/PreferenceDefaults.h"
#include "core/profiles/ProfileOptions.h"
#include "core/profiles/ProfileStore.h"
#include "core/profiles/StartupCoordinator.h"
#include "core/settingobjects/LockDelaySetting.h"
#include "core/testing/InMemoryAppSettings.h"
#include "core/testing/contract/UserPreferencesContract.h"

namespace Tavro::Core {
namespace {

using namespace std::chrono_literals;
using Contract::Await;
using Contract::BaseTime;
using Contract::ExpectArgumentError;

// The profile store over an in-memory settings service.
struct ProfileStoreFactory {
    // Each call gets fresh settings, so no contract test sees the profiles of another. The clock
    // comes from the caller, who can then control time.
    std::shared_ptr<IUserPreferences> Create(std::shared_ptr<IClock> clock) {
        return std::make_shared<ProfileStore>(std::make_shared<InMemoryAppSettings>(), std::move(clock));
    }
};

}  // namespace
}  // namespace Tavro::Core

namespace Tavro::Core::Contract {
// The suite is registered in the Contract namespace because GoogleTest needs the instantiation in
// the namespace where the typed suite was defined.
INSTANTIATE_TYPED_TEST_SUITE_P(SettingsBacked, UserPreferencesContract, ::testing::Types<ProfileStoreFactory>);
}  // namespace Tavro::Core::Contract

namespace Tavro::Core {
namespace {

// Stands in for the OpenSSL hasher: salted, counts its calls, and keeps no clear PIN in its output.
class CountingPinHasher : public IPinHasher {
public:
    // Gives "test$salt$letters". The salt rises with each call, so the same PIN hashed twice
    // yields different text, and code that compared hashes directly would fail.
    std::string HashPin(const std::string& pin) const override {
        ++Hashes;
        const int salt = ++m_salt;
        return "test$" + std::to_string(salt) + "$" + Scramble(pin, salt);
    }
    bool VerifyPin(const std::string& pin, const std::string& storedHash) const override {
        ++Verifies;
        const auto first = storedHash.find('$');
        const auto second = storedHash.find('$', first + 1);
        // Text without both separators is no hash of this kind and verifies as false, before the
        // salt is parsed as a number.
        if (first == std::string::npos || second == std::string::npos) return false;
        const int salt = std::stoi(storedHash.substr(first + 1, second - first - 1));
        return storedHash.substr(second + 1) == Scramble(pin, salt);
    }
    mutable std::atomic<int> Hashes{0};
    mutable std::atomic<int> Verifies{0};

private:
    // Shifts each digit by the salt into a letter: "1234" with salt 1 becomes "cdef". No digit of
    // the PIN is left in the output, which the search for a clear PIN in the stored data relies
    // on.
    static std::string Scramble(const std::string& pin, int salt) {
        std::string text;
        for (char c : pin) text += static_cast<char>('a' + ((c - '0') + salt) % 26);
        return text;
    }
    mutable int m_salt = 0;
};

void PrintTo(const PinCheckResult& result, std::ostream* out) {
    *out << "{status " << result.Status << ", " << result.LockoutRemaining.count() << " ms}";
}

// Starts each test with three profiles: the default one, Anna without a limit, and Kid with age
// limit 12. Tests that speak of the restricted profile mean Kid.
class Profiles : public ::testing::Test {
protected:
    void SetUp() override {
        clock->SetWallNow(BaseTime());
        Await(store->LoadAsync());
        anna = Await(store->CreateProfileAsync("Anna", "#E53935", std::nullopt));
        kid = Await(store->CreateProfileAsync("Kid", "#43a047", std::string("owl")));
        Await(store->SetProfileAgeLimitAsync(kid.Id, 12));
    }

    // The order of these members matters, because they are initialised from top to bottom: the
    // store takes the settings and the clock, and the coordinator takes the store, the clock and
    // the hasher.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<InMemoryAppSettings> settings = std::make_shared<InMemoryAppSettings>();
    std::shared_ptr<ProfileStore> store = std::make_shared<ProfileStore>(settings, clock);
    std::shared_ptr<CountingPinHasher> hasher = std::make_shared<CountingPinHasher>();
    StartupCoordinator coordinator{store, clock, hasher};
    UserProfile anna;
    UserProfile kid;
};

TEST_F(Profiles, OfferedColoursAndPictures) {
    EXPECT_EQ(PreferenceOptions.size(), 8u);
    EXPECT_EQ(Await(store->GetProfilesAsync()).front().Colour, PreferenceOptions[0]);
    // Colours are matched without regard to case, and -1 means the colour is not offered. The
    // store turns such a colour away and names the argument at fault.
    EXPECT_EQ(ProfileOptions::ColourIndexOf("#e53935"), 1);
    EXPECT_EQ(ProfileOptions::ColourIndexOf("#123456"), -1);
    ExpectArgumentError([&] { Await(store->CreateProfileAsync("X", "#123456", std::nullopt)); }, "colour");
    ExpectArgumentError([&] { Await(store->CreateProfileAsync("X", "#E53935", std::string("../etc"))); }, "avatar");
    ExpectArgumentError([&] { Await(store->SetProfileAgeLimitAsync(anna.Id, -1)); }, "ageLimit");
    EXPECT_EQ(Await(store->GetProfileAsync(kid.Id))->Avatar, "owl");
}

TEST_F(Profiles, ActiveProfileFallsBackToTheDefault) {
    std::shared_ptr<IProfileContext> context = store;
    EXPECT_EQ(Await(PreferenceDefaults::GetCurrentProfileIdAsync(context)), DefaultProfileId);
    Await(PreferenceDefaults::SetActiveProfileIdAsync(context, anna.Id));
    EXPECT_EQ(Await(PreferenceDefaults::GetCurrentProfileIdAsync(context)), anna.Id);
    // The refused changes must leave the active profile as it was, which the check of Anna's id
    // below confirms.
    EXPECT_THROW(Await(PreferenceDefaults::SetActiveProfileIdAsync(context, "no-such-profile")),
                 InvalidOperationException);
    ExpectArgumentError([&] { Await(PreferenceDefaults::SetActiveProfileIdAsync(context, "")); }, "profileId");
    EXPECT_EQ(Await(context->GetCurrentProfileIdAsync()), anna.Id);

    Await(store->DeleteProfileAsync(anna.Id));
    EXPECT_EQ(Await(context->GetCurrentProfileIdAsync()), DefaultProfileId) << "a deleted profile is not active";
    EXPECT_TRUE(Await(store->GetCatalogueOnlyAsync(kid.Id)));
}

// Settings whose writes of one key fail.
class FailingKeySettings : public IAppSettings {
public:
    // Wraps other settings and passes everything through except writes of one key. Reads of that
    // key still work.
    FailingKeySettings(std::shared_ptr<IAppSettings> inner, std::string failingKey)
        : m_inner(std::move(inner)), m_failingKey(std::move(failingKey)) {}
    Task<std::optional<std::string>> GetAsync(std::string key, CancellationToken cancellationToken = {}) override {
        return m_inner->GetAsync(std::move(key), cancellationToken);
    }
    Task<> SetAsync(std::string key, std::optional<std::string> value, CancellationToken cancellationToken = {}) override {
        // The error travels inside the returned task, so it appears when the caller awaits the
        // write, not at the call itself.
        if (key == m_failingKey) return Task<>::FromException<void>(std::make_exception_ptr(StorageError("disk full")));
        return m_inner->SetAsync(std::move(key), std::move(value), cancellationToken);
    }

private:
    std::shared_ptr<IAppSettings> m_inner;
    std::string m_failingKey;
};

std::optional<std::string> StoredText(IAppSettings& settings, std::string_view key) {
    return Await(settings.GetAsync(std::string(key)));
}

TEST_F(Profiles, AnUnreadableDocumentIsKeptAsideBeforeTheStartUpWrite) {
    // JSON cut off in the middle, as a write that stopped halfway would leave it. Nothing in it
    // can be parsed as a list.
    const std::string damaged = "{\"version\":1,\"profiles\":[{\"id\":\"default\"";
    Await(settings->SetAsync(std::string(ProfileStore::ProfilesKey), damaged));
    auto logs = std::make_shared<LoggerFactory>(LogLevel::Information);
    auto sink = std::make_shared<MemoryLogSink>();
    logs->AddSink(sink);
    // A second store is needed because the fixture's store loaded its profiles before the damage
    // was done.
    auto restarted = std::make_shared<ProfileStore>(settings, clock, logs);
    Await(restarted->LoadAsync());  // the start-up load, which writes the list

    const auto profiles = Await(restarted->GetProfilesAsync());
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].Id, DefaultProfileId);
    // The old text has to be copied under the aside key before the main key is written, since that
    // write replaces the only copy. The line below shows that the write did happen.
    EXPECT_EQ(StoredText(*settings, PreferenceKeys::ProfilesListAsideKey), damaged) << "the damaged text survives";
    EXPECT_NE(StoredText(*settings, ProfileStore::ProfilesKey), damaged);
    ASSERT_FALSE(sink->Records().empty());
    EXPECT_EQ(sink->Records().front().Level, LogLevel::Warning);
    EXPECT_EQ(sink->Records().front().Message.find("hash"), std::string::npos);
}

TEST_F(Profiles, OneUnreadableEntryCostsOnlyThatProfile) {
    // Set before the document is read back, so that Kid's PIN is part of the text that gets
    // damaged around it.
    Await(coordinator.SetPinAsync(kid.Id, "1234"));
    auto document = nlohmann::json::parse(*StoredText(*settings, ProfileStore::ProfilesKey));
    // Three kinds of damage in one list: a field of the wrong type, an element that is no object,
    // and an object without an id. Each may cost only itself.
    for (auto& item : document["profiles"]) {
        if (item["id"] == anna.Id) item["name"] = 42;  // a name that is no text
    }
    document["profiles"].push_back("not a profile");
    document["profiles"].push_back(nlohmann::json::object({{"name", "no id"}}));
    const std::string damaged = document.dump();
    Await(settings->SetAsync(std::string(ProfileStore::ProfilesKey), damaged));

    auto restarted = std::make_shared<ProfileStore>(settings, clock);
    Await(restarted->LoadAsync());
    // Writing matters here: the entries that could not be read are gone from the list afterwards,
    // so the copy under the aside key must hold them. The checks below also show that Kid's limit
    // and PIN came through.
    Await(restarted->RenameProfileAsync(kid.Id, "Kiddo"));  // a write of the whole list
    const auto profiles = Await(restarted->GetProfilesAsync());
    // Default and Kid are left. Anna's name is a number now, and the two added elements were no
    // profiles.
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].Id, DefaultProfileId);
    EXPECT_EQ(profiles[1].Id, kid.Id);
    EXPECT_EQ(profiles[1].AgeLimit, 12) << "the restricted profile keeps its age limit";
    EXPECT_TRUE(profiles[1].HasPin) << "and its PIN";
    EXPECT_EQ(StoredText(*settings, PreferenceKeys::ProfilesListAsideKey), damaged);
}

TEST_F(Profiles, NothingIsWrittenWhenTheDamagedDocumentCannotBeKeptAside) {
    Await(settings->SetAsync(std::string(ProfileStore::ProfilesKey), std::string("{not json")));
    // Only the write that saves the damaged text aside fails. The main key could still be written,
    // so its unchanged text at the end shows that the store held back.
    auto failing = std::make_shared<FailingKeySettings>(settings, std::string(PreferenceKeys::ProfilesListAsideKey));
    auto restarted = std::make_shared<ProfileStore>(failing, clock);
    EXPECT_THROW(Await(restarted->LoadAsync()), StorageError);
    // A later change must not get past the failed load either. Writing a new list here would
    // destroy the text that could not be saved.
    EXPECT_THROW(Await(restarted->CreateProfileAsync("Eve", "#E53935", std::nullopt)), StorageError);
    EXPECT_EQ(StoredText(*settings, ProfileStore::ProfilesKey), "{not json");
}

TEST(PinRules, FormAndLockoutSchedule) {
    for (const char* pin : {"0000", "1234", "9999"}) EXPECT_TRUE(PinRules::IsValidPin(pin)) << pin;
    // Exactly four ASCII digits are valid. The last entry holds full-width digits, which look like
    // numbers but are other characters.
    for (const char* pin : {"", "123", "12345", "12a4", " 123", "１２３４"}) EXPECT_FALSE(PinRules::IsValidPin(pin)) << pin;
    // Nothing happens up to four failures. The fifth costs 30s and each further one doubles it, so
    // the eleventh costs 30s × 64 = 1920s. The twelfth would be 3840s and is cut to the limit of
    // one hour.
    const std::vector<std::pair<std::int32_t, std::chrono::milliseconds>> schedule = {
        {0, 0s}, {4, 0s}, {5, 30s}, {6, 60s}, {7, 120s}, {11, 1920s}, {12, 1h}, {40, 1h},
    };
    for (const auto& [failures, lockout] : schedule) EXPECT_EQ(PinRules::LockoutAfter(failures), lockout) << failures;
}

TEST_F(Profiles, VerifyCountsFailuresLocksAndResets) {
    EXPECT_EQ(Await(coordinator.VerifyPinAsync(anna.Id, "1234")), (PinCheckResult{PinCheckResult::NoPin, 0s}));
    ExpectArgumentError([&] { Await(coordinator.SetPinAsync(anna.Id, "12")); }, "pin");
    Await(coordinator.SetPinAsync(anna.Id, "4711"));
    EXPECT_TRUE(Await(store->GetProfileAsync(anna.Id))->HasPin);

    struct Step {
        const char* pin;
        std::chrono::milliseconds advance;
        PinCheckResult expected;
    };
    // The steps share one clock and one failure count, so their order matters. Input that is no
    // valid PIN counts as a failure, which makes "0004" the fifth. The right PIN is refused during
    // a lockout, and that attempt is not counted: the next wrong one brings 60s, the sixth step of
    // the schedule, not 120s. An accepted PIN sets the count back to zero.
    const std::vector<Step> steps = {
        {"0000", 0s, {PinCheckResult::Wrong, 0s}},  {"0001", 0s, {PinCheckResult::Wrong, 0s}},
        {"0002", 0s, {PinCheckResult::Wrong, 0s}},  {"abc", 0s, {PinCheckResult::Wrong, 0s}},
        {"0004", 0s, {PinCheckResult::Wrong, 30s}},  // fifth failure
        {"4711", 10s, {PinCheckResult::Locked, 20s}},
        {"0005", 20s, {PinCheckResult::Wrong, 60s}},
        {"4711", 60s, {PinCheckResult::Accepted, 0s}},
        {"0006", 0s, {PinCheckResult::Wrong, 0s}},  // the count started again
    };
    for (const auto& step : steps) {
        clock->Advance(step.advance);
        EXPECT_EQ(Await(coordinator.VerifyPinAsync(anna.Id, step.pin)), step.expected) << step.pin;
    }
    EXPECT_EQ(Await(store->GetPinStateAsync(anna.Id))->FailedAttempts, 1);
}

TEST_F(Profiles, LockoutIsStoredAndCappedWhenTheClockGoesBack) {
    Await(coordinator.SetPinAsync(anna.Id, "4711"));
    // Five failures bring the first lockout, 30s. The clock stands still, so all of it is left
    // when the new store reads it.
    for (int i = 0; i < 5; ++i) Await(coordinator.VerifyPinAsync(anna.Id, "0000"));
    // A new store and service over the same settings: as after a restart.
    auto reopened = std::make_shared<ProfileStore>(settings, clock);
    StartupCoordinator again(reopened, clock, hasher);
    EXPECT_EQ(Await(again.GetLockoutRemainingAsync(anna.Id)), 30s);
    // Taken by the stored end time alone, the wait would now be a day and 30s. It is capped at the
    // length that was imposed.
    clock->SetWallNow(BaseTime() - 24h);  // clock set back a day
    EXPECT_EQ(Await(again.GetLockoutRemainingAsync(anna.Id)), 30s) << "never longer than imposed";
    // Removing the PIN also ends the lockout, so a PIN set later does not inherit the wait.
    Await(again.RemovePinAsync(anna.Id));
    EXPECT_EQ(Await(again.GetLockoutRemainingAsync(anna.Id)), 0s);
    EXPECT_FALSE(Await(reopened->GetProfileAsync(anna.Id))->HasPin);
    EXPECT_EQ(Await(again.VerifyPinAsync(anna.Id, "4711")).Status, PinCheckResult::NoPin);
}

TEST_F(Profiles, AuthorizerPinsAreAllCheckedAndFailuresCountAgainstTheRestrictedProfile) {
    auto ben = Await(store->CreateProfileAsync("Ben", "#FB8C00", std::nullopt));
    Await(coordinator.SetPinAsync(anna.Id, "1111"));
    Await(coordinator.SetPinAsync(ben.Id, "2222"));
    Await(coordinator.SetPinAsync(kid.Id, "3333"));
    // Mixes two profiles that may authorise with three that must not count: the restricted one
    // itself, one without a PIN, and an id that does not exist.
    const std::vector<std::string> authorizers = {anna.Id, ben.Id, kid.Id, std::string(DefaultProfileId), "unknown"};

    hasher->Verifies = 0;
    EXPECT_EQ(Await(coordinator.VerifyAuthorizerPinAsync(kid.Id, authorizers, "1111")).Status, PinCheckResult::Accepted);
    // Anna's PIN already matched, yet Ben's is checked too. Stopping at the first match would give
    // a count of 1.
    EXPECT_EQ(hasher->Verifies, 2) << "both authorisers with a PIN are checked, the restricted one is not";
    EXPECT_EQ(Await(coordinator.VerifyAuthorizerPinAsync(kid.Id, authorizers, "2222")).Status, PinCheckResult::Accepted);
    EXPECT_EQ(Await(coordinator.VerifyAuthorizerPinAsync(kid.Id, authorizers, "3333")).Status, PinCheckResult::Wrong)
        << "a restricted profile authorises nothing";
    // The failure belongs to Kid, for whom the permission was asked. Otherwise wrong guesses here
    // would lock the authorisers out of their own profiles.
    EXPECT_EQ(Await(store->GetPinStateAsync(kid.Id))->FailedAttempts, 1);
    EXPECT_EQ(Await(store->GetPinStateAsync(anna.Id))->FailedAttempts, 0);
    // With the restricted profile as the sole candidate there is nobody to ask, so the answer is
    // NoPin and not Wrong.
    EXPECT_EQ(Await(coordinator.VerifyAuthorizerPinAsync(kid.Id, {kid.Id}, "3333")).Status, PinCheckResult::NoPin);
}

TEST_F(Profiles, NoClearPinInTheStoredData) {
    // The PIN is set and also verified, so that data written by either step is covered by the
    // search through all stored values.
    Await(coordinator.SetPinAsync(anna.Id, "8264"));
    Await(coordinator.VerifyPinAsync(anna.Id, "8264"));
    for (const auto& [key, value] : settings->Snapshot()) EXPECT_EQ(value.find("8264"), std::string::npos) << key;
}

// Cancels the caller's token while the PIN is being checked, as a caller leaving PIN entry would.
class CancellingPinHasher : public CountingPinHasher {
public:
    bool VerifyPin(const std::string& pin, const std::string& storedHash) const override {
        // The token is cancelled before the comparison runs, so by the time the result is to be
        // recorded the caller has already given up.
        if (Source) Source->Cancel();
        return CountingPinHasher::VerifyPin(pin, storedHash);
    }
    std::shared_ptr<CancellationTokenSource> Source;
};

TEST_F(Profiles, CancellingDuringTheCheckStillCountsTheFailure) {
    auto cancelling = std::make_shared<CancellingPinHasher>();
    StartupCoordinator service(store, clock, cancelling);
    Await(service.SetPinAsync(anna.Id, "4711"));
    Await(service.SetPinAsync(kid.Id, "3333"));
    for (int i = 0; i < PinRules::LockoutThreshold; ++i) {
        // A cancelled source stays cancelled, so every call needs a new one; otherwise the next
        // call would start with a dead token and might not reach the hasher.
        cancelling->Source = std::make_shared<CancellationTokenSource>();
        try {
            Await(service.VerifyPinAsync(anna.Id, "0000", cancelling->Source->Token()));
        } catch (const OperationCanceledException&) {
        }
        cancelling->Source = std::make_shared<CancellationTokenSource>();
        try {
            // In the last round Anna's own profile has just been locked, yet this check still runs
            // and counts, because the lockout that matters here is Kid's.
            Await(service.VerifyAuthorizerPinAsync(kid.Id, {anna.Id}, "0000", cancelling->Source->Token()));
        } catch (const OperationCanceledException&) {
        }
    }
    cancelling->Source.reset();
    // Whether the calls above ended with a result or an exception is left open. What counts is
    // that each failure was stored, since leaving early would otherwise give unlimited guesses.
    EXPECT_EQ(Await(store->GetPinStateAsync(anna.Id))->FailedAttempts, PinRules::LockoutThreshold);
    EXPECT_EQ(Await(store->GetPinStateAsync(kid.Id))->FailedAttempts, PinRules::LockoutThreshold);
    EXPECT_EQ(Await(service.VerifyPinAsync(anna.Id, "4711")), (PinCheckResult{PinCheckResult::Locked, 30s}));
}

TEST(LockDelaySetting, LockOnReturn) {
    struct Case {
        std::chrono::milliseconds background;
        std::int32_t minutes;
        bool hasPin;
        bool locks;
    };
    // The delay is inclusive: five minutes away locks at a setting of 5, and 299s, one second
    // less, does not. Settings of 0 and -1 do not lock even after ten hours, and without a PIN
    // there is nothing to lock with.
    const Case cases[] = {
        {10min, 5, true, true},  {5min, 5, true, true},     {299s, 5, true, false}, {10h, 0, true, false},
        {10h, -1, true, false},  {10min, 5, false, false},  {1min, 1, true, true},  {59min, 60, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LockDelaySetting::ShouldLock(c.background, LockDelaySetting::ToDelay(c.minutes), c.hasPin), c.locks)
            << c.background.count() << " ms, " << c.minutes << " min, pin " << c.hasPin;
    }
    // Zero becomes an empty delay, meaning no locking, rather than a delay of zero, which would
    // lock on every return.
    EXPECT_EQ(LockDelaySetting::ToDelay(0), std::nullopt);
    EXPECT_EQ(LockDelaySetting::ToDelay(15), std::chrono::milliseconds(15min));
}

}  // namespace
}  // namespace Tavro::Core
