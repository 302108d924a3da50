/*
 * Drives the maintenance actions of the settings pages and checks what each leaves behind: a toast
 * or dialog, stored entries, files on disk or a started intent. The fixture puts a scripted lookup
 * and a counting resolver store in place before it builds the services, and the tests keep typed
 * pointers to both so that they can script answers and read counters afterwards. A test prepares
 * its data first, then opens a page, clicks a row and, where the work may still be running, pumps
 * the harness until a result shows. Toasts pile up within a test, so a second wait has to compare
 * against an earlier count.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/host/AppService.h"
#include "app/host/LauncherActivity.h"
#include "app/uikit/CardTexts.h"
#include "core/catalogue/IStreamSourceSession.h"
#include "core/library/StorageError.h"
#include "platform/app/Intent.h"
#include "platform/widget/AlertDialog.h"
#include "SettingsPageSupport.h"

namespace Tavro::App::Tests {
namespace {

using Resources::UiTexts;
using Entry = SettingsMenuEntry;

// Builds a title with a single variant whose name is the same as its id. The pictures are the only
// part the artwork test compares.
Core::CatalogTitle TitleWith(std::string id, std::string poster, std::string backdrop) {
    Core::CatalogTitleVariant variant;
    variant.Id = std::move(id);
    variant.Name = variant.Id;
    variant.PosterUri = std::move(poster);
    variant.BackdropUri = std::move(backdrop);
    return Core::CatalogTitle({variant});
}

// Film searches answered by the first word of the text; "Broken" fails.
class ScriptedLookup : public Core::Testing::FakeMetadataProvider {
public:
    // Maps a word to the title returned for any search text containing it. The match is
    // case-sensitive, and with several matching words the first in map order wins.
    std::map<std::string, Core::CatalogTitle> Found;
    Core::Task<TitleList> SearchFilmsAsync(std::string text, std::optional<std::int32_t>, std::int32_t, Language,
                                           Core::CancellationToken) override {
        // Checked before the table, so a text with "Broken" fails even if a word in Found matches
        // too. The error travels inside the returned task instead of being thrown by the call, as
        // a failed asynchronous request would arrive.
        if (text.find("Broken") != std::string::npos) {
            return Core::Task<>::FromException<TitleList>(std::make_exception_ptr(Core::HttpRequestException("lookup down")));
        }
        for (const auto& [word, title] : Found) {
            if (text.find(word) != std::string::npos) return Core::Task<>::FromResult(TitleList{title});
        }
        // An unknown title is an empty list and not an error, which keeps "nothing found" apart
        // from "lookup failed".
        return Core::Task<>::FromResult(TitleList{});
    }
};

class CountingResolverStore : public Core::InMemoryStreamResolverStore {
public:
    // Goes up before the base class does its reset, so it counts the calls made and not the resets
    // completed.
    int Resets = 0;
    Core::Task<> ResetAsync(Core::CancellationToken token) override {
        ++Resets;
        return InMemoryStreamResolverStore::ResetAsync(token);
    }
};

// A session that is active and names no expiry time. The sign-out test only needs some non-null
// object that must be gone afterwards.
class FakeSession : public Core::IStreamSourceSession {
public:
    std::string UserName() const override { return "viewer"; }
    bool IsActive() const override { return true; }
    std::optional<std::chrono::system_clock::time_point> ExpiresAt() const override { return std::nullopt; }
};

class MaintenanceOperationTest : public SettingsPageTest {
protected:
    // The replacements have to be assigned before BuildServices, which comes last so that the
    // container is built with them. A test that changes one of these members later must call
    // BuildServices again.
    void SetUp() override {
        SettingsPageTest::SetUp();
        metadata = lookup;
        resolverStore = counting;
        extraRegistrations = [this](Core::ServiceCollection& services) {
            // Registers the object that also serves as metadata, so artwork searches and cache
            // clearing reach one instance, and the failures and titles scripted on it apply to
            // both.
            services.AddSingleton<Core::IMetadataLookup>(std::static_pointer_cast<Core::IMetadataLookup>(lookup));
            // Read when the registrations run, not when the lambda is created. This lets a test
            // set the flag after SetUp and rebuild.
            if (withAppService) {
                services.AddSingleton<AppService>(std::make_shared<AppService>(
                    settings, http, std::string("https://backend.example/"), loggers->CreateLogger("test")));
            }
        };
        BuildServices();
    }

    // Saves a history entry and waits for the write, so it is in the library before a page opens.
    // Leaving out the pictures stores an entry without artwork, which is what the refresh has to
    // fill.
    Core::WatchHistoryEntry Entry(std::string source, std::string key, std::string name,
                                  std::optional<std::string> poster = std::nullopt,
                                  std::optional<std::string> backdrop = std::nullopt) {
        Core::WatchHistoryEntry entry;
        entry.SourceId = std::move(source);
        entry.FileKey = std::move(key);
        entry.FileName = std::move(name);
        entry.Image1 = std::move(poster);
        entry.Image2 = std::move(backdrop);
        entry.Position = std::chrono::minutes(5);
        entry.Duration = std::chrono::minutes(90);
        entry.Time = std::chrono::system_clock::now();
        library->SaveWatchHistoryEntryAsync(entry).Wait();
        return entry;
    }
    // Gives nullopt when no entry has this source and key. The tests apply -> to the result
    // directly, so they may ask only for entries they saved before.
    std::optional<Core::WatchHistoryEntry> Stored(const std::string& source, const std::string& key) {
        return library->GetWatchHistoryEntryAsync(source, key).Result();
    }

    std::shared_ptr<ScriptedLookup> lookup = std::make_shared<ScriptedLookup>();
    std::shared_ptr<CountingResolverStore> counting = std::make_shared<CountingResolverStore>();
    // Has an effect only through the next BuildServices.
    bool withAppService = false;
};

// Five entries cover one outcome each: k1 is filled by a search, k2 fails, k3 already has the
// pictures found, k4 belongs to another source and k5 is filled from a remembered title. Only k1
// and k5 change, hence the count of 2.
TEST_F(MaintenanceOperationTest, TheArtworkRefreshWritesOnlyChangedEntriesOfTheSource) {
    const std::string own = source->Id();
    lookup->Found.emplace("Alpha", TitleWith("t1", "https://img/a.jpg", "https://img/a-wide.jpg"));
    lookup->Found.emplace("Gamma", TitleWith("t3", "https://img/g.jpg", "https://img/g-wide.jpg"));
    Entry(own, "k1", "Alpha.2001.1080p.mkv");
    Entry(own, "k2", "Broken.2002.mkv");
    Entry(own, "k3", "Gamma.2003.mkv", "https://img/g.jpg", "https://img/g-wide.jpg");
    // Has the same file name as k1, so a refresh that ignored the source would find artwork for it
    // as well.
    Entry("other-source", "k4", "Alpha.2001.1080p.mkv");
    // No word in Found matches "Epsilon", so the pictures of k5 can come only from the title
    // remembered under its source and key.
    lookup->RememberTitleAsync(own, "k5", TitleWith("t5", "https://img/e.jpg", "https://img/e-wide.jpg")).Wait();
    Entry(own, "k5", "Epsilon.mkv");

    // The fixture has a method called Entry too, but name lookup before :: ignores functions, so
    // this still means the alias for SettingsMenuEntry.
    OpenPage(Entry::Home);
    Click(MaintenanceStep::ArtworkRowId);
    ASSERT_TRUE(RunUntil([&] { return !Toasts().empty(); }));
    EXPECT_EQ(LastToast(), "Artwork refreshed: 2");
    EXPECT_EQ(Stored(own, "k1")->Image1, std::optional<std::string>("https://img/a.jpg"));
    EXPECT_EQ(Stored(own, "k5")->Image2, std::optional<std::string>("https://img/e-wide.jpg"));
    EXPECT_EQ(Stored(own, "k2")->Image1, std::nullopt);
    EXPECT_EQ(Stored("other-source", "k4")->Image1, std::nullopt);
}

TEST_F(MaintenanceOperationTest, ClearingTheSearchCacheReportsTheCountAndEmptiesTheRow) {
    struct Case {
        int entries;
        std::string toast;
    };
    for (const auto& c : std::vector<Case>{{0, UiTexts::SettingsSearchCacheNothing()}, {3, "Searches cleared: 3"}}) {
        // Runs zero times in the first case, which leaves the log empty and expects the "nothing"
        // toast. The second case records title-0 to title-2 and expects 3.
        for (int i = 0; i < c.entries; ++i) {
            searchLog->RecordAsync("title-" + std::to_string(i), std::chrono::system_clock::now(), 4).Wait();
        }
        auto page = OpenPage(Entry::Home);
        EXPECT_EQ(Description(page, MaintenanceStep::SearchCacheRowId), MaintenanceStep::DescribeCacheCount(c.entries));
        Click(MaintenanceStep::SearchCacheRowId);
        EXPECT_EQ(LastToast(), c.toast);
        // Read from the page that was already open, so the row must refresh itself after the
        // clearing.
        EXPECT_EQ(Description(page, MaintenanceStep::SearchCacheRowId), UiTexts::SettingsSearchCacheEmpty());
        // Closes the page so that the next case opens a new one, whose row describes the newly
        // recorded searches.
        harness.TopActivity()->Finish();
        harness.RunUntilIdle();
    }
}

TEST_F(MaintenanceOperationTest, CleaningTheCacheFolderRemovesItsFilesAndLeavesThePrivateFolder) {
    auto page = OpenPage(Entry::Maintenance);
    // The first click comes before the test has written a file and must report that there was
    // nothing to remove.
    Click(MaintenanceStep::CacheFilesRowId);
    ASSERT_TRUE(RunUntil([&] { return !Toasts().empty(); }));
    EXPECT_EQ(LastToast(), UiTexts::SettingsCacheFilesNothing());

    const auto cache = *harness.TopActivity()->GetCacheDir();
    const auto files = *harness.TopActivity()->GetFilesDir();
    const auto write = [](const std::filesystem::path& path, std::size_t bytes) {
        // An output stream does not create missing folders. The stream in the next line is a
        // temporary, closed at the end of its statement, so the bytes are on disk before the
        // click.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    };
    write(cache / "images" / "poster.jpg", 1000);
    write(cache / "subtitles" / "film.srt", 500);
    write(cache / "updates" / "package.bin", 1572);
    write(files / "logs" / "tavro.log", 10);
    write(files / "tavro.db", 10);
    // The first toast is still in the list, so waiting for a non-empty list would end at once. The
    // wait needs one toast more than this count.
    const auto before = Toasts().size();
    Click(MaintenanceStep::CacheFilesRowId);
    ASSERT_TRUE(RunUntil([&] { return Toasts().size() > before; }));
    // Only the three cache files count: 1000 + 500 + 1572 = 3072 bytes. The two files of 10 bytes
    // in the private folder would change both numbers if they were touched.
    EXPECT_EQ(LastToast(), "Files removed: 3 (" + EntryTexts::FormatByteSize(3072) + ")");
    EXPECT_FALSE(std::filesystem::exists(cache / "images" / "poster.jpg"));
    EXPECT_FALSE(std::filesystem::exists(cache / "subtitles" / "film.srt"));
    EXPECT_FALSE(std::filesystem::exists(cache / "updates" / "package.bin"));
    EXPECT_TRUE(std::filesystem::exists(files / "logs" / "tavro.log"));
    EXPECT_TRUE(std::filesystem::exists(files / "tavro.db"));
}

TEST_F(MaintenanceOperationTest, TheMetadataResetStopsAtTheFirstFailure) {
    // The lookup's cache is cleared before the resolver store is reset. With the first step
    // failing, Resets stays at 0; once the failure is lifted, the same row runs both steps.
    lookup->SetFailure("ClearCacheAsync", std::make_exception_ptr(Core::StorageError("cache locked")));
    OpenPage(Entry::Maintenance);
    Click(MaintenanceStep::MetadataResetRowId);
    EXPECT_EQ(LastToast(), "The operation failed: cache locked");
    EXPECT_EQ(counting->Resets, 0);
    lookup->SetFailure("ClearCacheAsync", nullptr);
    Click(MaintenanceStep::MetadataResetRowId);
    EXPECT_EQ(LastToast(), UiTexts::SettingsMetadataResetDone());
    EXPECT_EQ(counting->Resets, 1);
}

TEST_F(MaintenanceOperationTest, SigningOutForgetsTheAccountAndRestartsInANewTask) {
    store->SetValueAsync(AppService::SourceCredentialsKey, "token").Wait();
    AppServiceCache::SetSession(std::make_shared<FakeSession>());
    auto page = OpenPage(Entry::Account);
    // Taken after the page has opened, so only activities started by the sign-out are looked at.
    const auto mark = Mark();
    GuidedStep::Kickoff(page->SignOutAsync(), "test");
    ASSERT_TRUE(RunUntil([&] { return !StartedSince(mark).empty(); }));
    EXPECT_EQ(store->GetValueAsync(AppService::SourceCredentialsKey).Result(), std::nullopt);
    EXPECT_EQ(AppServiceCache::Session(), nullptr);
    EXPECT_FALSE(MainApplication::StartupTask().Result());
    const auto started = StartedSince(mark);
    EXPECT_EQ(started.front().GetComponent(), std::optional<std::string>(LauncherActivity::ClassName));
    // Compares the whole flag value, so an additional or a missing flag fails the test.
    EXPECT_EQ(started.front().GetFlags(), 0x10008000);
}

TEST_F(MaintenanceOperationTest, TheBackendRecordsShowOneLineEach) {
    withAppService = true;
    // SetUp built the container while the flag was still false, so it has to be built again to
    // contain the AppService.
    BuildServices();
    struct Case {
        std::string body;
        std::string message;
    };
    for (const auto& c : std::vector<Case>{
             {"[]", UiTexts::SettingsRecordsNone()},
             {R"([{"id":1,"revision":"a","title":"One","message":"first"},{"id":2,"revision":"a","title":"Two","message":"second"},{"id":3,"revision":"a","title":"Three","message":"third"}])",
              "One: first\nTwo: second\nThree: third"}}) {
        // Copies the body into the handler, because the handler stays in http after this case has
        // ended.
        http->Answer = [body = c.body](const Core::HttpRequest&) {
            Core::HttpResponse response;
            response.StatusCode = 200;
            response.Body = body;
            return response;
        };
        OpenPage(Entry::Account);
        Click(MaintenanceStep::RecordsRowId);
        ASSERT_TRUE(RunUntil([&] { return harness.ShownDialog() != nullptr; }));
        EXPECT_EQ(harness.ShownDialog()->Message(), std::optional<std::string>(c.message));
        // A dialog left open would satisfy the wait of the next case at once, and its old message
        // would be compared.
        harness.ShownDialog()->Dismiss();
        harness.TopActivity()->Finish();
        harness.RunUntilIdle();
    }
}

}  // namespace
}  // namespace Tavro::App::Tests
