/*
 * Tests what the application writes to the television's home screen: the provider store itself,
 * the Watch Next row and the preview channels. The shared fixture installs a store over a JSON
 * file in a temporary folder of its own. A test fills a fake library or metadata provider, runs
 * PublishAsync() to its end, and reads the rows back from the store. Rows inserted for another
 * package take part in several tests, because the publishers must leave them alone. Preview
 * channels also depend on the settings, which remember the channel ids from one run to the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/host/HostNames.h"
#include "app/host/MainApplication.h"
#include "app/tvhome/HomeScreenNames.h"
#include "app/tvhome/PreviewChannelPublisher.h"
#include "app/tvhome/WatchNextPublisher.h"
#include "core/settingobjects/HomeScreenSetting.h"
#include "core/testing/FakeMetadataProvider.h"
#include "core/testing/InMemoryAppSettings.h"
#include "core/testing/InMemoryLibraryStore.h"
#include "core/testing/InMemoryProfileContext.h"
#include "core/testing/InMemoryStreamSource.h"
#include "platform/app/Context.h"
#include "platform/app/Intent.h"
#include "platform/content/PackageManager.h"
#include "platform/tvprovider/TvContractCompat.h"
#include "platform/tvprovider/TvProviderStore.h"

namespace Tavro::App::Tests {
namespace {

using Core::WatchHistoryEntry;
using Platform::ContentValueLong;
using Platform::ContentValueText;
using Platform::TvContractCompat;
using Platform::TvProviderStore;
namespace fs = std::filesystem;

WatchHistoryEntry Entry(std::string key, std::string title, std::string titleId = "") {
    WatchHistoryEntry entry;
    entry.SourceId = "memory";
    entry.FileKey = std::move(key);
    entry.FileName = std::move(title);
    entry.TitleId = std::move(titleId);
    // A fixed time lets the engagement column be compared with an exact number. Position and
    // duration are left for the test to set.
    entry.Time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'000));
    return entry;
}

class Library : public Core::InMemoryLibraryStore {
public:
    Library() : InMemoryLibraryStore(std::make_shared<Core::InMemoryProfileContext>()) {}
    // Tests assign these before publishing, and may replace them between runs to play a library
    // that has changed.
    std::vector<WatchHistoryEntry> resume, next;
    // The requested count is ignored and the whole list is returned, so limiting it would be up to
    // the caller.
    Core::Task<std::vector<WatchHistoryEntry>> GetEntryListAAsync(std::int32_t, Core::CancellationToken = {}) override {
        return Core::Task<>::FromResult(resume);
    }
    Core::Task<std::vector<WatchHistoryEntry>> GetSavedListAsync(std::int32_t, Core::CancellationToken = {}) override {
        return Core::Task<>::FromResult(next);
    }
};

class HomeScreenStoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep parallel runs apart. The folder is removed first
        // in case an earlier process with the same id left one behind.
        folder = fs::temp_directory_path() / ("tavro-tvhome-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        // Installing makes this the store behind the content resolver, so what the code under test
        // writes through the resolver can be read through store.
        store = TvProviderStore::Install(folder / "tvprovider.json");
        // The Watch Next publisher writes nothing without this feature, so it is on by default and
        // a test switches it off to check that.
        Platform::PackageManager::Instance().SetFeature(Platform::PackageManager::FeatureLeanback, true);
    }
    void TearDown() override {
        // The package manager is one instance for the whole process, so feature changes would
        // otherwise reach later tests.
        Platform::PackageManager::Instance().ResetForTesting();
        fs::remove_all(folder);
    }
    // Inserts a row owned by another package and returns its id. The resolver acts for our own
    // package and may not update or delete such a row.
    std::int64_t Foreign(const std::string& table, const std::string& internalId) {
        Platform::ContentValues values;
        values.Put(TvContractCompat::Programs::ColumnInternalProviderId, internalId);
        values.Put(TvContractCompat::Programs::ColumnTitle, "Someone else's");
        return store->InsertForPackage(table, values, "org.other.app");
    }
    // Each row must hold a text internal id, since the value is dereferenced unchecked. Two rows
    // with the same id collapse into one entry here, so a test that looks for duplicates counts
    // store->Rows() instead.
    std::map<std::string, TvProviderStore::Row> ByInternalId(const std::string& table) {
        std::map<std::string, TvProviderStore::Row> rows;
        for (auto& [id, row] : store->Rows(table)) {
            rows[*ContentValueText(row[TvContractCompat::Programs::ColumnInternalProviderId])] = row;
        }
        return rows;
    }

    fs::path folder;
    std::shared_ptr<TvProviderStore> store;
    Platform::Context context;
    std::shared_ptr<Core::InMemoryAppSettings> settings = std::make_shared<Core::InMemoryAppSettings>();
};

// ---- the store ----

using TvProviderTest = HomeScreenStoreFixture;

TEST_F(TvProviderTest, InsertUpdateDeleteByIdKeepForeignRowsAndSurviveAReopen) {
    auto& resolver = Platform::ContentResolver::Instance();
    const auto foreign = Foreign(TvContractCompat::WatchNextPrograms::Table, "other:1");
    Platform::ContentValues values;
    values.Put(TvContractCompat::Programs::ColumnTitle, "Mine");
    const auto address = resolver.Insert(TvContractCompat::WatchNextPrograms::ContentUri(), values);
    ASSERT_TRUE(address);
    // The last segment of the returned address is the row id, and later updates and deletes are
    // addressed by it.
    const auto id = ContentValueLong(*address->GetLastPathSegment());
    ASSERT_TRUE(id);
    EXPECT_EQ(address->ToString(), "content://android.media.tv/watch_next_program/" + std::to_string(*id));

    values.Put(TvContractCompat::Programs::ColumnTitle, "Mine again");
    EXPECT_EQ(resolver.Update(TvContractCompat::BuildWatchNextProgramUri(*id), values), 1);
    // A row of another package and a row that does not exist are both answered with 0 changed
    // rows, not with an exception.
    EXPECT_EQ(resolver.Update(TvContractCompat::BuildWatchNextProgramUri(foreign), values), 0);
    EXPECT_EQ(resolver.Update(TvContractCompat::BuildWatchNextProgramUri(9999), values), 0);
    EXPECT_EQ(resolver.Delete(TvContractCompat::BuildWatchNextProgramUri(foreign)), 0);

    // A store made again over the same file has the rows.
    auto reopened = TvProviderStore::Install(folder / "tvprovider.json");
    auto cursor = resolver.Query(TvContractCompat::WatchNextPrograms::ContentUri(),
                                 {TvContractCompat::ColumnId, TvContractCompat::Programs::ColumnTitle});
    ASSERT_TRUE(cursor);
    std::map<std::int64_t, std::string> titles;
    while (cursor->MoveToNext()) titles[cursor->GetLong(0)] = *cursor->GetString(1);
    // The foreign row is visible to the query and still has its own title, which shows that the
    // refused update changed nothing.
    EXPECT_EQ(titles, (std::map<std::int64_t, std::string>{{foreign, "Someone else's"}, {*id, "Mine again"}}));
    EXPECT_EQ(resolver.Delete(TvContractCompat::BuildWatchNextProgramUri(*id)), 1);
    // Counted in the reopened store, as that is where the delete went. The fixture's store is
    // still the earlier object. The one row left is the foreign one.
    EXPECT_EQ(reopened->Rows(TvContractCompat::WatchNextPrograms::Table).size(), 1u);
}

TEST_F(TvProviderTest, AChannelsProgrammesAreItsOwnAndGoWithIt) {
    auto& resolver = Platform::ContentResolver::Instance();
    Platform::ContentValues channel;
    channel.Put(TvContractCompat::Channels::ColumnDisplayName, "Mine");
    // Both channels are inserted from the same values, so nothing but their ids tells them apart.
    const auto a = *ContentValueLong(*resolver.Insert(TvContractCompat::Channels::ContentUri(), channel)->GetLastPathSegment());
    const auto b = *ContentValueLong(*resolver.Insert(TvContractCompat::Channels::ContentUri(), channel)->GetLastPathSegment());
    // Channel a gets two programmes and b gets one, so the counts show whose programmes a query or
    // a delete has touched.
    for (auto id : {a, a, b}) {
        Platform::ContentValues program;
        program.Put(TvContractCompat::PreviewPrograms::ColumnChannelId, id);
        resolver.Insert(TvContractCompat::PreviewPrograms::ContentUri(), program);
    }
    auto count = [&](std::int64_t id) {
        return resolver.Query(TvContractCompat::BuildPreviewProgramsUriForChannel(id), {TvContractCompat::ColumnId})->GetCount();
    };
    EXPECT_EQ(count(a), 2);
    EXPECT_EQ(count(b), 1);
    // The result is 1 for the channel row alone, though its two programmes disappear with it.
    EXPECT_EQ(resolver.Delete(TvContractCompat::BuildChannelUri(a)), 1);
    EXPECT_EQ(count(a), 0);
    EXPECT_EQ(count(b), 1);
    EXPECT_NO_THROW(TvContractCompat::RequestChannelBrowsable(&context, b));
    // Asking for a deleted channel throws, while the same request for the remaining one does not.
    EXPECT_THROW(TvContractCompat::RequestChannelBrowsable(&context, a), Core::InvalidOperationException);
}

// ---- Watch Next ----

class WatchNextPublisherTest : public HomeScreenStoreFixture {
protected:
    void SetUp() override {
        // The base class comes first because it installs the store and switches the home screen
        // feature on.
        HomeScreenStoreFixture::SetUp();
        MainApplication::SetServices(nullptr);  // no in-progress titles
    }
    // Waits for the whole run, so the rows can be read straight afterwards.
    void Publish() { publisher.PublishAsync().Wait(); }

    std::shared_ptr<Library> library = std::make_shared<Library>();
    // The publisher receives a plain pointer to the context. The context sits in the base class,
    // so it is created before the publisher and destroyed after it.
    WatchNextPublisher publisher{&context, library, settings, std::make_shared<Core::Testing::InMemoryStreamSource>(),
                                 Core::Logger::Null()};
};

TEST_F(WatchNextPublisherTest, PrecedenceColumnsAndForeignRows) {
    // The foreign row's internal id begins with the same "twn:" as our own, so a publisher that
    // went by the prefix alone would take it for one of its own.
    const auto foreign = Foreign(TvContractCompat::WatchNextPrograms::Table, "twn:elsewhere");
    auto both = Entry("k1", "Both lists", "tt1");
    both.Position = std::chrono::milliseconds(61000);
    both.Duration = std::chrono::milliseconds(0);
    both.Image1 = "https://img/p1.jpg";
    library->resume = {both};
    auto nextOnly = Entry("k2", "Next only");
    nextOnly.Duration = std::chrono::milliseconds(1200000);
    // "k1" is in both lists and must give a single row, taken from the resume list. The entry
    // whose key starts with "catalogue:" has no title id and gives no row.
    library->next = {Entry("k1", "Both lists (next)", "tt1"), nextOnly, Entry("catalogue:x", "No title id")};
    Publish();

    auto rows = ByInternalId(TvContractCompat::WatchNextPrograms::Table);
    ASSERT_EQ(rows.size(), 3u);  // two of ours and the foreign one
    // The internal id is "twn:", the source id, a bar and the file key, here "twn:memory|k1".
    const auto& first = rows["twn:memory|k1"];
    // Type 0 marks an entry from the resume list, and the entry found only in the next list gets
    // type 1 below.
    EXPECT_EQ(ContentValueLong(first.at("watch_next_type")), 0);
    EXPECT_EQ(ContentValueText(first.at("title")), "Both lists");
    EXPECT_EQ(ContentValueLong(first.at("last_playback_position_millis")), 61000);
    EXPECT_FALSE(first.count("duration_millis"));  // zero: unknown
    EXPECT_EQ(ContentValueText(first.at("poster_art_uri")), "https://img/p1.jpg");
    EXPECT_EQ(ContentValueLong(first.at("last_engagement_time_utc_millis")), 1'700'000'000'000);
    // The intent is stored as text and parsed back here, so the test checks what a launch from the
    // home screen would receive.
    const auto intent = Platform::Intent::ParseUri(*ContentValueText(first.at("intent_uri")));
    EXPECT_EQ(intent.GetStringExtra(HostNames::LaunchKeyExtra), "k1");
    EXPECT_EQ(intent.GetStringExtra(HostNames::LaunchDetailExtra), "tt1");
    EXPECT_EQ(intent.GetStringExtra(HostNames::LaunchSecondDetailExtra), "https://img/p1.jpg");

    const auto& second = rows["twn:memory|k2"];
    EXPECT_EQ(ContentValueLong(second.at("watch_next_type")), 1);
    // Values that are not known are left out of the row altogether, so the test looks for a
    // missing column and not for a zero.
    EXPECT_FALSE(second.count("last_playback_position_millis"));
    EXPECT_EQ(ContentValueLong(second.at("duration_millis")), 1200000);
    EXPECT_FALSE(second.count("poster_art_uri"));
    const auto bare = Platform::Intent::ParseUri(*ContentValueText(second.at("intent_uri")));
    // With no title id and no picture the extras are absent from the intent, and reading them
    // gives nullopt.
    EXPECT_FALSE(bare.GetStringExtra(HostNames::LaunchDetailExtra));
    EXPECT_FALSE(bare.GetStringExtra(HostNames::LaunchSecondDetailExtra));
    EXPECT_TRUE(store->Rows(TvContractCompat::WatchNextPrograms::Table).count(foreign));
}

TEST_F(WatchNextPublisherTest, UpdatedInPlaceStaleRemovedAndOffRemovesOnlyOurs) {
    library->resume = {Entry("k1", "One"), Entry("k2", "Two")};
    Publish();
    const auto before = ByInternalId(TvContractCompat::WatchNextPrograms::Table);
    // "k1" is gone from the list and "k2" has a new title, so one run has to remove a row and
    // change another.
    library->resume = {Entry("k2", "Two, renamed")};
    const auto foreign = Foreign(TvContractCompat::WatchNextPrograms::Table, "twx:other");
    Publish();
    auto after = ByInternalId(TvContractCompat::WatchNextPrograms::Table);
    EXPECT_FALSE(after.count("twn:memory|k1"));
    // The same row id before and after proves an update in place. Deleting and inserting the row
    // would have given the same title under a new id.
    EXPECT_EQ(after["twn:memory|k2"].at("_id"), before.at("twn:memory|k2").at("_id"));
    EXPECT_EQ(ContentValueText(after["twn:memory|k2"].at("title")), "Two, renamed");

    // With the setting off, a run does not merely stop writing: it takes out the rows published
    // earlier. The library still lists "k2" at this point.
    Core::HomeScreenSetting(settings).SetEnabledAsync(HomeScreenNames::WatchNextSettingKey, false).Wait();
    Publish();
    const auto off = store->Rows(TvContractCompat::WatchNextPrograms::Table);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_TRUE(off.count(foreign));
}

TEST_F(WatchNextPublisherTest, WithoutTheHomeScreenNothingIsWrittenAndRunsAreSerialised) {
    Platform::PackageManager::Instance().SetFeature(Platform::PackageManager::FeatureLeanback, false);
    library->resume = {Entry("k1", "One")};
    Publish();
    EXPECT_TRUE(store->Rows(TvContractCompat::WatchNextPrograms::Table).empty());
    // The library is unchanged, so the row that appears below comes from switching the feature
    // back on.
    Platform::PackageManager::Instance().SetFeature(Platform::PackageManager::FeatureLeanback, true);
    // Two runs at once: each in full, one after the other, so one row and no duplicate.
    auto first = publisher.PublishAsync();
    auto second = publisher.PublishAsync();
    // Both runs have been started before either is awaited. If they overlapped, both could find no
    // row for "k1" and insert one each, which the count of rows would show.
    first.Wait();
    second.Wait();
    EXPECT_EQ(store->Rows(TvContractCompat::WatchNextPrograms::Table).size(), 1u);
}

// ---- preview channels ----

Core::CatalogTitle Title(std::string id, std::string name, std::optional<std::string> poster,
                         std::optional<std::string> backdrop, std::optional<int> year = std::nullopt,
                         std::string description = "") {
    // Poster, backdrop and year stay unset unless they are given, so a test can build a title that
    // lacks exactly the field it is about.
    Core::CatalogTitleVariant variant;
    variant.Id = std::move(id);
    variant.Name = std::move(name);
    variant.PosterUri = std::move(poster);
    variant.BackdropUri = std::move(backdrop);
    variant.Year = year;
    variant.Description = std::move(description);
    return Core::CatalogTitle({variant});
}

class PreviewChannelPublisherTest : public HomeScreenStoreFixture {
protected:
    void Publish() { publisher.PublishAsync().Wait(); }
    // Gives nullopt for a key that has no value, so dereferencing the result also relies on the
    // publisher having stored the id.
    std::optional<std::string> Stored(const char* key) { return settings->GetAsync(key).Result(); }
    // Waits for the write, so the next run already sees the option.
    void SetOption(const char* key, bool on) { Core::HomeScreenSetting(settings).SetEnabledAsync(key, on).Wait(); }

    std::shared_ptr<Core::Testing::FakeMetadataProvider> metadata = std::make_shared<Core::Testing::FakeMetadataProvider>();
    PreviewChannelPublisher publisher{&context, metadata, settings, Core::Logger::Null()};
};

TEST_F(PreviewChannelPublisherTest, TenTitlesAspectRatiosAndColumns) {
    Core::Testing::FakeMetadataProvider::TitleList titles = {
        Title("b", "Backdrop", "https://p/b", "https://bd/b", 2011, "A film."),
        Title("p", "Poster only", "https://p/p", std::nullopt, std::nullopt, "   "),
        Title("", "No id", "https://p/x", std::nullopt),
        Title("n", "Neither", std::nullopt, std::nullopt),
    };
    // These ten bring the list to 14 titles, more than a channel takes.
    for (int i = 0; i < 10; ++i) titles.push_back(Title("t" + std::to_string(i), "T", std::nullopt, std::nullopt));
    metadata->SetList(Core::Testing::FakeMetadataProvider::List::Featured1, titles);
    // With the second channel off, the programmes table holds one channel's rows and can be
    // counted as a whole.
    SetOption(HomeScreenNames::SecondChannelSettingKey, false);
    Publish();

    // The publisher keeps the channel's id as text in the settings under the channel's own key,
    // and finds the channel again through it.
    const auto channelId = ContentValueLong(*Stored(HomeScreenNames::CatalogChannelKey));
    ASSERT_TRUE(channelId);
    auto rows = ByInternalId(TvContractCompat::PreviewPrograms::Table);
    // Ten entries were looked at, one had no id.
    EXPECT_EQ(rows.size(), 9u);
    const auto& backdrop = rows[PreviewChannelPublisher::BuildInternalId(HomeScreenNames::CatalogChannelKey, "b")];
    // This title has both pictures. The backdrop is used, and the aspect ratio goes with the
    // picture chosen: 0 here, and 3 for the title that has just a poster.
    EXPECT_EQ(ContentValueText(backdrop.at("poster_art_uri")), "https://bd/b");
    EXPECT_EQ(ContentValueLong(backdrop.at("poster_art_aspect_ratio")), 0);
    EXPECT_EQ(ContentValueText(backdrop.at("release_date")), "2011");
    EXPECT_EQ(ContentValueText(backdrop.at("short_description")), "A film.");
    EXPECT_EQ(ContentValueLong(backdrop.at("channel_id")), channelId);
    const auto intent = Platform::Intent::ParseUri(*ContentValueText(backdrop.at("intent_uri")));
    // The launch key is "catalogue:" followed by the title's id, so it cannot be mistaken for a
    // plain file key.
    EXPECT_EQ(intent.GetStringExtra(HostNames::LaunchKeyExtra), "catalogue:b");
    EXPECT_EQ(intent.GetStringExtra(HostNames::LaunchSecondDetailExtra), "https://bd/b");
    const auto& poster = rows[PreviewChannelPublisher::BuildInternalId(HomeScreenNames::CatalogChannelKey, "p")];
    EXPECT_EQ(ContentValueLong(poster.at("poster_art_aspect_ratio")), 3);
    // The description was three spaces, which counts as none, so the column is left out.
    EXPECT_FALSE(poster.count("short_description"));
    EXPECT_FALSE(poster.count("release_date"));
    const auto& neither = rows[PreviewChannelPublisher::BuildInternalId(HomeScreenNames::CatalogChannelKey, "n")];
    // A title without pictures is still published, just without the poster column and the matching
    // extra.
    EXPECT_FALSE(neither.count("poster_art_uri"));
    EXPECT_FALSE(Platform::Intent::ParseUri(*ContentValueText(neither.at("intent_uri"))).GetStringExtra(HostNames::LaunchSecondDetailExtra));
    // The channel: our key, the preview type, browsable, with its logo.
    const auto channel = store->Rows(TvContractCompat::Channels::Table).at(*channelId);
    EXPECT_EQ(ContentValueText(channel.at("internal_provider_id")), HomeScreenNames::CatalogChannelKey);
    EXPECT_EQ(ContentValueText(channel.at("type")), "TYPE_PREVIEW");
    EXPECT_EQ(ContentValueLong(channel.at("browsable")), 1);
    EXPECT_TRUE(fs::exists(Platform::ChannelLogoUtils::LogoPath(*channelId)));
}

TEST_F(PreviewChannelPublisherTest, StoredIdsUpdateInPlaceGoneOrBadIdsAreMadeAnewAndOffRemoves) {
    metadata->SetList(Core::Testing::FakeMetadataProvider::List::Featured1, {Title("a", "A", std::nullopt, std::nullopt)});
    metadata->SetList(Core::Testing::FakeMetadataProvider::List::SecondFeatured, {Title("r", "R", std::nullopt, std::nullopt)});
    // A stored value that cannot be read as a number must be treated as if no channel existed, and
    // the run has to replace it with a usable id.
    settings->SetAsync(HomeScreenNames::CatalogChannelKey, std::string("not a number")).Wait();
    Publish();
    const auto catalogue = *ContentValueLong(*Stored(HomeScreenNames::CatalogChannelKey));
    const auto regional = *ContentValueLong(*Stored(HomeScreenNames::RegionalChannelKey));
    EXPECT_EQ(ContentValueText(store->Rows(TvContractCompat::Channels::Table).at(regional).at("display_name")),
              "Tavro – popular");
    // Taken after the first successful run, to compare row ids with the second.
    const auto before = ByInternalId(TvContractCompat::PreviewPrograms::Table);

    Publish();
    // The second run finds the stored id and reuses the channel, so repeated runs do not pile up
    // channels.
    EXPECT_EQ(*ContentValueLong(*Stored(HomeScreenNames::CatalogChannelKey)), catalogue);
    // The maps are ordered by internal id, so begin() is the same programme in both. Its unchanged
    // row id shows an update in place.
    EXPECT_EQ(ByInternalId(TvContractCompat::PreviewPrograms::Table).begin()->second.at("_id"), before.begin()->second.at("_id"));

    // A stored channel that is gone is made anew under a new id.
    Platform::ContentResolver::Instance().Delete(TvContractCompat::BuildChannelUri(catalogue));
    Publish();
    const auto remade = *ContentValueLong(*Stored(HomeScreenNames::CatalogChannelKey));
    EXPECT_NE(remade, catalogue);
    EXPECT_TRUE(store->Rows(TvContractCompat::Channels::Table).count(remade));

    SetOption(HomeScreenNames::SecondChannelSettingKey, false);
    Publish();
    EXPECT_EQ(Stored(HomeScreenNames::RegionalChannelKey), std::string());
    // Switching the second channel off removes its row, while the remade first channel stays as it
    // was.
    EXPECT_FALSE(store->Rows(TvContractCompat::Channels::Table).count(regional));
    EXPECT_TRUE(store->Rows(TvContractCompat::Channels::Table).count(remade));
    // The remaining row is title "a" in the remade channel. The programmes of the deleted channels
    // went with them.
    EXPECT_EQ(store->Rows(TvContractCompat::PreviewPrograms::Table).size(), 1u);
}

// Settings whose writes of one key fail.
class FailingWrites : public Core::InMemoryAppSettings {
public:
    std::string failingKey;
    // The failure arrives as a failed task and not as an exception from the call itself. Writes of
    // other keys go to the ordinary in-memory settings.
    Core::Task<> SetAsync(std::string key, std::optional<std::string> value, Core::CancellationToken token = {}) override {
        if (key == failingKey) {
            return Core::Task<>::FromException<void>(std::make_exception_ptr(std::runtime_error("the store is full")));
        }
        return InMemoryAppSettings::SetAsync(std::move(key), std::move(value), token);
    }
};

TEST_F(PreviewChannelPublisherTest, AChannelWhoseIdCannotBeStoredIsNotLeftBehind) {
    auto failing = std::make_shared<FailingWrites>();
    failing->failingKey = HomeScreenNames::CatalogChannelKey;
    // This local publisher hides the fixture's one of the same name, which works on settings that
    // do not fail.
    PreviewChannelPublisher publisher(&context, metadata, failing, Core::Logger::Null());
    metadata->SetList(Core::Testing::FakeMetadataProvider::List::Featured1, {Title("a", "A", std::nullopt, std::nullopt)});
    // An exception from Wait() would fail the test, so this also shows that the publisher deals
    // with the failed write itself.
    publisher.PublishAsync().Wait();
    // The run ended at the failure (before the regional channel); no orphan channel is left.
    EXPECT_TRUE(store->Rows(TvContractCompat::Channels::Table).empty());
    EXPECT_TRUE(store->Rows(TvContractCompat::PreviewPrograms::Table).empty());
}

TEST_F(PreviewChannelPublisherTest, BothOptionsOffTouchesNothing) {
    SetOption(HomeScreenNames::FirstChannelSettingKey, false);
    SetOption(HomeScreenNames::SecondChannelSettingKey, false);
    Publish();
    EXPECT_TRUE(store->Rows(TvContractCompat::Channels::Table).empty());
    // With nothing to publish the provider is not even asked, so a run with both options off costs
    // no catalogue request.
    EXPECT_TRUE(metadata->Calls().empty());
}

}  // namespace
}  // namespace Tavro::App::Tests
