/*
 * Tests the choice of a trailer, the watch address rules, the provider's two ways to show a
 * trailer, and the search for libVLC's script. The selection and address tests run tables of cases
 * through static functions. The provider tests share a fixture whose fake opener records each
 * address, so they can tell what would have reached the browser without starting one. The script
 * test builds its folders in a temporary directory, so it does not depend on an installed VLC.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "core/Errors.h"
#include "testing/TemporaryDirectory.h"
#include "trailers/youtube/YouTubeTrailerProvider.h"
#include "trailers/youtube/YouTubeTrailerSelection.h"
#include "trailers/youtube/YouTubeWatchAddress.h"
#include "trailers/youtube/YouTubeWatchPageSupport.h"

namespace Tavro::Trailers::YouTube {
namespace {

using Core::ResolvedLink;
using Core::TrailerVideo;

// Data as the metadata provider writes it.
std::string DataOf(const std::string& type, bool official, const std::string& language,
                   const std::string& published = "2020-01-01T00:00:00.000Z") {
    // The list of name and value pairs becomes a JSON object.
    nlohmann::json data{{"type", type}, {"official", official}, {"published_at", published}};
    // An empty language leaves the member out, which gives a video of unknown language rather than
    // one with an empty text.
    if (!language.empty()) data["language"] = language;
    return data.dump();
}

// The members are filled by position, so the order here has to follow TrailerVideo's declaration.
// Passing no data stands for a video the metadata provider said nothing about.
TrailerVideo Video(std::string key, std::optional<std::string> data, std::string site = "YouTube") {
    return TrailerVideo{std::move(site), std::move(key), std::string("name"), std::move(data)};
}

// One row of the selection table; Name shows up in the failure message through SCOPED_TRACE.
struct ChoiceCase {
    const char* Name;
    std::vector<TrailerVideo> Videos;
    std::string ViewerLanguage;
    // None when no video should be picked.
    std::optional<std::string> Expected;  // key of the chosen video
};

// Most rows place the expected winner after a weaker video, so taking the first entry would fail
// them. The rows for full equals and for unreadable data do the reverse: there the first video
// must stay.
TEST(YouTubeTrailerSelectionTest, PicksTheBestTrailer) {
    const std::vector<ChoiceCase> cases = {
        {"official before not official",
         {Video("aaaaaaaaaaa", DataOf("Trailer", false, "cs")), Video("bbbbbbbbbbb", DataOf("Teaser", true, "de"))},
         "cs",
         "bbbbbbbbbbb"},
        {"trailer before teaser before other kinds",
         {Video("aaaaaaaaaaa", DataOf("Featurette", true, "en")), Video("bbbbbbbbbbb", DataOf("Teaser", true, "en")),
          Video("ccccccccccc", DataOf("Trailer", true, "en"))},
         "en",
         "ccccccccccc"},
        {"viewer's language, then English, then others",
         {Video("aaaaaaaaaaa", DataOf("Trailer", true, "de")), Video("bbbbbbbbbbb", DataOf("Trailer", true, "en")),
          Video("ccccccccccc", DataOf("Trailer", true, "cs"))},
         "cs-CZ",
         "ccccccccccc"},
        {"English when the viewer's language is missing",
         {Video("aaaaaaaaaaa", DataOf("Trailer", true, "de")), Video("bbbbbbbbbbb", DataOf("Trailer", true, "en"))},
         "cs",
         "bbbbbbbbbbb"},
        {"the newest of equals",
         {Video("aaaaaaaaaaa", DataOf("Trailer", true, "en", "2019-05-01T10:00:00.000Z")),
          Video("bbbbbbbbbbb", DataOf("Trailer", true, "en", "2021-05-01T10:00:00.000Z"))},
         "en",
         "bbbbbbbbbbb"},
        {"the first of full equals",
         {Video("aaaaaaaaaaa", DataOf("Trailer", true, "en")), Video("bbbbbbbbbbb", DataOf("Trailer", true, "en"))},
         "en",
         "aaaaaaaaaaa"},
        {"other sites and keys that are no video id do not count",
         {Video("aaaaaaaaaaa", DataOf("Trailer", true, "en"), "Vimeo"), Video("short", DataOf("Trailer", true, "en")),
          Video("bad/key?x=1", DataOf("Trailer", true, "en")), Video("ddddddddddd", DataOf("Teaser", false, ""), "youtube")},
         "en",
         "ddddddddddd"},
        {"videos without readable data still count",
         {Video("aaaaaaaaaaa", std::nullopt), Video("bbbbbbbbbbb", std::string("not json"))},
         "en",
         "aaaaaaaaaaa"},
        {"data outranks a video without it",
         {Video("aaaaaaaaaaa", std::nullopt), Video("bbbbbbbbbbb", DataOf("Teaser", false, "fr"))},
         "en",
         "bbbbbbbbbbb"},
        {"nothing to pick", {Video("aaaaaaaaaaa", DataOf("Trailer", true, "en"), "Vimeo")}, "en", std::nullopt},
        {"empty list", {}, "en", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto picked = YouTubeTrailerSelection::Pick(c.Videos, c.ViewerLanguage);
        // Only the key is compared, so the keys within a row must differ. Turning the result into
        // an optional key lets one comparison cover both a pick and no pick.
        EXPECT_EQ(picked ? std::optional<std::string>(picked->Key) : std::nullopt, c.Expected);
    }
}

TEST(YouTubeWatchAddressTest, OnlyHttpsWatchAddressesOfYouTubeCount) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", true},
        {"https://youtube.com/watch?v=dQw4w9WgXcQ", true},
        {"https://m.youtube.com/watch?v=a-_0123456Z", true},
        {"http://www.youtube.com/watch?v=dQw4w9WgXcQ", false},
        {"https://www.youtube.com/watch?v=dQw4w9WgXc", false},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=x", false},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ#t=5", false},
        {"https://www.youtube.com.evil.test/watch?v=dQw4w9WgXcQ", false},
        {"https://www.youtube.com@evil.test/watch?v=dQw4w9WgXcQ", false},
        {"https://www.youtube.com:8443/watch?v=dQw4w9WgXcQ", false},
        {"https://www.youtube.com/embed/dQw4w9WgXcQ", false},
        {"https://WWW.YOUTUBE.COM/watch?v=dQw4w9WgXcQ", false},
        {"file:///etc/passwd", false},
        {"https://www.youtube.com/watch?v=dQw4w9WgX;Q", false},
        {"", false},
    };
    for (const auto& [address, expected] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(YouTubeWatchAddress::IsWatchAddress(address), expected);
    }
    EXPECT_EQ(YouTubeWatchAddress::ForKey("dQw4w9WgXcQ"), "https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    try {
        // Too short and with characters outside the key alphabet, so it must not end up as extra
        // parameters in an address.
        YouTubeWatchAddress::ForKey("x&y=1");
        FAIL() << "an argument error was expected";
    } catch (const Core::ArgumentException& error) {
        EXPECT_EQ(error.ParamName(), "key");
    }
}

// Stands in for the system browser. It records an address even when it is set to refuse it, so
// Opened counts attempts and not successes.
class FakeWebLinkOpener final : public IWebLinkOpener {
public:
    bool OpenWebLink(const std::string& address) override {
        Opened.push_back(address);
        return Accepts;
    }
    std::vector<std::string> Opened;
    bool Accepts = true;
};

// GoogleTest creates a new fixture for each test, so each one starts with an empty record and an
// accepting opener.
class YouTubeTrailerProviderTest : public ::testing::Test {
protected:
    YouTubeTrailerProvider Make(bool playerOpensWatchPages) {
        YouTubeTrailerOptions options;
        // Setting the option explicitly keeps the provider from looking for the script, so the
        // outcome is the same on machines with and without it.
        options.PlayerOpensWatchPages = playerOpensWatchPages;
        return YouTubeTrailerProvider(opener, options);
    }
    // Shared with the provider, so a test can change Accepts or read Opened after the provider is
    // made.
    std::shared_ptr<FakeWebLinkOpener> opener = std::make_shared<FakeWebLinkOpener>();
};

TEST_F(YouTubeTrailerProviderTest, ResolvesYouTubeVideosToTheirWatchAddress) {
    auto trailers = Make(false);
    EXPECT_EQ(trailers.Name(), "YouTube");
    // The lower-case site name shows that case is ignored; the video has no data, as resolving
    // needs just the site and the key.
    const auto link = trailers.FindTrailerAsync(Video("dQw4w9WgXcQ", std::nullopt, "youtube")).Result();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->Address, "https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    EXPECT_FALSE(trailers.FindTrailerAsync(Video("dQw4w9WgXcQ", std::nullopt, "Vimeo")).Result());
    // The site is right here, so it is the key check that gives no trailer.
    EXPECT_FALSE(trailers.FindTrailerAsync(Video("../../etc", std::nullopt)).Result());

    Core::CancellationTokenSource cancel;
    // Canceled before the call: a valid video must still end in a canceled task and not in a link.
    cancel.Cancel();
    EXPECT_TRUE(trailers.FindTrailerAsync(Video("dQw4w9WgXcQ", std::nullopt), cancel.Token()).IsCanceled());
    // Finding a trailer must not open anything by itself.
    EXPECT_TRUE(opener->Opened.empty());
}

TEST_F(YouTubeTrailerProviderTest, WithoutWatchPagesInThePlayerTheEntryIsAWebLinkForTheBrowser) {
    auto trailers = Make(false);
    EXPECT_FALSE(trailers.PlaysInPlayer());
    const ResolvedLink entry = *trailers.FindTrailerAsync(Video("dQw4w9WgXcQ", std::nullopt)).Result();
    EXPECT_TRUE(trailers.IsWebLink(entry));
    EXPECT_TRUE(trailers.OpenWebLink(entry));
    EXPECT_EQ(opener->Opened, (std::vector<std::string>{"https://www.youtube.com/watch?v=dQw4w9WgXcQ"}));

    // The opener's refusal has to come back as false, not as an exception. The attempt is recorded
    // too, so the list is emptied before the next checks.
    opener->Accepts = false;
    EXPECT_FALSE(trailers.OpenWebLink(entry));

    // Nothing but a watch address reaches the browser.
    opener->Opened.clear();
    // A foreign host, plain http, a text that a command would take for an option, and a local
    // file.
    for (const char* address : {"https://evil.test/watch?v=dQw4w9WgXcQ", "http://www.youtube.com/watch?v=dQw4w9WgXcQ",
                                "--help", "file:///etc/passwd"}) {
        SCOPED_TRACE(address);
        // Not being a web link is not enough, since a caller may skip that question; OpenWebLink
        // has to refuse the entry on its own.
        EXPECT_FALSE(trailers.IsWebLink(ResolvedLink{address}));
        try {
            trailers.OpenWebLink(ResolvedLink{address});
            ADD_FAILURE() << "an argument error was expected";
        } catch (const Core::ArgumentException& error) {
            EXPECT_EQ(error.ParamName(), "entry");
        }
    }
    EXPECT_TRUE(opener->Opened.empty());
}

// The address is the same as in the browser case; only the answer of IsWebLink changes.
TEST_F(YouTubeTrailerProviderTest, WithWatchPagesInThePlayerTheEntryIsPlayable) {
    auto trailers = Make(true);
    EXPECT_TRUE(trailers.PlaysInPlayer());
    const ResolvedLink entry = *trailers.FindTrailerAsync(Video("dQw4w9WgXcQ", std::nullopt)).Result();
    EXPECT_FALSE(trailers.IsWebLink(entry));
    EXPECT_EQ(entry.Address, "https://www.youtube.com/watch?v=dQw4w9WgXcQ");
}

// The error must name the parameter. The options are left at their defaults, as the check comes
// before they decide anything.
TEST_F(YouTubeTrailerProviderTest, ARequiredOpenerIsChecked) {
    try {
        YouTubeTrailerProvider provider(nullptr);
        FAIL() << "an argument error was expected";
    } catch (const Core::ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "webLinks");
    }
}

TEST(YouTubeWatchPageSupportTest, LooksForLibVlcsYouTubeScript) {
    Testing::TemporaryDirectory root;
    const auto without = root / "without";
    const auto with = root / "with";
    const auto compiled = root / "compiled";
    for (const auto& folder : {without, with, compiled}) std::filesystem::create_directories(folder);
    // Another site's script must not count. The content of the files is irrelevant, since only
    // their names and kind are looked at.
    std::ofstream(without / "vimeo.luac") << "x";
    std::ofstream(with / "youtube.lua") << "x";
    std::ofstream(compiled / "youtube.luac") << "x";
    std::filesystem::create_directories(root / "folder" / "youtube.luac");  // a folder of that name is no script

    // The missing folder also shows that the search goes on quietly past folders that do not
    // exist.
    EXPECT_FALSE(YouTubeWatchPageSupport::IsInstalled({without, root / "missing", root / "folder"}));
    // A folder without the script must not end the search before the next one.
    EXPECT_TRUE(YouTubeWatchPageSupport::IsInstalled({without, with}));
    EXPECT_TRUE(YouTubeWatchPageSupport::IsInstalled({compiled}));
    EXPECT_FALSE(YouTubeWatchPageSupport::IsInstalled({}));

    const auto defaults = YouTubeWatchPageSupport::DefaultScriptFolders();
    // Checks one system folder only, because the entries before it depend on the environment of
    // the test run.
    EXPECT_NE(std::find(defaults.begin(), defaults.end(), std::filesystem::path("/usr/lib/x86_64-linux-gnu/vlc/lua/playlist")),
              defaults.end());
}

}  // namespace
}  // namespace Tavro::Trailers::YouTube
