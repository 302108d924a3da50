/*
 * Exercises the setting objects of the core library against an in-memory settings store, covering
 * defaults, parsing of stored text, refused writes, key sets, row order, subtitle style and
 * account reminders. The usual path is to write through a setting object or put raw text under its
 * key, then read through a newly built object, which shows that state lives in the store and not
 * in the object. Two parameterised tables run the same steps over the boolean settings and over
 * many stored texts. A slower store that finishes on pool threads, and can fail, then checks
 * blocking waits and error propagation. Tests build their own stores, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/async/ManualSynchronizationContext.h"
#include "core/library/StorageError.h"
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
#include "core/settingobjects/MainRowKeys.h"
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
#include "core/settingobjects/UiLanguageSetting.h"
#include "core/settingobjects/UpdateStateSetting.h"
#include "core/settingobjects/UpdateSwitchSetting.h"
#include "core/testing/InMemoryAppSettings.h"

namespace Tavro::Core {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<InMemoryAppSettings> NewSettings() { return std::make_shared<InMemoryAppSettings>(); }

// Puts raw text under a key without passing through a setting class, so a test can plant text that
// the class itself would refuse to write. The wait makes the text visible to the next read.
void Store(const std::shared_ptr<IAppSettings>& settings, std::string_view key, std::optional<std::string> text) {
    settings->SetAsync(std::string(key), std::move(text)).Wait();
}

// Looks at the store's snapshot rather than asking a setting object, because a setting turns
// missing text into its default and would hide the difference between "absent" and "default
// written".
std::optional<std::string> Stored(const std::shared_ptr<InMemoryAppSettings>& settings, std::string_view key) {
    const auto all = settings->Snapshot();
    const auto found = all.find(std::string(key));
    if (found == all.end()) return std::nullopt;
    return found->second;
}

// ---- boolean settings ----

struct BooleanCase {
    const char* Name;
    std::string_view Key;
    bool Default;
    // The callbacks take the store and not a setting object, so each call builds a new object and
    // nothing cached in an earlier one can satisfy a check.
    std::function<Task<bool>(std::shared_ptr<IAppSettings>)> Get;
    std::function<Task<>(std::shared_ptr<IAppSettings>, bool)> Set;
    std::function<Task<bool>(std::shared_ptr<IAppSettings>)> Toggle;
};

// Erases the concrete setting type so that different classes fit in one value table. S must offer
// Key, Default, GetAsync, SetAsync and ToggleAsync. The S built in each lambda is a temporary that
// is gone once the lambda returns, so the returned task must not depend on it.
template <class S>
BooleanCase Boolean(const char* name) {
    return BooleanCase{name,
                       S::Key,
                       S::Default,
                       [](auto s) { return S(s).GetAsync(); },
                       [](auto s, bool v) { return S(s).SetAsync(v); },
                       [](auto s) { return S(s).ToggleAsync(); }};
}

class BooleanSettings : public ::testing::TestWithParam<BooleanCase> {};

// The steps build on one store: unset, default written, opposite written, two toggles, then raw
// texts. Reordering them changes what the toggles start from.
TEST_P(BooleanSettings, DefaultWriteToggleAndMalformedText) {
    const auto& c = GetParam();
    auto settings = NewSettings();
    EXPECT_EQ(c.Get(settings).Result(), c.Default) << "never written";

    // Writing the default must still leave explicit text in the store. A setting that skipped the
    // write would pass the read check and fail the one on the stored text.
    c.Set(settings, c.Default).Wait();
    EXPECT_EQ(c.Get(settings).Result(), c.Default) << "default written";
    EXPECT_EQ(Stored(settings, c.Key), c.Default ? "true" : "false");

    c.Set(settings, !c.Default).Wait();
    EXPECT_EQ(c.Get(settings).Result(), !c.Default) << "another object sees the write";

    // Toggle returns the new value, not the old one. The store holds !Default here, so the first
    // toggle yields Default and the second !Default.
    EXPECT_EQ(c.Toggle(settings).Result(), c.Default);
    EXPECT_EQ(c.Toggle(settings).Result(), !c.Default);
    EXPECT_EQ(c.Get(settings).Result(), !c.Default) << "toggling twice restores";

    // Text that is not a boolean reads as the default, not as false. For a setting whose default
    // is true, "" and "2" therefore read as true.
    for (const char* malformed : {"", "yes", "2", "tru", "{}"}) {
        Store(settings, c.Key, malformed);
        EXPECT_EQ(c.Get(settings).Result(), c.Default) << "stored '" << malformed << "'";
    }
    // Parsing ignores case and surrounding spaces and accepts digits. The expected value is found
    // by looking for T, t or 1: "TRUE" and "1" contain one and give true, while " false " and "0"
    // contain none and give false. A new entry here has to fit that shortcut.
    for (const char* accepted : {"TRUE", " false ", "1", "0"}) {
        Store(settings, c.Key, accepted);
        const bool expected = std::string(accepted).find_first_of("Tt1") != std::string::npos;
        EXPECT_EQ(c.Get(settings).Result(), expected) << accepted;
    }
}

// The last argument names each case after its setting. GoogleTest requires these names to be
// unique and made of letters, digits or underscores, so a new entry needs a name without spaces.
INSTANTIATE_TEST_SUITE_P(
    All, BooleanSettings,
    ::testing::Values(Boolean<NextItemSetting>("NextItem"), Boolean<UpdateSwitchSetting>("UpdateSwitch"),
                      Boolean<DisplayModeSwitchSetting>("DisplayModeSwitch"), Boolean<DirectPlaySetting>("DirectPlay"),
                      Boolean<SearchSwitchSetting>("SearchSwitch"), Boolean<SearchSuggestionsSetting>("Suggestions"),
                      Boolean<PlayerStartSetting>("PlayerStart"), Boolean<PlaybackExtrasSetting>("Extras"),
                      Boolean<CatalogueOptionSetting>("CatalogueOption")),
    [](const auto& info) { return std::string(info.param.Name); });

// Pins the actual value. The table above compares with the class's own Default constant, so it
// would keep passing if that constant were flipped.
TEST(SettingObjectsTest, CatalogueOptionDefaultsToShowingWatchedEpisodes) {
    EXPECT_FALSE(CatalogueOptionSetting(NewSettings()).GetAsync().Result());
}

TEST(SettingObjectsTest, MissingSettingsServiceIsAnArgumentError) {
    // A try block is used because the parameter name on the exception is checked too, which
    // EXPECT_THROW cannot do. FAIL ends the test if the constructor accepts null.
    try {
        NextItemSetting setting(nullptr);
        FAIL();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "settings");
    }
    EXPECT_THROW(UiLanguageSetting(nullptr), ArgumentNullException);
    // No result is awaited here, so the exception has to come from the call itself and not from
    // the task it returns.
    EXPECT_THROW(MetadataLanguage::GetAsync(nullptr), ArgumentNullException);
    EXPECT_THROW(AccountReminder(nullptr), ArgumentNullException);
}

// ---- stored texts of the other settings ----

// One stored text and what the setting reads from it (as text, for one table).
struct ReadCase {
    const char* Label;
    std::string_view Key;
    // An empty optional means the key is left unwritten, which is a different case from writing an
    // empty string.
    std::optional<std::string> Stored;
    std::string Expected;
    std::function<std::string(std::shared_ptr<IAppSettings>)> Read;
};

// The brackets keep an empty string apart from no value: the first becomes "[]" and the second
// "none".
std::string Text(const std::optional<std::string>& value) { return value ? "[" + *value + "]" : "none"; }

// A std::set iterates in sorted order, so the joined text does not depend on the order in the
// stored JSON: ["watch-next","channel"] gives "channel;watch-next;".
std::string Join(const std::set<std::string>& values) {
    std::string out;
    for (const auto& v : values) out += v + ";";
    return out;
}

const auto ReadUi = [](std::shared_ptr<IAppSettings> s) { return Text(UiLanguageSetting(s).GetAsync().Result()); };
const auto ReadMetadata = [](std::shared_ptr<IAppSettings> s) { return Text(MetadataLanguage::GetAsync(s).Result()); };
const auto ReadPreferred = [](std::shared_ptr<IAppSettings> s) {
    return PreferredLanguageSetting(s).GetAsync().Result();
};
const auto ReadContent = [](std::shared_ptr<IAppSettings> s) { return BrowseContentSetting(s).GetAsync().Result(); };
const auto ReadFeedback = [](std::shared_ptr<IAppSettings> s) { return Text(FeedbackSetting(s).GetAsync().Result()); };
const auto ReadKind = [](std::shared_ptr<IAppSettings> s) {
    return std::to_string(SearchKindSetting(s).GetAsync().Result());
};
const auto ReadJobs = [](std::shared_ptr<IAppSettings> s) {
    return std::to_string(JobListSetting(s).GetAsync().Result());
};
const auto ReadUpdate = [](std::shared_ptr<IAppSettings> s) {
    return std::to_string(UpdateStateSetting(s).GetAsync().Result());
};
const auto ReadLock = [](std::shared_ptr<IAppSettings> s) {
    return std::to_string(LockDelaySetting(s).GetAsync().Result());
};
// "none" stands for a deliberate choice of no limit, which is distinct from an unset key: the
// table expects stored "0" to give "none" and an unset key to give "1".
const auto ReadReserve = [](std::shared_ptr<IAppSettings> s) {
    const auto limit = StorageReserveSetting(s).GetAsync().Result();
    return limit ? std::to_string(limit->Value) : std::string("none");
};
const auto ReadHome = [](std::shared_ptr<IAppSettings> s) { return Join(HomeScreenSetting(s).GetAsync().Result()); };
const auto ReadHidden = [](std::shared_ptr<IAppSettings> s) { return Join(BrowseRowsSetting(s).GetAsync().Result()); };
// Prints the numeric enum values in ascending order, as the set is sorted. Stored "[4,0,9,-1,2]"
// becomes "0;2;4;" once the two numbers outside the enum are dropped.
const auto ReadChoices = [](std::shared_ptr<IAppSettings> s) {
    std::string out;
    for (const auto c : PlaybackChoiceSetting(s).GetAsync().Result()) out += std::to_string(static_cast<int>(c)) + ";";
    return out;
};
const auto ReadAudio = [](std::shared_ptr<IAppSettings> s) {
    return std::to_string(static_cast<int>(PlaybackChoiceSetting(s).GetAudioModeAsync().Result()));
};
const auto ReadBuffer = [](std::shared_ptr<IAppSettings> s) {
    return std::to_string(static_cast<int>(InfoActionSetting(s).GetAsync().Result()));
};
// Shows the first row and the row count, which is enough to tell that a partial stored order was
// filled up with the remaining rows.
const auto ReadOrderHead = [](std::shared_ptr<IAppSettings> s) {
    const auto order = RowOrderSetting(s).GetAsync().Result();
    return order.empty() ? std::string() : order.front() + "/" + std::to_string(order.size());
};

class StoredTexts : public ::testing::TestWithParam<ReadCase> {};

TEST_P(StoredTexts, ReadAsExpectedAndNeverThrow) {
    const auto& c = GetParam();
    auto settings = NewSettings();
    if (c.Stored) Store(settings, c.Key, c.Stored);
    std::string value;
    // If the read throws, value stays empty. For cases that expect an empty text the comparison
    // below would then still match, so this check is what catches the throw.
    EXPECT_NO_THROW(value = c.Read(settings)) << c.Label;
    EXPECT_EQ(value, c.Expected) << c.Label;
}

// Bad text falls back to the setting's default, which need not be zero: reserve "3" gives "1",
// while job count "4" gives "0". Lists treat two kinds of error differently. An out-of-range
// number is dropped by itself, but an element of the wrong type voids the whole list, so [1,"2"]
// reads as empty. The 17 in the row order cases is the number of known rows and has to change when
// rows are added or removed.
INSTANTIATE_TEST_SUITE_P(
    All, StoredTexts,
    ::testing::Values(
        ReadCase{"ui unset", UiLanguageSetting::Key, std::nullopt, "none", ReadUi},
        ReadCase{"ui culture", UiLanguageSetting::Key, "cs-CZ", "[cs-CZ]", ReadUi},
        ReadCase{"ui empty", UiLanguageSetting::Key, "", "none", ReadUi},
        ReadCase{"ui malformed", UiLanguageSetting::Key, "{not a culture}", "none", ReadUi},
        ReadCase{"metadata follows ui", UiLanguageSetting::Key, "en", "[en]", ReadMetadata},
        ReadCase{"metadata unset", UiLanguageSetting::Key, std::nullopt, "none", ReadMetadata},
        ReadCase{"preferred unset", PreferredLanguageSetting::Key, std::nullopt, "", ReadPreferred},
        ReadCase{"preferred code", PreferredLanguageSetting::Key, " cze ", "cze", ReadPreferred},
        ReadCase{"preferred malformed", PreferredLanguageSetting::Key, "c z!", "", ReadPreferred},
        ReadCase{"content code", BrowseContentSetting::Key, "CZ", "CZ", ReadContent},
        ReadCase{"content malformed", BrowseContentSetting::Key, "CZE", "", ReadContent},
        ReadCase{"feedback blank", FeedbackSetting::Key, "   ", "none", ReadFeedback},
        ReadCase{"feedback address", FeedbackSetting::Key, "me@example.org", "[me@example.org]", ReadFeedback},
        ReadCase{"kind unset", SearchKindSetting::Key, std::nullopt, "0", ReadKind},
        ReadCase{"kind stored", SearchKindSetting::Key, "2", "2", ReadKind},
        ReadCase{"kind out of range", SearchKindSetting::Key, "7", "0", ReadKind},
        ReadCase{"kind malformed", SearchKindSetting::Key, "two", "0", ReadKind},
        ReadCase{"jobs option", JobListSetting::Key, "5", "5", ReadJobs},
        ReadCase{"jobs not an option", JobListSetting::Key, "4", "0", ReadJobs},
        ReadCase{"jobs overflow", JobListSetting::Key, "99999999999", "0", ReadJobs},
        ReadCase{"update state", UpdateStateSetting::Key, "2", "2", ReadUpdate},
        ReadCase{"update state malformed", UpdateStateSetting::Key, "-1", "0", ReadUpdate},
        ReadCase{"lock unset", LockDelaySetting::Key, std::nullopt, "0", ReadLock},
        ReadCase{"lock stored", LockDelaySetting::Key, "15", "15", ReadLock},
        ReadCase{"lock malformed", LockDelaySetting::Key, "15 minutes", "0", ReadLock},
        ReadCase{"reserve unset", StorageReserveSetting::Key, std::nullopt, "1", ReadReserve},
        ReadCase{"reserve none chosen", StorageReserveSetting::Key, "0", "none", ReadReserve},
        ReadCase{"reserve option", StorageReserveSetting::Key, "10", "10", ReadReserve},
        ReadCase{"reserve not an option", StorageReserveSetting::Key, "3", "1", ReadReserve},
        ReadCase{"reserve malformed", StorageReserveSetting::Key, "x", "1", ReadReserve},
        ReadCase{"home unset", HomeScreenSetting::Key, std::nullopt, "", ReadHome},
        ReadCase{"home keys", HomeScreenSetting::Key, R"(["watch-next","channel"])", "channel;watch-next;", ReadHome},
        ReadCase{"home malformed", HomeScreenSetting::Key, R"(["a", 3])", "", ReadHome},
        ReadCase{"home not json", HomeScreenSetting::Key, "watch-next", "", ReadHome},
        ReadCase{"hidden keys", BrowseRowsSetting::Key, R"(["jobs","jobs",""])", "jobs;", ReadHidden},
        ReadCase{"choices", PlaybackChoiceSetting::Key, "[4,0,9,-1,2]", "0;2;4;", ReadChoices},
        ReadCase{"choices malformed", PlaybackChoiceSetting::Key, "[1,\"2\"]", "", ReadChoices},
        ReadCase{"audio mode", PlaybackChoiceSetting::AudioModeKey, "2", "2", ReadAudio},
        ReadCase{"audio mode out of range", PlaybackChoiceSetting::AudioModeKey, "3", "0", ReadAudio},
        ReadCase{"buffer unset", InfoActionSetting::Key, std::nullopt, "0", ReadBuffer},
        ReadCase{"buffer mode", InfoActionSetting::Key, "3", "3", ReadBuffer},
        ReadCase{"buffer out of range", InfoActionSetting::Key, "4", "0", ReadBuffer},
        ReadCase{"buffer malformed", InfoActionSetting::Key, "high", "0", ReadBuffer},
        ReadCase{"row order unset", RowOrderSetting::Key, std::nullopt, "saved-list/17", ReadOrderHead},
        ReadCase{"row order stored", RowOrderSetting::Key, R"(["jobs","history"])", "jobs/17", ReadOrderHead},
        ReadCase{"row order malformed", RowOrderSetting::Key, "[jobs]", "saved-list/17", ReadOrderHead}));

// ---- writes ----

TEST(SettingObjectsTest, TextSettingsStoreAndClear) {
    auto settings = NewSettings();
    UiLanguageSetting(settings).SetAsync(std::string("de-AT")).Wait();
    EXPECT_EQ(UiLanguageSetting(settings).GetAsync().Result(), "de-AT");
    // Setting an empty string clears the entry, so the store is checked for having no text under
    // the key, rather than an empty one.
    UiLanguageSetting(settings).SetAsync(std::string("")).Wait();
    EXPECT_EQ(Stored(settings, UiLanguageSetting::Key), std::nullopt);
    // The exception is expected from the call itself, before any task is waited on, so an invalid
    // culture is refused without touching the store.
    EXPECT_THROW(UiLanguageSetting(settings).SetAsync(std::string("not a culture")), ArgumentException);

    BrowseContentSetting(settings).SetAsync("us").Wait();
    // The country code comes back in the case it was written in; "us" is not changed to "US".
    EXPECT_EQ(BrowseContentSetting(settings).GetAsync().Result(), "us");
    EXPECT_THROW(BrowseContentSetting(settings).SetAsync("usa"), ArgumentException);

    // Surrounding spaces do not survive the round trip, and nullopt clears the address again.
    FeedbackSetting(settings).SetAsync(std::string("  me@example.org ")).Wait();
    EXPECT_EQ(FeedbackSetting(settings).GetAsync().Result(), "me@example.org");
    FeedbackSetting(settings).SetAsync(std::nullopt).Wait();
    EXPECT_EQ(FeedbackSetting(settings).GetAsync().Result(), std::nullopt);

    PreferredLanguageSetting(settings).SetAsync("sk").Wait();
    EXPECT_EQ(PreferredLanguageSetting(settings).GetAsync().Result(), "sk");
}

TEST(SettingObjectsTest, NumberSettingsRefuseValuesOutsideTheirOptions) {
    auto settings = NewSettings();
    SearchKindSetting(settings).SetAsync(3).Wait();
    EXPECT_EQ(SearchKindSetting(settings).GetAsync().Result(), 3);
    // Writes are stricter than reads. A stored number outside the range quietly reads as 0, but
    // passing one to SetAsync throws, so a caller's mistake does not become a silent default.
    EXPECT_THROW(SearchKindSetting(settings).SetAsync(4), ArgumentOutOfRangeException);
    EXPECT_THROW(JobListSetting(settings).SetAsync(2), ArgumentOutOfRangeException);
    EXPECT_THROW(LockDelaySetting(settings).SetAsync(7), ArgumentOutOfRangeException);
    EXPECT_THROW(UpdateStateSetting(settings).SetAsync(3), ArgumentOutOfRangeException);
    // Walks the published options so that a value offered to the user cannot be one that SetAsync
    // refuses. A new option is covered without editing the test.
    for (const auto value : JobListSetting::Options()) {
        JobListSetting(settings).SetAsync(value).Wait();
        EXPECT_EQ(JobListSetting(settings).GetAsync().Result(), value);
    }
    // State 2 is the one that counts as an available update; state 1 is a valid stored state that
    // does not.
    UpdateStateSetting(settings).SetAsync(2).Wait();
    EXPECT_TRUE(UpdateStateSetting(settings).IsUpdateAvailableAsync().Result());
    UpdateStateSetting(settings).SetAsync(1).Wait();
    EXPECT_FALSE(UpdateStateSetting(settings).IsUpdateAvailableAsync().Result());
}

TEST(SettingObjectsTest, StorageReserveOptionsAndBytes) {
    auto settings = NewSettings();
    const auto& options = StorageReserveSetting::Options();
    ASSERT_FALSE(options.empty());
    // No limit reserves zero bytes, and the first option is exactly 1 GiB. The 1024LL literal
    // makes the product 64-bit, which the larger options would need.
    EXPECT_EQ(StorageReserveSetting::ToBytes(std::nullopt), 0);
    EXPECT_EQ(StorageReserveSetting::ToBytes(options.front()), 1024LL * 1024 * 1024);
    // A negative amount is treated as zero and never yields a negative byte count.
    EXPECT_EQ(StorageReserveSetting::ToBytes(JobSpaceLimit{1, -5}), 0);
    StorageReserveSetting(settings).SetAsync(options.back()).Wait();
    EXPECT_EQ(StorageReserveSetting(settings).GetAsync().Result(), options.back());
    // Storing nullopt must read back as nullopt. If it merely removed the key, the read would
    // return the default limit instead, as the "reserve unset" case shows.
    StorageReserveSetting(settings).SetAsync(std::nullopt).Wait();
    EXPECT_EQ(StorageReserveSetting(settings).GetAsync().Result(), std::nullopt);
    EXPECT_THROW(StorageReserveSetting(settings).SetAsync(JobSpaceLimit{3, 3}), ArgumentOutOfRangeException);
}

TEST(SettingObjectsTest, LockDelayRules) {
    EXPECT_EQ(LockDelaySetting::AllowedValues(), (std::vector<std::int32_t>{0, 1, 5, 15, 30, 60}));
    // Zero and negative minutes both mean no delay at all, reported as nullopt and not as a zero
    // duration. A zero duration would satisfy the comparison in ShouldLock at once.
    EXPECT_EQ(LockDelaySetting::ToDelay(0), std::nullopt);
    EXPECT_EQ(LockDelaySetting::ToDelay(-3), std::nullopt);
    EXPECT_EQ(LockDelaySetting::ToDelay(5), std::chrono::milliseconds(5min));
    // The limit is inclusive: exactly five minutes locks, one millisecond less does not. With the
    // flag false, or with no delay, even an hour does not lock.
    EXPECT_TRUE(LockDelaySetting::ShouldLock(5min, 5min, true));
    EXPECT_FALSE(LockDelaySetting::ShouldLock(5min - 1ms, 5min, true));
    EXPECT_FALSE(LockDelaySetting::ShouldLock(1h, 5min, false));
    EXPECT_FALSE(LockDelaySetting::ShouldLock(1h, std::nullopt, true));
}

TEST(SettingObjectsTest, KeySetsSwitchOneKeyAtATime) {
    auto settings = NewSettings();
    HomeScreenSetting home(settings);
    // A key that was never stored counts as enabled, because the stored set holds the keys that
    // are switched off. That is why the set is empty again after the key is re-enabled.
    EXPECT_TRUE(home.IsEnabledAsync("watch-next").Result());
    home.SetEnabledAsync("watch-next", false).Wait();
    EXPECT_FALSE(HomeScreenSetting(settings).IsEnabledAsync("watch-next").Result());
    EXPECT_TRUE(home.IsEnabledAsync("channel").Result());
    home.SetEnabledAsync("watch-next", true).Wait();
    EXPECT_TRUE(home.GetAsync().Result().empty());
    EXPECT_THROW(home.SetEnabledAsync("", true), ArgumentNullException);
    EXPECT_THROW(home.IsEnabledAsync(""), ArgumentNullException);

    BrowseRowsSetting rows(settings);
    // Showing "jobs" again must remove that key alone and leave the hidden "history" in place.
    rows.SetVisibleAsync("jobs", false).Wait();
    rows.SetVisibleAsync("history", false).Wait();
    rows.SetVisibleAsync("jobs", true).Wait();
    EXPECT_EQ(rows.GetAsync().Result(), (std::set<std::string>{"history"}));
}

// Changing one key means reading the set, editing it and writing it back. Forty tasks do this
// through separate objects on one store, so the steps have to be serialised across objects.
// Without that, two tasks could read the same set and the later write would drop the other's row,
// leaving fewer than 40.
TEST(SettingObjectsTest, ConcurrentKeyChangesAreNotLost) {
    auto settings = NewSettings();
    std::vector<Task<>> changes;
    for (int i = 0; i < 40; ++i) {
        // The store pointer and index are captured by value, since the tasks run while the loop
        // goes on and i changes.
        changes.push_back(Task<>::Run(
            [settings, i] { return BrowseRowsSetting(settings).SetVisibleAsync("row" + std::to_string(i), false); }));
    }
    Task<>::WhenAll(std::move(changes)).Wait();
    EXPECT_EQ(BrowseRowsSetting(settings).GetAsync().Result().size(), 40u);
}

TEST(SettingObjectsTest, RowOrderAddsMissingRowsAndMovesWithClamping) {
    auto settings = NewSettings();
    RowOrderSetting order(settings);
    EXPECT_EQ(order.GetAsync().Result(), MainRowKeys::All());

    // The empty key and the second "jobs" are dropped, but "unknown" is kept although it is not a
    // known row. The known rows not mentioned follow in their default order, so "saved-list" comes
    // fourth and the total is one more than the known rows.
    order.SetAsync({"jobs", "history", "jobs", "", "unknown"}).Wait();
    auto keys = order.GetAsync().Result();
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(keys[0], "jobs");
    EXPECT_EQ(keys[1], "history");
    EXPECT_EQ(keys[2], "unknown");
    EXPECT_EQ(keys[3], "saved-list");
    EXPECT_EQ(keys.size(), MainRowKeys::All().size() + 1);

    // Moves are clamped to the list. "history" is at index 1, so -5 would give -4 and becomes 0,
    // pushing "jobs" to index 1; +100 puts it last.
    auto moved = order.MoveAsync("history", -5).Result();
    EXPECT_EQ(moved[0], "history");
    EXPECT_EQ(moved[1], "jobs");
    moved = order.MoveAsync("history", 100).Result();
    EXPECT_EQ(moved.back(), "history");
    // MoveAsync returns the same order that it stores, so a caller can show the result without
    // reading again.
    EXPECT_EQ(RowOrderSetting(settings).GetAsync().Result(), moved);
    // Moving a row that is not in the list is no error and leaves the order as it was, whereas an
    // empty key throws.
    EXPECT_EQ(order.MoveAsync("not-a-row", 1).Result(), moved);
    EXPECT_THROW(order.MoveAsync("", 1), ArgumentNullException);
}

TEST(SettingObjectsTest, PlaybackChoicesAndAudioMode) {
    auto settings = NewSettings();
    PlaybackChoiceSetting setting(settings);
    EXPECT_TRUE(setting.GetAsync().Result().empty());
    EXPECT_EQ(setting.GetAudioModeAsync().Result(), AudioPassthroughMode::Off);
    setting.SetAsync({PlaybackChoice::Choice1, PlaybackChoice::Choice4}).Wait();
    EXPECT_EQ(PlaybackChoiceSetting(settings).GetAsync().Result(),
              (std::set<PlaybackChoice>{PlaybackChoice::Choice1, PlaybackChoice::Choice4}));
    setting.SetAudioModeAsync(AudioPassthroughMode::Always).Wait();
    EXPECT_EQ(setting.GetAudioModeAsync().Result(), AudioPassthroughMode::Always);
    // The valid choices end at 4. Reading skips a stored number beyond that, but writing one
    // throws.
    EXPECT_THROW(setting.SetAsync({static_cast<PlaybackChoice>(5)}), ArgumentOutOfRangeException);
    EXPECT_THROW(setting.SetAudioModeAsync(static_cast<AudioPassthroughMode>(3)), ArgumentOutOfRangeException);
}

TEST(SettingObjectsTest, NetworkBufferModeAndEngineSetting) {
    auto settings = NewSettings();
    InfoActionSetting setting(settings);
    EXPECT_EQ(setting.GetAsync().Result(), NetworkBufferMode::Default);
    EXPECT_EQ(setting.GetEngineSettingAsync().Result(), 0) << "the default keeps the engine's own buffering";
    setting.SetAsync(NetworkBufferMode::High).Wait();
    EXPECT_EQ(InfoActionSetting(settings).GetAsync().Result(), NetworkBufferMode::High);
    EXPECT_EQ(setting.GetEngineSettingAsync().Result(), InfoActionSetting::ToEngineSetting(NetworkBufferMode::High));
    // The modes are compared by order, not by exact figures, so the engine values can be tuned as
    // long as a higher mode stays strictly larger.
    EXPECT_LT(InfoActionSetting::ToEngineSetting(NetworkBufferMode::Increased),
              InfoActionSetting::ToEngineSetting(NetworkBufferMode::High));
    EXPECT_LT(InfoActionSetting::ToEngineSetting(NetworkBufferMode::High),
              InfoActionSetting::ToEngineSetting(NetworkBufferMode::Maximum));
    // An unknown mode maps to 0, the same as the default, so the conversion does not throw even
    // though SetAsync refuses such a value.
    EXPECT_EQ(InfoActionSetting::ToEngineSetting(static_cast<NetworkBufferMode>(9)), 0);
    EXPECT_THROW(setting.SetAsync(static_cast<NetworkBufferMode>(4)), ArgumentOutOfRangeException);
}

TEST(SubtitleStyleTest, PresetsLevelsAndCopies) {
    const SubtitleStyle standard = SubtitleStyle::Default();
    EXPECT_EQ(standard, (SubtitleStyle{1, 0xFFFFFF, 2, 0, 0}));
    // Presets must survive the round trip from enum to style and back. This also requires the five
    // styles to differ, since two equal ones would match the same preset.
    for (int p = 0; p <= 4; ++p) {
        const auto preset = static_cast<SubtitleStylePreset>(p);
        EXPECT_EQ(SubtitleStyle::MatchPreset(SubtitleStyle::FromPreset(preset)), preset) << p;
        EXPECT_TRUE(SubtitleStyle::IsValid(SubtitleStyle::FromPreset(preset))) << p;
    }
    EXPECT_EQ(SubtitleStyle::FromPreset(static_cast<SubtitleStylePreset>(9)), standard);
    // Changing a single field is enough to leave a preset; no nearest match is returned.
    EXPECT_EQ(SubtitleStyle::MatchPreset(standard.WithTextColour(0x9CFF6E)), std::nullopt);

    const SubtitleStyle changed = standard.WithLevelA(3).WithLevelC(2);
    EXPECT_EQ(changed, (SubtitleStyle{3, 0xFFFFFF, 2, 2, 0}));
    EXPECT_EQ(standard, SubtitleStyle::Default()) << "copies leave the original alone";

    // Text size is expressed as a divisor, so a larger level needs a smaller number. The start
    // value of 1000 is just a ceiling for the first comparison, after which each divisor must be
    // below the one before.
    std::int32_t previousDivisor = 1000;
    for (int level = 0; level <= 3; ++level) {
        const auto divisor = SubtitleStyle::TextSizeDivisor(standard.WithLevelA(level));
        EXPECT_GT(divisor, 0);
        EXPECT_LT(divisor, previousDivisor) << "larger levels give larger text";
        previousDivisor = divisor;
    }
    EXPECT_EQ(SubtitleStyle::OutlineWeight(standard.WithLevelB(0)), 0);
    EXPECT_EQ(SubtitleStyle::BackgroundAlpha(standard), 0);
    EXPECT_EQ(SubtitleStyle::BackgroundAlpha(standard.WithLevelC(2)), 255);
    EXPECT_EQ(SubtitleStyle::BottomOffset(standard), 0);
    EXPECT_GT(SubtitleStyle::BottomOffset(standard.WithLevelD(2)), SubtitleStyle::BottomOffset(standard.WithLevelD(1)));
    // Out-of-range levels act as the default's.
    const SubtitleStyle odd{7, -1, -2, 5, 9};
    // IsValid reports the bad style, yet the conversion functions below still accept it and
    // substitute the default for each bad field, so drawing code gets usable numbers.
    EXPECT_FALSE(SubtitleStyle::IsValid(odd));
    EXPECT_EQ(SubtitleStyle::TextSizeDivisor(odd), SubtitleStyle::TextSizeDivisor(standard));
    EXPECT_EQ(SubtitleStyle::OutlineWeight(odd), SubtitleStyle::OutlineWeight(standard));
    EXPECT_EQ(SubtitleStyle::BackgroundAlpha(odd), SubtitleStyle::BackgroundAlpha(standard));
    EXPECT_EQ(SubtitleStyle::BottomOffset(odd), SubtitleStyle::BottomOffset(standard));
    EXPECT_EQ(SubtitleStyle::Colour(odd), 0xFFFFFF);
}

TEST(SubtitleStyleTest, StoredStyleReadsWritesAndResets) {
    auto settings = NewSettings();
    PlaybackEngineSettings engine(settings);
    EXPECT_EQ(engine.GetAsync().Result(), SubtitleStyle::Default());
    const auto yellow = SubtitleStyle::FromPreset(SubtitleStylePreset::Yellow);
    engine.SetAsync(yellow).Wait();
    EXPECT_EQ(PlaybackEngineSettings(settings).GetAsync().Result(), yellow);
    engine.ResetAsync().Wait();
    EXPECT_EQ(engine.GetAsync().Result(), SubtitleStyle::Default());
    // Level A runs from 0 to 3, so 4 is refused on write.
    EXPECT_THROW(engine.SetAsync(SubtitleStyle{4, 0, 0, 0, 0}), ArgumentOutOfRangeException);

    // Fallback works per field once the text is a JSON object. In the last case level A 9 becomes
    // 1 and level B "x" becomes 2, while colour 65280 (0x00FF00), level C 2 and level D 1 are
    // kept. Text that is no object gives the whole default style.
    const std::pair<const char*, SubtitleStyle> stored[] = {
        {"not json", SubtitleStyle::Default()},
        {"[1,2,3]", SubtitleStyle::Default()},
        {R"({"levelA":3})", SubtitleStyle{3, 0xFFFFFF, 2, 0, 0}},
        {R"({"levelA":9,"textColour":65280,"levelB":"x","levelC":2,"levelD":1})", SubtitleStyle{1, 0x00FF00, 2, 2, 1}},
    };
    for (const auto& [text, expected] : stored) {
        Store(settings, PlaybackEngineSettings::Key, text);
        EXPECT_EQ(engine.GetAsync().Result(), expected) << text;
    }
}

// ---- the settings service's own failures and threads ----

// Completes every call later on a pool thread; optionally fails.
class SlowSettings : public IAppSettings {
public:
    explicit SlowSettings(bool fail = false) : m_fail(fail) {}
    Task<std::optional<std::string>> GetAsync(std::string key, CancellationToken = {}) override {
        // The task uses this through a raw pointer, so the store has to stay alive until its tasks
        // finish; key is copied because the caller's string may be gone by then.
        return Task<>::Run([this, key]() -> std::optional<std::string> {
            // Thrown inside the task, so the failure arrives through the task, as a real storage
            // error would, and not from the call.
            if (m_fail) throw StorageError("disk gone");
            // The short delay makes it likely that the caller is already waiting when the value
            // arrives, so the reading code really goes through its asynchronous path.
            std::this_thread::sleep_for(5ms);
            return m_inner.GetAsync(key).Result();
        });
    }
    Task<> SetAsync(std::string key, std::optional<std::string> value, CancellationToken = {}) override {
        return Task<>::Run([this, key, value] {
            if (m_fail) throw StorageError("disk gone");
            m_inner.SetAsync(key, value).Wait();
        });
    }

private:
    bool m_fail;
    InMemoryAppSettings m_inner;
};

TEST(SettingObjectsTest, ReadsBlockedOnByTheMainThreadNeverNeedIt) {
    auto settings = std::make_shared<SlowSettings>();
    // Written before the context below is installed, so that preparing the store is not part of
    // what is tested.
    settings->SetAsync(std::string(UiLanguageSetting::Key), std::string("cs")).Wait();
    auto mainThread = std::make_shared<ManualSynchronizationContext>();
    // From here until the end of the test this thread has a context that nobody pumps. A
    // continuation posted to it would never run.
    SynchronizationContextScope scope(mainThread);
    // Blocking this thread while its context is never pumped: the read must still complete.
    auto read = UiLanguageSetting(settings).GetAsync();
    // The wait is bounded so that a continuation captured by the blocked context shows up as a
    // failed test and not as a hang. The setting object was a temporary and is already gone, so
    // the task has to work without it.
    ASSERT_TRUE(read.Wait(5s));
    EXPECT_EQ(read.Result(), "cs");
    auto language = MetadataLanguage::GetAsync(settings);
    ASSERT_TRUE(language.Wait(5s));
    EXPECT_EQ(language.Result(), "cs");
    auto style = PlaybackEngineSettings(settings).GetAsync();
    ASSERT_TRUE(style.Wait(5s));
    EXPECT_EQ(style.Result(), SubtitleStyle::Default());
    // A toggle reads and then writes, so it has more than one step that could wrongly return to
    // the blocked context. Nothing is stored, and the default of true becomes false.
    auto toggle = NextItemSetting(settings).ToggleAsync();
    ASSERT_TRUE(toggle.Wait(5s));
    EXPECT_FALSE(toggle.Result());
}

TEST(SettingObjectsTest, StorageFailuresPropagate) {
    auto settings = std::make_shared<SlowSettings>(true);
    // A storage failure is not treated like malformed text: it reaches the caller and is not
    // replaced by the default.
    EXPECT_THROW(NextItemSetting(settings).GetAsync().Result(), StorageError);
    EXPECT_THROW(RowOrderSetting(settings).MoveAsync("jobs", 1).Result(), StorageError);
    // The update lock is released after a failure.
    auto healthy = NewSettings();
    // A lock left held by the failed move would keep this one pending, and the timed wait turns
    // that into a failure.
    auto moved = RowOrderSetting(healthy).MoveAsync("jobs", -1);
    ASSERT_TRUE(moved.Wait(5s));
}

// ---- account reminders ----

TEST(AccountReminderTest, ClassifyTable) {
    // A fixed moment instead of the real clock keeps the boundary cases exact and repeatable.
    const auto now = std::chrono::system_clock::time_point(std::chrono::hours(500'000));
    struct Case {
        bool Active;
        std::optional<std::chrono::system_clock::time_point> Expiry;
        AccountReminderKind Kind;
    };
    // Limits are inclusive: seven days left gives kind 1 but one second more gives 0, 24 hours
    // gives 2, and an expiry equal to now gives 3. An inactive account is kind 3 even with 30 days
    // left, and an active one without an expiry is 0.
    const Case cases[] = {
        {true, std::nullopt, 0},       {false, std::nullopt, 3},   {true, now + 30 * 24h, 0}, {true, now + 7 * 24h, 1},
        {true, now + 7 * 24h + 1s, 0}, {true, now + 24h, 2},       {true, now + 1h, 2},       {true, now, 3},
        {true, now - 1h, 3},           {false, now + 30 * 24h, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AccountReminder::Classify(c.Active, c.Expiry, now), c.Kind);
    }
}

TEST(AccountReminderTest, ShownOncePerExpiryWeeklyForKindThreeAndSuppressible) {
    auto settings = NewSettings();
    AccountReminder reminder(settings);
    const auto now = std::chrono::system_clock::time_point(std::chrono::hours(500'000));
    const auto expiry = now + 3 * 24h;
    // What was shown is remembered per kind and expiry in the store, so a new object knows it too.
    // Another kind or a later expiry counts as not yet shown.
    EXPECT_TRUE(reminder.ShouldShowAsync(1, expiry, now).Result());
    reminder.MarkShownAsync(1, expiry, now).Wait();
    EXPECT_FALSE(AccountReminder(settings).ShouldShowAsync(1, expiry, now + 1h).Result());
    EXPECT_TRUE(reminder.ShouldShowAsync(2, expiry, now).Result()) << "kinds are kept apart";
    EXPECT_TRUE(reminder.ShouldShowAsync(1, expiry + 30 * 24h, now).Result()) << "a renewed account";

    EXPECT_TRUE(reminder.ShouldShowAsync(3, std::nullopt, now).Result());
    // Kind 3 has no expiry to tell occasions apart, so it repeats by time: hidden after six days,
    // shown again at exactly seven. A moment before the recorded one also shows it, otherwise a
    // clock set back could silence it for longer than a week.
    reminder.MarkShownAsync(3, std::nullopt, now).Wait();
    EXPECT_FALSE(reminder.ShouldShowAsync(3, std::nullopt, now + 6 * 24h).Result());
    EXPECT_TRUE(reminder.ShouldShowAsync(3, std::nullopt, now + 7 * 24h).Result());
    EXPECT_TRUE(reminder.ShouldShowAsync(3, std::nullopt, now - 3 * 24h).Result()) << "clock set back";
    // Kinds 0 and 4 are never shown, whatever has been recorded: 0 means nothing to remind of and
    // 4 lies outside the range.
    EXPECT_FALSE(reminder.ShouldShowAsync(0, expiry, now).Result());
    EXPECT_FALSE(reminder.ShouldShowAsync(4, expiry, now).Result());

    // Signing in clears the record of shown reminders but not the suppression, which is why the
    // same call is repeated after SuppressAsync below.
    reminder.RunPostSignInAsync().Wait();
    EXPECT_TRUE(reminder.ShouldShowAsync(1, expiry, now).Result()) << "sign-in forgets what was shown";

    reminder.SuppressAsync().Wait();
    EXPECT_FALSE(reminder.ShouldShowAsync(1, expiry, now).Result());
    reminder.RunPostSignInAsync().Wait();
    EXPECT_FALSE(reminder.ShouldShowAsync(3, std::nullopt, now).Result()) << "suppression survives sign-in";

    // Both entries are overwritten because suppression is still in force from above. Unreadable
    // text counts as nothing shown and not suppressed, so the reminder appears.
    Store(settings, AccountReminder::ShownKey, "not json");
    Store(settings, AccountReminder::SuppressedKey, "maybe");
    EXPECT_TRUE(reminder.ShouldShowAsync(1, expiry, now).Result()) << "malformed bookkeeping reads as empty";
}

// Unlike the setting reads, the step after sign-in must not fail because of storage.
TEST(AccountReminderTest, PostSignInSwallowsStorageFailures) {
    auto settings = std::make_shared<SlowSettings>(true);
    auto run = AccountReminder(settings).RunPostSignInAsync();
    ASSERT_TRUE(run.Wait(5s));
    // Finishing is not enough, since a faulted task is finished too; this checks that the error
    // was absorbed and not merely stored in the task.
    EXPECT_TRUE(run.IsCompletedSuccessfully());
}

}  // namespace
}  // namespace Tavro::Core
