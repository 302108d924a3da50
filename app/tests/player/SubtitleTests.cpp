/*
 * Exercises how the player screen finds, downloads, remembers and re-attaches subtitles, using a
 * fake provider, a local HTTP server and a temporary cache folder. Each test prepares the
 * provider's or source's answers, starts the film, then pumps the loop until a toast, a dialog or
 * a finished task shows the outcome. One fixture keeps the default test engine and the one derived
 * from it swaps in real LibVLC, because adding a track only succeeds there. The film address and
 * the service registrations must be in place before the stream starts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/player/PlayerActivity.h"
#include "app/tests/player/PlayerTestSupport.h"
#include "app/tests/player/RealEngine.h"
#include "core/catalogue/TitleIdentifiers.h"
#include "core/subtitlelogic/SubtitleFiles.h"
#include "core/testing/FakeSubtitleCandidate.h"
#include "core/testing/FakeSubtitleProvider.h"
#include "net/curl/CurlHttpClient.h"
#include "platform/widget/AlertDialog.h"
#include "playback/libvlc/LibVlcInstance.h"
#include "playback/libvlc/LibVlcPlaybackEngine.h"
#include "playback/libvlc/MediaAddressPolicy.h"
#include "app/uikit/TextFormat.h"
#include "resources/UiTexts.h"
#include "subtitles/opensubtitles/OpenSubtitlesException.h"
#include "testing/LocalHttpServer.h"
#include "testing/TemporaryDirectory.h"
#include "testing/TestClips.h"

namespace Tavro::App::Tests {
namespace {

using Core::Testing::FakeSubtitleCandidate;
using Resources::UiTexts;

constexpr const char* FilmKey = "film";
// The 2020 in this name is the only year the tests supply, and the identifier test expects it back
// as the Year of the first search request.
constexpr const char* FilmName = "Film.2020.1080p.mkv";

// One complete SubRip cue from 0.5 s to 5 s with its closing blank line, so the real engine has a
// parsable track to add.
constexpr const char* Srt = "1\n00:00:00,500 --> 00:00:05,000\nHello\n\n";

class PlayerSubtitleTest : public PlayerTest {
protected:
    // Shared with the service container, so a test can change the answers and read the recorded
    // requests of the very object the player talks to.
    std::shared_ptr<Core::Testing::FakeSubtitleProvider> provider =
        std::make_shared<Core::Testing::FakeSubtitleProvider>();
    // A real client, so a subtitle download makes an actual request to the local server.
    std::shared_ptr<Net::Curl::CurlHttpClient> http = std::make_shared<Net::Curl::CurlHttpClient>();
    Testing::LocalHttpServer server;
    Testing::TemporaryDirectory cache;
    // Playing() reads this when it adds the film, which lets a derived SetUp replace the server
    // address with a file address.
    std::string filmAddress;

    void SetUp() override {
        PlayerTest::SetUp();
        // This is a static setting, so it reaches every player screen in the process and has to be
        // reset in TearDown.
        PlayerActivity::SetSubtitleCacheFolder(cache.Path().string());
        // Only this path gets an answer here. The film's address on the same server is handed to
        // the source without a route behind it.
        server.On("GET", "/sub.srt", [](const Testing::RecordedRequest&) { return Testing::ScriptedResponse::Text(200, Srt); });
        filmAddress = server.Url("/film.mkv");
        // The lambda captures the fixture and reads provider and http when it runs, not when it is
        // assigned.
        moreRegistrations = [this](Core::ServiceCollection& services) {
            // The cast registers the fake under the interface type, which is the type that
            // consumers ask for.
            services.AddSingleton<Core::ISubtitleProvider>(std::static_pointer_cast<Core::ISubtitleProvider>(provider));
            services.AddSingleton<Core::IHttpClient>(std::static_pointer_cast<Core::IHttpClient>(http));
        };
    }

    void TearDown() override {
        // The base tears down while the cache setting still names this test's folder; only then is
        // the setting cleared for the next test.
        PlayerTest::TearDown();
        PlayerActivity::SetSubtitleCacheFolder(std::nullopt);
    }

    // Adds the film to the source and starts it. The result can be null, so callers assert on it.
    // A second start in the same test uses StartStream directly, because the film is already in
    // the source.
    std::shared_ptr<PlayerActivity> Playing() {
        source->AddFile({FilmKey, FilmName, 0, filmAddress, std::nullopt});
        return StartStream(FilmKey, FilmName);
    }

    std::vector<std::string> ToastTexts() const {
        std::vector<std::string> texts;
        for (const auto& toast : harness.Toasts()) texts.push_back(toast.Text);
        return texts;
    }

    // Compares whole texts, so a formatted message has to be passed in its final form.
    std::size_t CountToasts(const std::string& text) const {
        const auto texts = ToastTexts();
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
    }

    // Toasts show one after the other: the clock moves on while waiting for one.
    bool WaitForToast(const std::string& text, std::size_t count = 1) {
        // The first check keeps the clock still when the toast is already there. Otherwise each
        // round moves it by 500 ms and looks again. The count is a total over the whole test, so a
        // caller expecting a new toast passes the earlier count plus one.
        return RunUntil([&] {
            if (CountToasts(text) >= count) return true;
            harness.Advance(std::chrono::milliseconds(500));
            return CountToasts(text) >= count;
        });
    }

    // Reads the history entry of the film. An absent entry and an entry without a subtitle both
    // give nullopt, so callers can't tell the two apart.
    std::optional<std::string> RememberedReference() {
        const auto entry = library->GetWatchHistoryEntryAsync(source->Id(), FilmKey).Result();
        return entry ? entry->SubtitleReference : std::nullopt;
    }

    static std::shared_ptr<const Core::ISubtitleCandidate> Candidate(std::string id, std::string name,
                                                                     std::string language) {
        return std::make_shared<FakeSubtitleCandidate>(std::move(id), std::move(name), std::move(language));
    }
};

TEST_F(PlayerSubtitleTest, TheSourcesOwnFilesAreOfferedAndTheProviderIsNotAsked) {
    // The name repeats the film's stem, Film.2020.1080p, and adds a language part before the
    // extension.
    source->AddFile({"sub-en", "Film.2020.1080p.en.srt", 0, server.Url("/film.en.srt"), std::nullopt});
    // The provider has a result ready, so the dialog alone would not prove where its rows came
    // from. The empty request list below does.
    provider->SetCandidates({Candidate("p1", "Provider subtitle", "en")});
    auto player = Playing();
    ASSERT_TRUE(player);
    player->StartSubtitleSearchAsync();
    RunLoop();
    auto dialog = harness.ShownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(provider->SearchRequests().empty());
    EXPECT_EQ(CountToasts(UiTexts::PlayerSubtitleSearching()), 1u);
    // Closing without a choice and running the loop once more lets the screen handle the dismissal
    // before teardown.
    dialog->Dismiss();
    RunLoop();
}

TEST_F(PlayerSubtitleTest, AnEmptyFirstAnswerWithAnIdentifierAsksOnceMoreByIdentifiersOnly) {
    Core::CatalogTitleVariant film;
    // The same id has to appear in the title, in the identifier entry and in player->TitleId,
    // since it is the only link between the playing file and its metadata.
    film.Id = "tt-film";
    film.Name = "Film";
    metadata->AddTitle(Core::CatalogTitle({film}));
    metadata->SetIdentifiers("tt-film", Core::TitleIdentifiers{"tt0000001", "603"});
    auto player = Playing();
    ASSERT_TRUE(player);
    player->TitleId = "tt-film";
    player->StartSubtitleSearchAsync();
    ASSERT_TRUE(WaitForToast(UiTexts::PlayerSubtitleNotFound()));
    const auto requests = provider->SearchRequests();
    // An assertion and not an expectation, because the lines below index both requests.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Title, "Film");
    EXPECT_EQ(requests[0].Year, 2020);
    EXPECT_EQ(requests[0].PrimaryId, "tt0000001");
    EXPECT_EQ(requests[0].Languages, (std::vector<std::string>{"cs", "en"}));
    // Comparing the whole object also covers the fields left at their defaults: a title or year
    // sent along in the second request would make it unequal.
    Core::SubtitleSearchRequest second;
    second.PrimaryId = "tt0000001";
    second.SecondaryId = "603";
    second.Languages = {"cs", "en"};
    EXPECT_EQ(requests[1], second);
}

TEST_F(PlayerSubtitleTest, WithoutIdentifiersAnEmptyAnswerIsNotAskedAgain) {
    auto player = Playing();
    ASSERT_TRUE(player);
    player->StartSubtitleSearchAsync();
    ASSERT_TRUE(WaitForToast(UiTexts::PlayerSubtitleNotFound()));
    // The not-found toast closes the search. In the test above it comes after the repeated
    // request, so one request at this point means that no repeat was made.
    EXPECT_EQ(provider->SearchRequests().size(), 1u);
}

TEST_F(PlayerSubtitleTest, AFailingSearchShowsOneFailureAndNoNotFound) {
    struct Case {
        const char* name;
        std::exception_ptr error;
    };
    // Two unrelated exception types must end in the same single toast.
    const std::vector<Case> cases = {
        {"service refusal", std::make_exception_ptr(Subtitles::OpenSubtitles::OpenSubtitlesException("quota"))},
        {"transport", std::make_exception_ptr(Core::HttpRequestException("refused"))},
    };
    auto player = Playing();
    ASSERT_TRUE(player);
    // Both cases run on one player, so the second also shows that a failed search does not block
    // the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Toasts pile up over the cases: the first starts from 0 and expects 1, the second starts
        // from 1 and expects 2.
        const auto failuresBefore = CountToasts(UiTexts::PlayerSubtitleFailure());
        provider->SetSearchFailure(c.error);
        auto search = player->StartSubtitleSearchAsync();
        ASSERT_TRUE(RunUntil([&] { return search.IsCompleted(); }));
        EXPECT_TRUE(WaitForToast(UiTexts::PlayerSubtitleFailure(), failuresBefore + 1));
        // Ten more seconds on the test clock give a queued duplicate or a late not-found toast
        // time to show before the exact counts.
        harness.Advance(std::chrono::seconds(10));
        EXPECT_EQ(CountToasts(UiTexts::PlayerSubtitleFailure()), failuresBefore + 1);
        EXPECT_EQ(CountToasts(UiTexts::PlayerSubtitleNotFound()), 0u);
    }
}

TEST_F(PlayerSubtitleTest, ResultsAreLabelledWithLanguageAndOutOfListChoicesDoNothing) {
    // The second candidate has an empty language and so must appear without a bracketed prefix,
    // while "en" becomes "[EN] ".
    provider->SetCandidates({Candidate("p1", "Film.2020.srt", "en"), Candidate("p2", "Plain", "")});
    auto player = Playing();
    ASSERT_TRUE(player);
    player->StartSubtitleSearchAsync();
    ASSERT_TRUE(RunUntil([&] { return harness.ShownDialog() != nullptr; }));
    auto dialog = harness.ShownDialog();
    const auto texts = dialog->Items();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "[EN] Film.2020.srt");
    EXPECT_EQ(texts[1], "Plain");
    dialog->Dismiss();
    RunLoop();
    EXPECT_TRUE(provider->DownloadedIds().empty());
}

TEST_F(PlayerSubtitleTest, AnEngineThatIsNotLibVlcShowsTheFailureAndRemembersNothing) {
    provider->SetCandidates({Candidate("p1", "Film.2020.srt", "en")});
    provider->SetDownload("p1", Core::SubtitleDownload{server.Url("/sub.srt")});
    auto player = Playing();
    ASSERT_TRUE(player);
    // Calls the download step directly, without search or dialog, so the returned task marks the
    // end of the whole attempt.
    auto add = player->AddProviderSubtitleAsync(Candidate("p1", "Film.2020.srt", "en"));
    ASSERT_TRUE(RunUntil([&] { return add.IsCompleted(); }));
    EXPECT_TRUE(WaitForToast(UiTexts::PlayerSubtitleFailure()));
    EXPECT_EQ(RememberedReference(), std::nullopt);
    // The file was fetched under the stream's hashed name and stays.
    const auto name = Core::SubtitleFiles::BuildFileName(source->Id(), FilmKey);
    // BuildFileName gives the same name for the same source and key, so the test can look the file
    // up without being told its name by the player.
    EXPECT_TRUE(Core::SubtitleFiles::FindExisting(cache.Path().string(), name));
}

// ---- with the real engine ----

class PlayerSubtitleEngineTest : public PlayerSubtitleTest {
protected:
    void SetUp() override {
        // Has to run first, because it sets the server address that is replaced below.
        PlayerSubtitleTest::SetUp();
        const auto clips = Testing::TestClips::Make(Testing::TestClips::SharedFolder());
        // The engine loads downloaded subtitles from disk, so its instance is given the cache
        // folder they are written to.
        instance = MakeTestEngineInstance(loggers, {cache.Path()});
        makeEngine = EngineMakerFor(instance);
        filmAddress = Playback::LibVlc::MediaAddressPolicy::ToFileAddress(clips.LongMatroska);
    }

    void TearDown() override {
        PlayerSubtitleTest::TearDown();
        // Each engine gets at most ten seconds to shut down, so one that hangs delays the run but
        // can't block it for good.
        for (const auto& engine : engines) engine->DisposeAsync().Wait(std::chrono::seconds(10));
        engines.clear();
    }

    // TearDown drops the fixture's engines before this reference goes away with the fixture.
    std::shared_ptr<Playback::LibVlc::LibVlcInstance> instance;
};

TEST_F(PlayerSubtitleEngineTest, ADownloadedSubtitleIsAddedRememberedAndAttachedAtTheNextStart) {
    provider->SetCandidates({Candidate("p1", "Film.2020.srt", "en")});
    provider->SetDownload("p1", Core::SubtitleDownload{server.Url("/sub.srt")});
    auto player = Playing();
    ASSERT_TRUE(player);
    // The track count is taken only once playback runs. Taken earlier, one of the clip's own
    // tracks turning up late could pass for the added subtitle.
    ASSERT_TRUE(RunUntil([&] { return player->Engine->State() == Core::PlaybackEngineState::Playing; }));
    const auto tracksBefore = player->Engine->SubtitleTracks().size();
    auto add = player->AddProviderSubtitleAsync(Candidate("p1", "Film.2020.srt", "en"));
    ASSERT_TRUE(RunUntil([&] { return add.IsCompleted(); }));
    EXPECT_TRUE(WaitForToast(TextFormat::Format(UiTexts::PlayerSubtitleAdded(), std::string("Film.2020.srt"))));
    ASSERT_TRUE(RunUntil([&] { return player->Engine->SubtitleTracks().size() > tracksBefore; }));
    const auto reference = RememberedReference();
    ASSERT_TRUE(reference);
    EXPECT_TRUE(Core::SubtitleFiles::IsDownloadedReference(*reference));
    player->Finish();
    RunLoop();

    // Taken before the restart and compared at the end, because re-attaching a remembered subtitle
    // must be silent for the viewer and leave only log lines.
    const auto toasts = harness.Toasts().size();
    auto again = StartStream(FilmKey, FilmName);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->StartSubtitleAttached);
    ASSERT_TRUE(RunUntil([&] { return LogsContain("Remembered subtitle"); }));
    EXPECT_TRUE(LogsContain("added"));
    EXPECT_EQ(harness.Toasts().size(), toasts);
}

TEST_F(PlayerSubtitleEngineTest, AMissingFileIsOnlyLoggedAndAHostileReferenceReadsNothing) {
    auto player = Playing();
    ASSERT_TRUE(player);
    // The unchecked cast holds because this fixture's makeEngine produces LibVLC engines.
    auto engine = std::static_pointer_cast<Playback::LibVlc::LibVlcPlaybackEngine>(player->Engine);
    const auto toasts = harness.Toasts().size();
    // A well-formed reference for a key that never had a download, so it passes the format check
    // and fails only at the file lookup.
    const auto gone = Core::SubtitleFiles::ToReference(Core::SubtitleFiles::BuildFileName(source->Id(), "other"));
    auto missing = player->AttachStartSubtitlesAsync(gone, engine, {});
    RunLoop();
    EXPECT_TRUE(missing.IsCompleted());
    EXPECT_TRUE(LogsContain("is gone"));

    // A reference that reaches out of the cache folder is no downloaded reference: it goes to the
    // source as a key, which knows no such file.
    const auto outside = cache.Path() / ".." / "outside.srt";
    // The file really exists outside the folder, so the unchanged track count below means that it
    // was not loaded, not that there was nothing to load.
    std::ofstream(outside) << Srt;
    const std::string hostile = std::string(Core::SubtitleFiles::ReferencePrefix) + "../outside.srt";
    EXPECT_FALSE(Core::SubtitleFiles::IsDownloadedReference(hostile));
    const auto tracks = engine->SubtitleTracks().size();
    auto attach = player->AttachStartSubtitlesAsync(hostile, engine, {});
    ASSERT_TRUE(RunUntil([&] { return attach.IsCompleted(); }));
    (void)attach.Exception();  // the source refuses the unknown key
    RunLoop();
    EXPECT_EQ(engine->SubtitleTracks().size(), tracks);
    EXPECT_FALSE(LogsContain("outside.srt: added"));
    EXPECT_EQ(harness.Toasts().size(), toasts);
    // The file lies beside the temporary folder, so it is removed by hand. The error_code overload
    // keeps a failed removal from throwing.
    std::error_code ignored;
    std::filesystem::remove(outside, ignored);
}

}  // namespace
}  // namespace Tavro::App::Tests
