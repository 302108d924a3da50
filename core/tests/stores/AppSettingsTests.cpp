/*
 * Checks how settings are stored for each profile or for the whole device, how store failures are
 * reported, and whether the table of keys agrees with the code that uses them. AppSettings sits
 * between the setting objects and a plain text store: for a per-profile key it asks a callback for
 * the current profile and puts that id into the stored key, other keys pass through unchanged. The
 * callback can itself depend on the profile store, which keeps its data in the same settings, so
 * the container test covers both orders of creation. The last part runs a list of settings users
 * through a recorder and compares the keys and defaults they use with the table.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Errors.h"
#include "core/async/ManualSynchronizationContext.h"
#include "core/di/ServiceCollection.h"
#include "core/library/StorageError.h"
#include "core/profiles/PreferenceDefaults.h"
#include "core/profiles/ProfileOptions.h"
#include "core/profiles/ProfileStore.h"
#include "core/settingobjects/AccountReminder.h"
#include "core/settingobjects/BrowseContentSetting.h"
#include "core/settingobjects/BrowseRowsSetting.h"
#include "core/settingobjects/CatalogueOptionSetting.h"
#include "core/settingobjects/DirectPlaySetting.h"
#include "core/settingobjects/DisplayModeSwitchSetting.h"
#include "core/settingobjects/FeedbackSetting.h"
#include "core/settingobjects/HomeScreenSetting.h"
#include "core/settingobjects/InfoActionSetting.h"
#include "core/settingobjects/JobListSetting.h"
#include "core/settingobjects/LockDelaySetting.h"
#include "core/settingobjects/NextItemSetting.h"
#include "core/settingobjects/PlaybackChoiceSetting.h"
#include "core/settingobjects/PlaybackEngineSettings.h"
#include "core/settingobjects/PlaybackExtrasSetting.h"
#include "core/settingobjects/PlayerStartSetting.h"
#include "core/settingobjects/PreferredLanguageSetting.h"
#include "core/settingobjects/RowOrderSetting.h"
#include "core/settingobjects/SearchKindSetting.h"
#include "core/settingobjects/SearchSuggestionsSetting.h"
#include "core/settingobjects/SearchSwitchSetting.h"
#include "core/settingobjects/StorageReserveSetting.h"
#include "core/settingobjects/TrackChoiceSetting.h"
#include "core/settingobjects/UiLanguageSetting.h"
#include "core/settingobjects/UpdateStateSetting.h"
#include "core/settingobjects/UpdateSwitchSetting.h"
#include "core/settings/AppSettings.h"
#include "core/settings/PreferenceKeys.h"
#include "core/testing/InMemorySettingsStore.h"
#include "core/testing/contract/AppSettingsContract.h"
#include "core/updatelogic/UpdateBookkeeping.h"

namespace Tavro::Core {
namespace {

using namespace std::chrono_literals;
using Contract::Await;

// AppSettings over an in-memory plain store, on the default profile.
struct AppSettingsFactory {
    // Each call makes a new store, so no value passes from one contract test to another or between
    // two objects created side by side.
    std::shared_ptr<IAppSettings> Create() {
        return std::make_shared<AppSettings>(std::make_shared<InMemorySettingsStore>(), [](CancellationToken) {
            return Task<>::FromResult(std::string(DefaultProfileId));
        });
    }
};

}  // namespace
}  // namespace Tavro::Core

namespace Tavro::Core::Contract {
// The macro refers to names that the registration of the suite placed in the suite's own
// namespace, so that namespace has to be reopened here.
INSTANTIATE_TYPED_TEST_SUITE_P(OverPlainStore, AppSettingsContract, ::testing::Types<AppSettingsFactory>);
}  // namespace Tavro::Core::Contract

namespace Tavro::Core {
namespace {

// The current profile as a test switches it, counting how often AppSettings asks for it.
class ProfileSwitch {
public:
    // The callback keeps a pointer to this object, so the object must outlive any settings built
    // with it. The count goes up at every call, which lets a test tell a fresh question from a
    // remembered answer.
    AppSettings::CurrentProfileCallback Callback() {
        return [this](CancellationToken) {
            ++Asked;
            std::lock_guard lock(m_mutex);
            return Task<>::FromResult(m_current);
        };
    }
    // Takes effect at the next access, since the callback reads the current id each time it runs.
    // The lock covers a callback that runs on another thread.
    void Set(std::string profileId) {
        std::lock_guard lock(m_mutex);
        m_current = std::move(profileId);
    }
    // Atomic, so tests can read it without taking the lock that guards the id.
    std::atomic<int> Asked{0};

private:
    std::mutex m_mutex;
    std::string m_current{DefaultProfileId};
};

class AppSettingsTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemorySettingsStore> store = std::make_shared<InMemorySettingsStore>();
    // Declared before the settings, so it is built first and destroyed last. The settings hold a
    // callback that points into it.
    ProfileSwitch profile;
    std::shared_ptr<AppSettings> settings = std::make_shared<AppSettings>(store, profile.Callback());
};

TEST_F(AppSettingsTest, PerProfileKeysAreKeptForEachProfile) {
    const std::string key(PreferenceKeys::DirectPlayKey);
    // The rest of the test means nothing unless the table marks this key as per-profile, so it
    // stops here if that changes.
    ASSERT_TRUE(PreferenceKeys().IsPerProfile(key));
    profile.Set("anna0000anna0000");
    Await(settings->SetAsync(key, std::string("true")));
    profile.Set("kid00000kid00000");
    EXPECT_EQ(Await(settings->GetAsync(key)), std::nullopt) << "another profile has its own value";
    Await(settings->SetAsync(key, std::string("false")));
    profile.Set("anna0000anna0000");
    EXPECT_EQ(Await(settings->GetAsync(key)), "true");

    // Through a setting object too: two profiles, one key.
    EXPECT_TRUE(DirectPlaySetting(settings).GetAsync().Result());
    profile.Set("kid00000kid00000");
    EXPECT_FALSE(DirectPlaySetting(settings).GetAsync().Result());

    // The whole map is compared, not just two entries: each value lies under "profile/", the id
    // and the key, and nothing is left under the bare key, where both profiles would share it.
    EXPECT_EQ(store->Snapshot(), (std::map<std::string, std::string>{
                                     {"profile/anna0000anna0000/play.direct", "true"},
                                     {"profile/kid00000kid00000/play.direct", "false"},
                                 }));
    // The second profile is still current, so only its entry goes. Setting none deletes the stored
    // entry instead of writing an empty text, so the setting object falls back to its default.
    Await(settings->SetAsync(key, std::nullopt));
    EXPECT_EQ(store->Snapshot().count("profile/kid00000kid00000/play.direct"), 0u) << "none removes the value";
    EXPECT_EQ(store->Snapshot().count("profile/anna0000anna0000/play.direct"), 1u);
}

TEST_F(AppSettingsTest, DeviceWideKeysNeverAskForTheProfile) {
    const std::string keys[] = {std::string(PreferenceKeys::ProfilesListKey),
                                std::string(PreferenceKeys::CurrentProfileKey),
                                std::string(PreferenceKeys::UpdateLastCheckKey),
                                std::string(PreferenceKeys::UpdateDeclinedVersionKey),
                                std::string(PreferenceKeys::UiLanguageKey),
                                std::string(PreferenceKeys::StreamSourceSwitchOverrideKey),
                                "a key of a caller not in the table"};
    // Each key is written under one profile and read under another, so a key wrongly kept per
    // profile would read as none. A key the table doesn't know counts as device-wide.
    for (const auto& key : keys) {
        profile.Set("anna0000anna0000");
        Await(settings->SetAsync(key, "value of " + key));
        profile.Set("kid00000kid00000");
        EXPECT_EQ(Await(settings->GetAsync(key)), "value of " + key) << key;
        EXPECT_EQ(store->Snapshot().at(key), "value of " + key) << "stored under its own text: " << key;
    }
    // This is more than a saving: the profile list and the current id are among these keys, and
    // asking for the profile in order to read them would go round in a circle.
    EXPECT_EQ(profile.Asked.load(), 0);
    Await(settings->GetAsync(std::string(PreferenceKeys::RowOrderKey)));
    EXPECT_EQ(profile.Asked.load(), 1) << "a per-profile key asks at each access";
    // The second read asks again. If the id were remembered, a switch of profile would go on
    // reading and writing the values of the earlier one.
    Await(settings->GetAsync(std::string(PreferenceKeys::RowOrderKey)));
    EXPECT_EQ(profile.Asked.load(), 2);
}

TEST_F(AppSettingsTest, AnEmptyProfileIdCountsAsTheDefaultProfile) {
    // An empty id must not become part of the key, as the value would then lie under a profile
    // that nobody can select. It is written where the default profile reads it.
    profile.Set("");
    Await(settings->SetAsync(std::string(PreferenceKeys::SearchKindKey), std::string("2")));
    EXPECT_EQ(store->Snapshot().at(AppSettings::ProfileStoreKey(DefaultProfileId, PreferenceKeys::SearchKindKey)), "2");
}

// A plain store whose every call fails with the given failure.
class FailingStore : public ISettingsStore {
public:
    // The function given here throws whatever a test wants to see, including things that aren't
    // exceptions. Should it return, the store behaves as an empty one that accepts everything.
    explicit FailingStore(std::function<void()> fail) : m_fail(std::move(fail)) {}
    Task<std::optional<std::string>> GetValueAsync(std::string, CancellationToken) override {
        m_fail();
        // The co_return makes this a coroutine, so the failure leaves through the returned task,
        // as it would from a store that fails later, and not from the call itself.
        co_return std::nullopt;
    }
    Task<> SetValueAsync(std::string, std::string, CancellationToken) override {
        m_fail();
        co_return;
    }
    Task<> RemoveValueAsync(std::string, CancellationToken) override {
        m_fail();
        co_return;
    }

private:
    std::function<void()> m_fail;
};

TEST(AppSettingsFailures, StoreFailuresRaiseStorageErrorWithTheCause) {
    // Two of the application's own exceptions, a standard one and a bare number. The number shows
    // that the translation can't rest on catching std::exception alone.
    const std::function<void()> failures[] = {
        [] { throw IOException("disk full"); },
        [] { throw InvalidOperationException("no editor for the preference file"); },
        [] { throw std::runtime_error("disk full"); },
        [] { throw 42; },
    };
    for (const auto& fail : failures) {
        auto settings = std::make_shared<AppSettings>(std::make_shared<FailingStore>(fail), [](CancellationToken) {
            return Task<>::FromResult(std::string(DefaultProfileId));
        });
        // The per-profile key goes through the profile callback before it reaches the store, so
        // the translation has to hold on that longer way too.
        for (const std::string& key : {std::string("ui.language"), std::string(PreferenceKeys::RowOrderKey)}) {
            // Reading, writing and writing none reach three different store methods. With four
            // failures and two keys this gives 24 calls, and each must end in StorageError.
            const std::function<void()> calls[] = {
                [&] { Await(settings->GetAsync(key)); },
                [&] { Await(settings->SetAsync(key, std::string("v"))); },
                [&] { Await(settings->SetAsync(key, std::nullopt)); },
            };
            for (const auto& call : calls) {
                try {
                    call();
                    ADD_FAILURE() << "no failure for " << key;
                } catch (const StorageError& error) {
                    // The cause stays reachable for the log and the crash report.
                    bool nested = false;
                    // rethrow_if_nested throws the cause if there is one and otherwise just
                    // returns, which leaves the flag false. The handler takes anything because in
                    // one case the cause is an int.
                    try {
                        std::rethrow_if_nested(error);
                    } catch (...) {
                        nested = true;
                    }
                    EXPECT_TRUE(nested) << error.what();
                } catch (...) {
                    ADD_FAILURE() << "a failure that is not StorageError for " << key;
                }
            }
        }
    }
}

// These three kinds already say what a caller needs to know. Wrapping a cancellation, for example,
// would make an abandoned read look like a broken disk.
TEST(AppSettingsFailures, StorageErrorsArgumentErrorsAndCancellationStayAsTheyAre) {
    const auto over = [](std::function<void()> fail) {
        return std::make_shared<AppSettings>(std::make_shared<FailingStore>(std::move(fail)), [](CancellationToken) {
            return Task<>::FromResult(std::string(DefaultProfileId));
        });
    };
    EXPECT_THROW(Await(over([] { throw StorageError("gone"); })->GetAsync("k")), StorageError);
    EXPECT_THROW(Await(over([] { throw ArgumentException("bad key", "key"); })->GetAsync("k")), ArgumentException);
    EXPECT_THROW(Await(over([] { throw OperationCanceledException(); })->GetAsync("k")), OperationCanceledException);
}

// The same exception type coming from the store would be turned into StorageError. From the
// callback it passes unchanged, because the profile couldn't be found out and the store was not
// the cause.
TEST(AppSettingsFailures, CallbackFailuresPropagateAndTouchNoStoredValue) {
    auto store = std::make_shared<InMemorySettingsStore>();
    auto settings = std::make_shared<AppSettings>(store, [](CancellationToken) -> Task<std::string> {
        return Task<>::FromException<std::string>(std::make_exception_ptr(InvalidOperationException("no context")));
    });
    const std::string key(PreferenceKeys::BrowseRowsKey);
    EXPECT_THROW(Await(settings->SetAsync(key, std::string("[]"))), InvalidOperationException);
    EXPECT_THROW(Await(settings->GetAsync(key)), InvalidOperationException);
    // The profile must be known before anything is written. Falling back to a default would put
    // one profile's value into another's settings.
    EXPECT_TRUE(store->Snapshot().empty());
    Await(settings->SetAsync(std::string(PreferenceKeys::UiLanguageKey), std::string("cs")));
    EXPECT_EQ(store->Snapshot().size(), 1u) << "device-wide keys do not need the callback";
}

TEST(AppSettingsFailures, MissingArgumentsAreArgumentErrors) {
    const auto current = [](CancellationToken) { return Task<>::FromResult(std::string(DefaultProfileId)); };
    // Both are refused in the constructor, under the parameter's name, and not at the first
    // access, where the origin of the null would be harder to find.
    Contract::ExpectArgumentError([&] { AppSettings(nullptr, current); }, "store");
    Contract::ExpectArgumentError([&] { AppSettings(std::make_shared<InMemorySettingsStore>(), nullptr); },
                                  "currentProfile");
}

TEST(AppSettingsThreads, APerProfileReadBlockedOnByTheMainThreadNeverNeedsIt) {
    auto store = std::make_shared<InMemorySettingsStore>();
    // The callback completes later, on a pool thread.
    auto settings = std::make_shared<AppSettings>(store, [](CancellationToken) {
        return Task<>::Run([] {
            // The delay makes it likely that the read is still waiting for the profile when the
            // main thread blocks, so its remainder has to continue somewhere else.
            std::this_thread::sleep_for(5ms);
            return std::string("anna0000anna0000");
        });
    });
    // Written before the scope begins, so the context installed below can receive work only from
    // the read.
    Await(settings->SetAsync(std::string(PreferenceKeys::TrackChoiceKey), std::string("cs")));
    auto mainThread = std::make_shared<ManualSynchronizationContext>();
    SynchronizationContextScope scope(mainThread);
    // The read starts with the context current, which is where a continuation that captured it
    // would be posted. Nobody pumps that context while this thread waits, so such a read could not
    // finish.
    auto read = TrackChoiceSetting(settings).GetAsync();
    // The limit turns a deadlock into a failed test, and the assertion keeps the unlimited Result
    // below from being reached.
    ASSERT_TRUE(read.Wait(5s));
    EXPECT_EQ(read.Result(), "cs");
    // Finishing in time isn't the whole rule: nothing may have been posted to the main thread
    // either.
    EXPECT_EQ(mainThread->PendingCount(), 0u);
}

// ---- the container: the profile store and the settings it keeps its profiles in ----

TEST(AppSettingsContainer, ProfileStoreAndAppSettingsResolveTogetherWithoutRecursion) {
    // Whichever of the two is asked for first pulls in the other, so both ways round the circle
    // are tried, each with a new container and store.
    for (const bool settingsFirst : {true, false}) {
        SCOPED_TRACE(settingsFirst ? "settings first" : "profile context first");
        auto plain = std::make_shared<InMemorySettingsStore>();
        ServiceCollection services;
        services.AddSingleton<ProfileStore>();
        // Both interfaces lead to the one ProfileStore, so a profile created through the first can
        // be made current through the second.
        services.AddSingleton<IUserPreferences>(
            [](ServiceProvider& provider) { return provider.GetRequiredService<ProfileStore>(); });
        services.AddSingleton<IProfileContext>(
            [](ServiceProvider& provider) { return provider.GetRequiredService<ProfileStore>(); });
        services.AddSingleton<IAppSettings>([plain](ServiceProvider& provider) {
            // As the application registers it: the profile context is resolved when the callback
            // runs, not when the settings are created.
            ServiceProvider* services = &provider;
            // The profile store needs these settings to be built, so resolving the profile context
            // out here would lead back to this factory. The callback holds a plain pointer to the
            // provider, which therefore has to live as long as the settings are used.
            return std::make_shared<AppSettings>(plain, [services](CancellationToken cancellationToken) {
                return PreferenceDefaults::GetCurrentProfileIdAsync(services->GetRequiredService<IProfileContext>(),
                                                                    cancellationToken);
            });
        });
        auto provider = services.BuildServiceProvider();

        std::shared_ptr<IAppSettings> settings;
        std::shared_ptr<IProfileContext> context;
        if (settingsFirst) {
            settings = provider->GetRequiredService<IAppSettings>();
            ASSERT_TRUE(DirectPlaySetting(settings).SetAsync(true).Wait(5s));  // resolves the context inside
            context = provider->GetRequiredService<IProfileContext>();
        } else {
            context = provider->GetRequiredService<IProfileContext>();
            settings = provider->GetRequiredService<IAppSettings>();
        }
        auto profiles = provider->GetRequiredService<IUserPreferences>();
        // The waits are limited, so a circle that blocks shows up as a failure at its step and
        // doesn't hang the run.
        ASSERT_TRUE(profiles->LoadAsync().Wait(5s));
        const auto anna = profiles->CreateProfileAsync("Anna", std::string(PreferenceOptions[1]), std::nullopt).Result();
        ASSERT_TRUE(PreferenceDefaults::SetActiveProfileIdAsync(context, anna.Id).Wait(5s));

        // The settings object is older than the new profile, yet this write must land under that
        // profile's id, because the callback asks for it at the moment of the write.
        auto write = DirectPlaySetting(settings).SetAsync(false);
        ASSERT_TRUE(write.Wait(5s));
        EXPECT_EQ(plain->Snapshot().at(AppSettings::ProfileStoreKey(anna.Id, PreferenceKeys::DirectPlayKey)), "false");
        EXPECT_EQ(plain->Snapshot().count(std::string(PreferenceKeys::ProfilesListKey)), 1u)
            << "the profiles themselves are device-wide";
        EXPECT_EQ(plain->Snapshot().at(std::string(PreferenceKeys::CurrentProfileKey)), anna.Id);
    }
}

// ---- the key table ----

// Passes every call on and notes the keys asked for.
class RecordingSettings : public IAppSettings {
public:
    explicit RecordingSettings(std::shared_ptr<IAppSettings> inner) : m_inner(std::move(inner)) {}
    Task<std::optional<std::string>> GetAsync(std::string key, CancellationToken cancellationToken = {}) override {
        // Noted before the call is passed on, because the key is moved from in the next statement.
        // A key therefore counts as used even if the inner call fails.
        Note(key);
        return m_inner->GetAsync(std::move(key), cancellationToken);
    }
    Task<> SetAsync(std::string key, std::optional<std::string> value, CancellationToken cancellationToken = {}) override {
        Note(key);
        return m_inner->SetAsync(std::move(key), std::move(value), cancellationToken);
    }
    // Returns a copy made under the lock, so the caller can go through it while other calls are
    // still being noted.
    std::set<std::string> Keys() {
        std::lock_guard lock(m_mutex);
        return m_keys;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_keys.clear();
    }

private:
    void Note(const std::string& key) {
        std::lock_guard lock(m_mutex);
        m_keys.insert(key);
    }
    std::shared_ptr<IAppSettings> m_inner;
    std::mutex m_mutex;
    std::set<std::string> m_keys;
};

using Settings = std::shared_ptr<IAppSettings>;

// One user of the settings: every operation it offers, and (for setting objects) its value as text.
struct KeyUser {
    const char* Name;
    std::function<void(const Settings&)> Exercise;
    // Empty for a user that has no single value to show, so callers have to test it before the
    // call.
    std::function<std::string(const Settings&)> Read;
};

template <class S>
KeyUser BooleanUser(const char* name) {
    return KeyUser{name,
                   [](const Settings& s) {
                       // Writes the opposite of the current value, then toggles it back. From a
                       // default of true it stores false and then true, so both ways of writing
                       // run. A new object is made for each step, so each read has to come from
                       // the settings.
                       S(s).SetAsync(!S(s).GetAsync().Result()).Wait();
                       S(s).ToggleAsync().Wait();
                   },
                   [](const Settings& s) { return std::to_string(S(s).GetAsync().Result()); }};
}

std::string Joined(const std::set<std::string>& values) {
    std::string text;
    // The set is sorted, so equal sets give equal texts: a and b become "a,b,". An empty set gives
    // an empty text.
    for (const auto& value : values) text += value + ",";
    return text;
}

// The table tests see only what is listed here. A new setting object needs an entry whose
// operations touch each key it uses, otherwise a key absent from the table goes unnoticed.
std::vector<KeyUser> KeyUsers() {
    const auto now = std::chrono::sys_days{std::chrono::year{2025} / 6 / 1} + 8h;
    return {
        BooleanUser<NextItemSetting>("NextItemSetting"),
        BooleanUser<UpdateSwitchSetting>("UpdateSwitchSetting"),
        BooleanUser<DisplayModeSwitchSetting>("DisplayModeSwitchSetting"),
        BooleanUser<DirectPlaySetting>("DirectPlaySetting"),
        BooleanUser<SearchSwitchSetting>("SearchSwitchSetting"),
        BooleanUser<SearchSuggestionsSetting>("SearchSuggestionsSetting"),
        BooleanUser<PlayerStartSetting>("PlayerStartSetting"),
        BooleanUser<PlaybackExtrasSetting>("PlaybackExtrasSetting"),
        BooleanUser<CatalogueOptionSetting>("CatalogueOptionSetting"),
        {"UiLanguageSetting",
         [](const Settings& s) {
             UiLanguageSetting(s).SetAsync(std::string("cs")).Wait();
             MetadataLanguage::GetAsync(s).Wait();
         },
         [](const Settings& s) { return UiLanguageSetting(s).GetAsync().Result().value_or("(none)"); }},
        {"PlaybackChoiceSetting",
         [](const Settings& s) {
             PlaybackChoiceSetting(s).SetAsync({static_cast<PlaybackChoice>(1)}).Wait();
             PlaybackChoiceSetting(s).SetAudioModeAsync(static_cast<AudioPassthroughMode>(1)).Wait();
         },
         [](const Settings& s) {
             std::string text;
             for (const auto choice : PlaybackChoiceSetting(s).GetAsync().Result()) {
                 text += std::to_string(static_cast<int>(choice)) + ",";
             }
             // The slash separates the list from the audio mode, so an empty list still leaves a
             // readable text such as "/1", and a change in either part shows.
             return text + "/" + std::to_string(static_cast<int>(PlaybackChoiceSetting(s).GetAudioModeAsync().Result()));
         }},
        {"UpdateStateSetting",
         [](const Settings& s) {
             UpdateStateSetting(s).SetAsync(2).Wait();
             UpdateStateSetting(s).IsUpdateAvailableAsync().Wait();
         },
         [](const Settings& s) { return std::to_string(UpdateStateSetting(s).GetAsync().Result()); }},
        {"HomeScreenSetting",
         [](const Settings& s) {
             HomeScreenSetting(s).SetEnabledAsync("watch-next", false).Wait();
             HomeScreenSetting(s).IsEnabledAsync("watch-next").Wait();
             // The whole set is written after a single switch was changed, since the two
             // operations are separate ways to store the value.
             HomeScreenSetting(s).SetAsync({}).Wait();
         },
         [](const Settings& s) { return Joined(HomeScreenSetting(s).GetAsync().Result()); }},
        {"StorageReserveSetting",
         [](const Settings& s) { StorageReserveSetting(s).SetAsync(std::nullopt).Wait(); },
         [](const Settings& s) {
             const auto reserve = StorageReserveSetting(s).GetAsync().Result();
             // None has a text of its own, so that no reserve chosen can't be mistaken for a
             // reserve of 0.
             return reserve ? std::to_string(reserve->Value) : std::string("(none)");
         }},
        {"JobListSetting", [](const Settings& s) { JobListSetting(s).SetAsync(JobListSetting::Options().back()).Wait(); },
         [](const Settings& s) { return std::to_string(JobListSetting(s).GetAsync().Result()); }},
        {"PreferredLanguageSetting", [](const Settings& s) { PreferredLanguageSetting(s).SetAsync("cs").Wait(); },
         [](const Settings& s) { return PreferredLanguageSetting(s).GetAsync().Result(); }},
        {"BrowseContentSetting", [](const Settings& s) { BrowseContentSetting(s).SetAsync("CZ").Wait(); },
         [](const Settings& s) { return BrowseContentSetting(s).GetAsync().Result(); }},
        {"RowOrderSetting",
         [](const Settings& s) {
             RowOrderSetting(s).MoveAsync("jobs", 1).Wait();
             RowOrderSetting(s).SetAsync({"jobs"}).Wait();
         },
         [](const Settings& s) {
             std::string text;
             // Joined in the order returned and not through the sorted helper, because here the
             // order is the value.
             for (const auto& key : RowOrderSetting(s).GetAsync().Result()) text += key + ",";
             return text;
         }},
        {"BrowseRowsSetting",
         [](const Settings& s) {
             BrowseRowsSetting(s).SetVisibleAsync("jobs", false).Wait();
             BrowseRowsSetting(s).SetAsync({"related"}).Wait();
         },
         [](const Settings& s) { return Joined(BrowseRowsSetting(s).GetAsync().Result()); }},
        {"TrackChoiceSetting",
         [](const Settings& s) {
             TrackChoiceSetting(s).SetAsync("cs").Wait();
             TrackChoiceSetting(s).LoadDefaultChoiceAsync().Wait();
         },
         [](const Settings& s) { return TrackChoiceSetting(s).GetAsync().Result(); }},
        {"InfoActionSetting",
         [](const Settings& s) {
             InfoActionSetting(s).SetAsync(static_cast<NetworkBufferMode>(2)).Wait();
             InfoActionSetting(s).GetEngineSettingAsync().Wait();
         },
         [](const Settings& s) { return std::to_string(static_cast<int>(InfoActionSetting(s).GetAsync().Result())); }},
        {"SearchKindSetting", [](const Settings& s) { SearchKindSetting(s).SetAsync(2).Wait(); },
         [](const Settings& s) { return std::to_string(SearchKindSetting(s).GetAsync().Result()); }},
        {"FeedbackSetting", [](const Settings& s) { FeedbackSetting(s).SetAsync(std::string("me@example.org")).Wait(); },
         [](const Settings& s) { return FeedbackSetting(s).GetAsync().Result().value_or("(none)"); }},
        {"PlaybackEngineSettings",
         [](const Settings& s) {
             PlaybackEngineSettings(s).SetAsync(SubtitleStyle::FromPreset(SubtitleStylePreset::Yellow)).Wait();
             // Reset runs after a style was stored, so it has something to undo. The keys of both
             // steps end up in the recording.
             PlaybackEngineSettings(s).ResetAsync().Wait();
         },
         [](const Settings& s) {
             // Reduced to two words, which is enough to see whether the stored default text and an
             // absent value give the same style.
             return std::string(PlaybackEngineSettings(s).GetAsync().Result() == SubtitleStyle::Default() ? "default"
                                                                                                         : "other");
         }},
        {"LockDelaySetting", [](const Settings& s) { LockDelaySetting(s).SetAsync(5).Wait(); },
         [](const Settings& s) { return std::to_string(LockDelaySetting(s).GetAsync().Result()); }},
        {"AccountReminder",
         [now](const Settings& s) {
             const AccountReminder reminder(s);
             // The question comes before the two markers are written. Once the reminder was
             // suppressed, it could be answered without looking at everything it depends on.
             reminder.ShouldShowAsync(AccountReminder::NotActive, std::nullopt, now).Wait();
             reminder.MarkShownAsync(AccountReminder::NotActive, std::nullopt, now).Wait();
             reminder.SuppressAsync().Wait();
             reminder.RunPostSignInAsync().Wait();
         },
         [now](const Settings& s) {
             return std::to_string(
                 AccountReminder(s).ShouldShowAsync(AccountReminder::ExpiresWithinDay, now + 1h, now).Result());
         }},
        {"UpdateBookkeeping",
         [now](const Settings& s) {
             UpdateBookkeeping::RecordCheckAsync(s, now).Wait();
             UpdateBookkeeping::GetLastCheckAsync(s).Wait();
             UpdateBookkeeping::GetDeclinedVersionAsync(s).Wait();
         },
         nullptr},
        {"ProfileStore",
         [](const Settings& s) {
             auto store = std::make_shared<ProfileStore>(s);
             store->LoadAsync().Wait();
             const auto anna = store->CreateProfileAsync("Anna", std::string(PreferenceOptions[1]), std::nullopt).Result();
             store->SetCurrentProfileIdAsync(anna.Id).Wait();
             store->GetCurrentProfileIdAsync().Wait();
             // A damaged document is kept aside under a key of its own.
             s->SetAsync(std::string(ProfileStore::ProfilesKey), std::string("{damaged")).Wait();
             // The damaged text was written past the profile store, straight into the settings.
             // This read is what meets it and brings the key for the set-aside document into the
             // recording.
             store->GetProfilesAsync().Wait();
         },
         nullptr},
    };
}

TEST(PreferenceKeysTest, EveryKeyACoreUserTouchesIsInTheTable) {
    const PreferenceKeys keys;
    ProfileSwitch profile;
    profile.Set("anna0000anna0000");
    // The recorder sits outside AppSettings and so sees the bare keys, before a profile id is put
    // in front. Placed underneath, it would note stored keys that the table doesn't list.
    auto recording = std::make_shared<RecordingSettings>(
        std::make_shared<AppSettings>(std::make_shared<InMemorySettingsStore>(), profile.Callback()));
    for (const auto& user : KeyUsers()) {
        SCOPED_TRACE(user.Name);
        // Cleared for each user, so a key absent from the table is reported under the name of the
        // one that asked for it.
        recording->Clear();
        user.Exercise(recording);
        if (user.Read) user.Read(recording);
        const auto used = recording->Keys();
        // Without this check, a user that touched nothing would pass the loop below unnoticed.
        EXPECT_FALSE(used.empty());
        for (const auto& key : used) EXPECT_NE(keys.Find(key), nullptr) << "not in the table: " << key;
    }
}

TEST(PreferenceKeysTest, TheDefaultTextsReadAsTheSettingObjectsDefaults) {
    const PreferenceKeys keys;
    // Two separate stores: one stays empty, the other gets the default text of each table entry
    // that has one. Each setting object must read the same from both, so the table can't state a
    // default that differs from what an absent value means.
    auto empty = AppSettingsFactory().Create();
    auto defaults = AppSettingsFactory().Create();
    for (const auto& entry : keys.Entries()) {
        if (entry.Default) Await(defaults->SetAsync(std::string(entry.Key), std::string(*entry.Default)));
    }
    for (const auto& user : KeyUsers()) {
        // Only the reading half is used. Running the exercises would write values and hide the
        // defaults that are being compared.
        if (!user.Read) continue;
        EXPECT_EQ(user.Read(defaults), user.Read(empty)) << user.Name;
    }
}

TEST(PreferenceKeysTest, ProfileBookkeepingAndMarkerKeysAreDeviceWideAndNeverPairingWritable) {
    const PreferenceKeys keys;
    const std::string_view local[] = {
        PreferenceKeys::ProfilesListKey,         PreferenceKeys::CurrentProfileKey,
        PreferenceKeys::ProfilesListAsideKey,    PreferenceKeys::UpdateLastCheckKey,
        PreferenceKeys::UpdateDeclinedVersionKey, PreferenceKeys::UpdateStateKey,
        PreferenceKeys::AccountReminderShownKey, PreferenceKeys::AccountReminderSuppressedKey,
        PreferenceKeys::MetadataSetupDoneKey,    PreferenceKeys::UpdateCheckDoneKey,
        PreferenceKeys::StreamSourceSwitchOverrideKey, PreferenceKeys::MetadataSwitchOverrideKey,
        PreferenceKeys::LockDelayKey,
    };
    for (const auto key : local) {
        // An unknown key answers false to both questions below, so without this assertion a key
        // dropped from the table would still pass.
        ASSERT_NE(keys.Find(key), nullptr) << key;
        EXPECT_FALSE(keys.IsPairingWritable(key)) << key;
        EXPECT_FALSE(keys.IsPerProfile(key)) << key;
    }
    EXPECT_FALSE(keys.IsPairingWritable("a key of a caller not in the table"));
    // One device-wide and one per-profile key are writable, so whether pairing may write a key is
    // a question of its own and doesn't follow from where the value is kept.
    EXPECT_TRUE(keys.IsPairingWritable(PreferenceKeys::UiLanguageKey));
    EXPECT_TRUE(keys.IsPairingWritable(PreferenceKeys::RowOrderKey));
}

TEST(PreferenceKeysTest, LookupsAreExact) {
    const PreferenceKeys keys;
    EXPECT_NE(keys.Find("ui.language"), nullptr);
    // Neither case nor a trailing space is forgiven. A looser lookup would match keys that the
    // store treats as different.
    EXPECT_EQ(keys.Find("UI.language"), nullptr);
    EXPECT_EQ(keys.Find("ui.language "), nullptr);
    EXPECT_EQ(keys.Find(""), nullptr);
    EXPECT_FALSE(keys.IsPerProfile("unknown"));
    // An unknown key has no default and isn't per-profile. Neither lookup throws, so callers can
    // ask about a key they haven't checked.
    EXPECT_EQ(keys.DefaultFor("unknown"), std::nullopt);
    EXPECT_EQ(keys.DefaultFor(PreferenceKeys::NextItemKey), "true");
    std::set<std::string_view> seen;
    // insert reports false for a key already seen, so a second entry with the same key fails here
    // by name. With duplicates, a lookup could return either entry and its rules.
    for (const auto& entry : keys.Entries()) EXPECT_TRUE(seen.insert(entry.Key).second) << entry.Key;
}

}  // namespace
}  // namespace Tavro::Core
