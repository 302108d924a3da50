/*
 * Runs the demonstration source through the shared stream source contract and then through tests
 * of its own: search, paging, sign-in, suggestions, passwords, previews and the media folder. The
 * tests use the real file table, and several also need the clips that the build makes, as they
 * look for files on disk. Tasks are read with Result() straight away. Helpers turn a file address
 * back into a path and check that a search leads to an existing clip, which lets one test walk the
 * whole metadata catalogue. One test changes an environment variable of the process and puts it
 * back before it ends.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "core/catalogue/StreamSourceException.h"
#include "core/di/ServiceCollection.h"
#include "core/testing/contract/StreamSourceContract.h"
#include "metadata/fake/DemoMetadataProvider.h"
#include "sources/fake/DemoMediaLocation.h"
#include "sources/fake/DemoStreamSource.h"

using namespace Tavro::Core;
using namespace Tavro::Core::Testing::Contract;
using Tavro::Metadata::Fake::DemoMetadataProvider;
using namespace Tavro::Sources::Fake;

namespace {

// Feeds the typed contract suite, which takes the source and its sample inputs from Create. The
// queries are tied to the demonstration catalogue: "lant" is the beginning of a word in "Lantern
// Street", and the protected query has to keep matching a file that opens with DemoFilePassword. A
// renamed title must be changed here too.
struct DemoSourceFactory {
    static StreamSourceContractSetup Create() {
        StreamSourceContractSetup setup;
        setup.Source = std::make_shared<DemoStreamSource>();
        setup.ValidLogin = {"viewer", "any password"};
        setup.PagedQuery = "Lantern Street";
        setup.PageSize = 5;
        setup.NoMatchQuery = "zzqx nothing";
        setup.SuggestQuery = "lant";
        setup.ProtectedQuery = "Saltwind Ledger 2018";
        setup.ProtectedPassword = DemoFilePassword;
        return setup;
    }
};

// Undoes the percent encoding of a file address, so that "%20" is read as hexadecimal 20, which is
// 32, a space. An address of another scheme gives an empty path, which then fails the callers'
// is_regular_file checks.
std::string PathOf(const std::string& address) {
    const std::string scheme = "file://";
    if (address.rfind(scheme, 0) != 0) return {};
    std::string path;
    for (std::size_t i = scheme.size(); i < address.size(); ++i) {
        // Both digits must lie inside the string; a percent sign too near the end is copied as it
        // stands.
        if (address[i] == '%' && i + 2 < address.size()) {
            path.push_back(static_cast<char>(std::stoi(address.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            path.push_back(address[i]);
        }
    }
    return path;
}

// The capability is a separate interface reached by a cast across the item's type, so an item that
// does not implement it counts as unprotected.
bool IsProtected(const IStreamItem& item) {
    auto capability = dynamic_cast<const IPasswordProtectedItem*>(&item);
    return capability && capability->IsPasswordProtected();
}

// The first unprotected file of a search resolves to an existing local clip.
void ExpectPlayableFile(DemoStreamSource& source, const std::string& query) {
    auto result = source.SearchAsync(query, 0, 50).Result();
    // A fatal assertion returns only from this helper, so the calling test goes on with its next
    // title or episode.
    ASSERT_FALSE(result.Items.empty()) << "no file for '" << query << "'";
    for (const auto& item : result.Items) {
        if (IsProtected(*item)) continue;
        // No password is given here, so the resolved address has to be the link that the search
        // result already carried.
        auto link = source.ResolveProtectedLinkAsync(item, std::nullopt).Result();
        EXPECT_EQ(item->Link(), link.Address);
        EXPECT_TRUE(std::filesystem::is_regular_file(PathOf(link.Address))) << link.Address;
        return;
    }
    // Reached only when each of the up to 50 files returned was protected; such a title could not
    // be played without a password.
    ADD_FAILURE() << "only protected files for '" << query << "'";
}

// Season 1, episode 3 becomes "S01E03", the form in which the episode queries name it. Numbers
// below ten are padded to two digits, larger ones keep all of theirs.
std::string EpisodeCode(std::int32_t season, std::int32_t episode) {
    char code[16];
    std::snprintf(code, sizeof code, "S%02dE%02d", season, episode);
    return code;
}

}  // namespace

namespace Tavro::Core::Testing::Contract {
// The typed suite has to be instantiated in the namespace that defines it, because the macro
// refers to names generated there.
INSTANTIATE_TYPED_TEST_SUITE_P(Demo, StreamSourceContract, ::testing::Types<DemoSourceFactory>);
}

// Ties two separate tables together: each title of the metadata catalogue must be found by the
// source. A film is searched by name and by name with year, a series by name and by each of its
// episodes, so a title added to one table alone fails here.
TEST(DemoStreamSource, EveryCatalogueTitleFindsAFileThatPlays) {
    // Stops at once with the likely cause, instead of one failure for each title.
    ASSERT_TRUE(std::filesystem::is_directory(DemoMediaFolder())) << "the build made no demonstration media";
    DemoStreamSource source;
    DemoMetadataProvider catalogue(std::nullopt);
    std::int32_t episodes = 0;
    for (const auto& entry : catalogue.Catalogue().Titles()) {
        const auto& title = entry.Title;
        SCOPED_TRACE(title.Name());
        ExpectPlayableFile(source, title.Name());
        if (!entry.IsSeries) {
            ExpectPlayableFile(source, title.Name() + " " + std::to_string(*title.Year()));
            continue;
        }
        for (std::int32_t season = 1; season <= *title.SeasonCount(); ++season) {
            for (const auto& episode : catalogue.GetSeasonEpisodesAsync(title.Id(), season, std::nullopt).Result()) {
                ExpectPlayableFile(source, title.Name() + " " + EpisodeCode(season, episode.Episode()->Episode));
                ++episodes;
            }
        }
    }
    // Guards against a catalogue without series or episodes, with which the loop above would pass
    // without checking an episode.
    EXPECT_GT(episodes, 0);
}

// Counts the clip's streams with the external ffprobe tool and skips the test where the tool
// cannot be run.
TEST(DemoStreamSource, TheMatroskaClipHasTwoAudioTracksAndSubtitles) {
    const auto clip = DemoMediaFolder() / DemoClipMkv;
    ASSERT_TRUE(std::filesystem::is_regular_file(clip));
    // With these options ffprobe prints just one stream type on each line, such as "audio", so
    // that the lines can be counted as they are.
    const std::string command = "ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + clip.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) GTEST_SKIP() << "ffprobe is not available";
    std::map<std::string, int> counts;
    char line[64];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string type(line);
        // Cuts the line ending off. For a line of nothing but line breaks the search gives npos,
        // and npos + 1 is 0, so the whole text is erased.
        type.erase(type.find_last_not_of("\r\n") + 1);
        ++counts[type];
    }
    // popen starts a shell, which succeeds even where ffprobe is not installed; the missing tool
    // shows only in this exit status. The counts are therefore compared after it.
    if (pclose(pipe) != 0) GTEST_SKIP() << "ffprobe failed";
    EXPECT_EQ(counts["video"], 1);
    EXPECT_EQ(counts["audio"], 2);
    EXPECT_EQ(counts["subtitle"], 1);
}

TEST(DemoStreamSource, FilesLookLikeRealReleases) {
    DemoStreamSource source;
    // The limit is far above the expected number of files, so that one page holds them all and
    // neighbouring results can be compared.
    auto all = source.SearchAsync("1080p", 0, 10000).Result();
    ASSERT_GT(all.TotalCount, 100);
    std::int32_t protectedFiles = 0, nearDuplicates = 0;
    std::set<std::string> keys;
    for (std::size_t i = 0; i < all.Items.size(); ++i) {
        const auto& item = *all.Items[i];
        // insert reports false for a key already present, so this proves that keys are unique.
        EXPECT_TRUE(keys.insert(item.Key()).second);
        EXPECT_GT(item.SizeBytes(), 100LL * 1024 * 1024) << item.Name();
        if (IsProtected(item)) {
            ++protectedFiles;
            // A protected file must not reveal its address in the search result; it is given out
            // only by resolving with the password.
            EXPECT_FALSE(item.Link());
        }
        if (i > 0) {
            const auto& previous = *all.Items[i - 1];
            const double ratio = static_cast<double>(item.SizeBytes()) / static_cast<double>(previous.SizeBytes());
            // Counts neighbours in result order with different names and sizes less than one
            // percent apart, for example 1000 and 1005 MB with a ratio of 0.995. A change of the
            // result order can therefore change this count.
            if (item.Name() != previous.Name() && ratio > 0.99 && ratio < 1.01) ++nearDuplicates;
        }
    }
    EXPECT_GE(protectedFiles, 3);
    EXPECT_GE(nearDuplicates, 5);
    EXPECT_EQ(source.SearchAsync("copper meadow", 0, 50).Result().Items.front()->Name(),
              "Copper.Meadow.2012.1080p.BluRay.x264.DTS-HD.MA.5.1-PAPRSEK.mkv");
}

TEST(DemoStreamSource, ProtectedFilesResolveWithTheDemoPassword) {
    DemoStreamSource source;
    std::int32_t checked = 0;
    // Walks all pages of 100 and has no end condition of its own; the first empty page ends it. A
    // source that ignored the offset would keep this loop running.
    for (std::int32_t offset = 0;; offset += 100) {
        auto page = source.SearchAsync("web dl", offset, 100).Result();
        for (const auto& item : page.Items) {
            if (!IsProtected(*item)) continue;
            // "Demo" differs from the right password only in its capital letter, so passwords must
            // be compared with regard to case.
            EXPECT_THROW(source.ResolveProtectedLinkAsync(item, std::string("Demo")).Result(), StreamSourceException);
            auto link = source.ResolveProtectedLinkAsync(item, std::string(DemoFilePassword)).Result();
            EXPECT_TRUE(std::filesystem::is_regular_file(PathOf(link.Address)));
            ++checked;
        }
        if (page.Items.empty()) break;
    }
    EXPECT_GE(checked, 3);
}

// Pages of 7 do not divide the 48 files evenly: offsets 0 to 42 give six full pages and a last one
// of 6. The count shows that nothing is missing, the set of keys that nothing comes twice.
TEST(DemoStreamSource, PagingCoversTheWholeResultOnce) {
    DemoStreamSource source;
    const std::string query = "hollowmere";
    const auto total = source.SearchAsync(query, 0, 1).Result().TotalCount;
    ASSERT_EQ(total, 4 * 6 * 2);
    std::vector<std::string> keys;
    for (std::int32_t offset = 0; offset < total; offset += 7) {
        auto page = source.SearchAsync(query, offset, 7).Result();
        EXPECT_EQ(page.TotalCount, total);
        for (const auto& item : page.Items) keys.push_back(item->Key());
    }
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(total));
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
}

TEST(DemoStreamSource, SearchFoldsCaseDiacriticsAndPunctuation) {
    DemoStreamSource source;
    // Each query spells a catalogue title differently: in capitals, with a hyphen and a colon,
    // with diacritics, and with a dot in place of the space.
    const std::vector<std::string> queries = {"PAPER comets", "paper-comets: second", "Pápěr Čomets", "lantern.street"};
    for (const auto& query : queries) EXPECT_GT(source.SearchAsync(query, 0, 5).Result().TotalCount, 0) << query;
    // A query without a word finds nothing, rather than everything.
    EXPECT_EQ(source.SearchAsync("   ", 0, 5).Result().TotalCount, 0);
}

// Covers the two ways to a session: without a token it is active and has an empty user name, and
// with the token of a sign-in it has that user's name again. The password may be empty.
TEST(DemoStreamSource, SessionsNeedNoAccountAndAnyNameSignsIn) {
    DemoStreamSource source;
    auto anonymous = source.OpenSessionAsync(std::nullopt).Result();
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->UserName(), "");
    EXPECT_TRUE(anonymous->IsActive());
    auto signedIn = source.SignInAsync({"Jana", ""}).Result();
    ASSERT_TRUE(signedIn.Session && signedIn.SessionToken);
    EXPECT_EQ(source.OpenSessionAsync(signedIn.SessionToken).Result()->UserName(), "Jana");
    // A name of spaces alone counts as empty. Both refusals come back as an answer without a
    // session, not as an exception.
    EXPECT_FALSE(source.SignInAsync({"   ", "x"}).Result().Session);
    EXPECT_FALSE(source.OpenSessionAsync(std::string("someone-else's token")).Result());
}

TEST(DemoStreamSource, SuggestsCatalogueTitles) {
    DemoStreamSource source;
    auto suggestions = source.SuggestAsync("ember").Result();
    std::vector<std::string> texts;
    for (const auto& s : suggestions) texts.push_back(s->Text());
    // The order is part of the check. "The Ember Road" shows that a suggestion may match on a
    // later word of the title, not just on its first.
    EXPECT_EQ(texts, (std::vector<std::string>{"The Ember Road", "Ember Crossing", "Ember Homecoming"}));
    EXPECT_LE(source.SuggestAsync("t").Result().size(), DemoStreamSource::MaxSuggestions);
}

TEST(DemoStreamSource, ItemsOfAnotherSourceAreRefused) {
    DemoStreamSource source;
    // The item has the source's own item type but a key that its file table does not hold, so the
    // refusal must rest on the key and not on the type.
    auto foreign = std::make_shared<DemoStreamItem>("elsewhere", "Other.mkv", 1, std::nullopt, false);
    try {
        source.ResolveProtectedLinkAsync(foreign, std::nullopt).Result();
        ADD_FAILURE() << "a foreign item was resolved";
    } catch (const ArgumentException& error) {
        EXPECT_EQ(error.ParamName(), "item");
    }
}

TEST(DemoStreamSource, MediaFolderComesFromTheEnvironmentFirst) {
    const auto folder = std::filesystem::temp_directory_path() / "tavro-demo-media-test";
    std::filesystem::create_directories(folder);
    const char* previous = std::getenv("TAVRO_DEMO_MEDIA");
    // The value is copied, because the pointer from getenv may no longer be valid after setenv
    // changes the variable.
    const std::string saved = previous ? previous : "";
    setenv("TAVRO_DEMO_MEDIA", folder.c_str(), 1);
    EXPECT_EQ(DemoMediaFolder(), folder);
    // Created after the variable is set, since the default constructor takes the folder that holds
    // at that moment.
    DemoStreamSource source;
    auto item = source.SearchAsync("copper meadow", 0, 1).Result().Items.front();
    // No clip was put into the folder, so links are built from the folder and the clip name
    // without a look at the disk.
    EXPECT_EQ(item->Link(), FileAddress(folder / DemoClipMkv));
    // An unset variable and an empty one are different states, so one that was not set before is
    // removed rather than set to an empty text.
    if (previous) {
        setenv("TAVRO_DEMO_MEDIA", saved.c_str(), 1);
    } else {
        unsetenv("TAVRO_DEMO_MEDIA");
    }
    std::filesystem::remove_all(folder);
    EXPECT_NE(DemoMediaFolder(), folder);
}

// Registers the source once through a factory under its interface and once by its concrete type
// without a factory, and expects the container to supply both.
TEST(DemoStreamSource, IsCreatedWithoutArguments) {
    ServiceCollection services;
    services.AddSingleton<IStreamSource>([](ServiceProvider&) { return std::make_shared<DemoStreamSource>(); });
    services.AddSingleton<DemoStreamSource>();
    auto provider = services.BuildServiceProvider();
    auto source = provider->GetRequiredService<IStreamSource>();
    // typeid of the dereferenced pointer gives the dynamic type, so this looks behind the
    // interface.
    EXPECT_EQ(typeid(*source), typeid(DemoStreamSource));
    EXPECT_EQ(source->Id(), "demo");
    EXPECT_TRUE(provider->GetRequiredService<DemoStreamSource>());
}

TEST(DemoStreamSource, EveryFileHasTheClipsThumbnailSheet) {
    DemoStreamSource source;
    auto items = source.SearchAsync("ember", 0, 3).Result().Items;
    ASSERT_EQ(items.size(), 3u);
    for (const auto& item : items) {
        auto sheet = source.GetThumbnailAsync(item).Result();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->Count, DemoThumbnailFrames);
        ASSERT_GE(sheet->Image.size(), 2u);
        EXPECT_EQ(sheet->Image[0], 0xFF);  // JPEG
        EXPECT_EQ(sheet->Image[1], 0xD8);
    }
    // An unknown item gives no sheet here, whereas resolving the same item throws.
    auto foreign = std::make_shared<DemoStreamItem>("elsewhere", "Other.mkv", 1, std::nullopt, false);
    EXPECT_FALSE(source.GetThumbnailAsync(foreign).Result());
    // A second source is needed, as the folder is fixed at construction and a sheet once read is
    // kept. The item is known to it through the same file table, so only the missing folder can be
    // the reason for the empty answer.
    DemoStreamSource withoutMedia(std::filesystem::temp_directory_path() / "tavro-no-demo-media");
    EXPECT_FALSE(withoutMedia.GetThumbnailAsync(items.front()).Result());
}
