/*
 * Checks how the provider turns a search request into a query, how it reads and ranks the entries
 * of the answer, and which calls must end without any request. Most tests script the log-in and
 * search answers, run SearchAsync, and compare either the recorded query or the order of the
 * returned file ids. The tables run their cases through one provider, so the session of the first
 * search serves the later ones, and what differs per case is scripted or cleared inside the loop.
 * The remaining tests cover the match figures, a provider without options, cancelled calls and bad
 * arguments.
 */
#include "subtitles/opensubtitles/tests/OpenSubtitlesFixture.h"

#include "core/testing/FakeSubtitleCandidate.h"

namespace Tavro::Subtitles::OpenSubtitles::Tests {
namespace {

using Core::SubtitleSearchRequest;

// The query is compared as one string, so the order of the parameters, the letter case and the
// encoding are all part of what is checked.
struct QueryCase {
    const char* Name;
    SubtitleSearchRequest Request;
    const char* Query;  // the exact query sent; nullptr = no request at all
};

SubtitleSearchRequest Make(std::optional<std::string> title, std::optional<std::int32_t> year,
                           std::optional<std::int32_t> season, std::optional<std::int32_t> episode,
                           std::optional<std::string> primary, std::optional<std::string> secondary,
                           std::vector<std::string> languages, std::optional<std::string> hash = std::nullopt) {
    SubtitleSearchRequest request;
    request.Title = std::move(title);
    request.Year = year;
    request.Season = season;
    request.Episode = episode;
    request.PrimaryId = std::move(primary);
    request.SecondaryId = std::move(secondary);
    request.Languages = std::move(languages);
    request.FileHash = std::move(hash);
    // A hash comes with a file size, as for a real file. No expected query contains the size, so
    // the hash cases also show that it is not sent.
    if (request.FileHash) request.FileSize = 12909756;
    return request;
}

// One criterion identifies the film or series: the IMDb id first, then the TMDb id, then the
// title. For an episode the ids are those of the series and go out under the parent_ names, with
// season and episode number beside them. A valid hash is added to the criterion or stands alone.
// The year goes only with a film's title, and languages alone are no reason to ask.
TEST_F(OpenSubtitlesTest, SearchSendsTheCanonicalQueryForEachKindOfRequest) {
    // Values are normalised before they are sent: "tt0133093" becomes 133093, "00603" becomes 603,
    // the hash is put in lower case, and "  The Matrix " becomes the+matrix. Of the languages PT,
    // zh, en, en, "x!" and "", the first two map to pt-br and zh-cn, the repeated en is sent once
    // and the last two are dropped, which leaves en,pt-br,zh-cn after sorting. An id without a
    // usable number, such as tt0000000 or movie:949, counts as absent, so Heat is searched by
    // title and year.
    const std::vector<QueryCase> cases = {
        {"film by IMDb id (preferred to the TMDb id and the title)",
         Make("The Matrix", 1999, {}, {}, "tt0133093", "603", {"en", "cs"}, "8E245D9679D31E12"),
         "imdb_id=133093&languages=cs,en&moviehash=8e245d9679d31e12"},
        {"film by TMDb id", Make("The Matrix", 1999, {}, {}, {}, "00603", {"en"}), "languages=en&tmdb_id=603"},
        {"episode by the series' IMDb id", Make("Show", 2011, 1, 2, "tt0944947", "1399", {"en"}),
         "episode_number=2&languages=en&parent_imdb_id=944947&season_number=1"},
        {"episode by the series' TMDb id", Make({}, {}, 3, 10, {}, "1399", {"en"}),
         "episode_number=10&languages=en&parent_tmdb_id=1399&season_number=3"},
        {"film by title and year", Make("  The Matrix ", 1999, {}, {}, {}, {}, {"en"}),
         "languages=en&query=the+matrix&year=1999"},
        {"episode by title, without the year", Make("Game of Thrones", 2011, 1, 2, {}, {}, {"en"}),
         "episode_number=2&languages=en&query=game+of+thrones&season_number=1"},
        {"file hash alone", Make({}, {}, {}, {}, {}, {}, {}, "8e245d9679d31e12"), "moviehash=8e245d9679d31e12"},
        {"languages mapped, sorted and deduplicated", Make("x", {}, {}, {}, {}, {}, {"PT", "zh", "en", "en", "x!", ""}),
         "languages=en,pt-br,zh-cn&query=x"},
        {"unusable ids fall back to the title", Make("Heat", 1995, {}, {}, "tt0000000", "movie:949", {"en"}),
         "languages=en&query=heat&year=1995"},
        {"nothing to search by", Make({}, 1999, {}, {}, {}, {}, {"en"}), nullptr},
        {"a malformed hash is no criterion", Make("  ", {}, {}, {}, {}, {}, {"en"}, "xyz"), nullptr},
    };
    AnswerLogin();
    AnswerSearch({});
    auto& subtitles = MakeProvider();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Requests of earlier cases would otherwise still be recorded, and the count of one below
        // would fail from the second case on.
        server.ClearRequests();
        const auto found = Await(subtitles.SearchAsync(c.Request));
        EXPECT_TRUE(found.empty());
        const auto searches = server.RequestsTo("GET", "/api/v1/subtitles");
        // Here the absence of a request is the whole expectation; the empty result alone would not
        // prove it, since the scripted answer is empty too.
        if (c.Query == nullptr) {
            EXPECT_TRUE(searches.empty());
            continue;
        }
        // An assertion rather than an expectation, because the next line reads the first element.
        ASSERT_EQ(searches.size(), 1u);
        EXPECT_EQ(searches[0].Query, c.Query);
    }
}

TEST_F(OpenSubtitlesTest, SearchSendsTheServiceHeaders) {
    AnswerLogin("token-1");
    AnswerSearch({Entry(777, "en", "The.Matrix.1999.1080p")});
    auto& subtitles = MakeProvider();
    EXPECT_EQ(subtitles.Name(), "OpenSubtitles");
    EXPECT_TRUE(subtitles.IsConfigured());

    const auto found = Await(subtitles.SearchAsync(FilmRequest()));
    ASSERT_EQ(found.size(), 1u);
    // The candidate's id is the file id, which a download needs, and not the subtitle id 1777 that
    // the entry also carries.
    EXPECT_EQ(found[0]->Id(), "777");
    EXPECT_EQ(found[0]->DisplayName(), "The.Matrix.1999.1080p");
    EXPECT_EQ(found[0]->Language(), "en");
    // The entry says nothing about the length of the video, so the candidate leaves it unknown
    // rather than zero.
    EXPECT_EQ(found[0]->VideoLength(), std::nullopt);

    const auto search = server.RequestsTo("GET", "/api/v1/subtitles").at(0);
    EXPECT_EQ(search.Header("Api-Key"), AppKey);
    EXPECT_EQ(search.Header("Authorization"), "Bearer token-1");
    EXPECT_EQ(search.Header("Accept"), "application/json");
    ASSERT_TRUE(search.Header("User-Agent"));
    // rfind with position 0 only matches at the start, so this is a prefix check that leaves the
    // version after "Tavro v" open.
    EXPECT_EQ(search.Header("User-Agent")->rfind("Tavro v", 0), 0u) << *search.Header("User-Agent");
}

TEST_F(OpenSubtitlesTest, WithoutAnAccountSearchUsesTheAccessKeyAlone) {
    AnswerSearch({Entry(1, "en", "A")});
    OpenSubtitlesOptions options = Options();
    // Empty strings count as no account, so the provider does not even try to log in. No log-in
    // answer is scripted for that reason.
    options.UserName = "";
    options.Password = "";
    auto& subtitles = MakeProvider(options);
    EXPECT_EQ(Await(subtitles.SearchAsync(FilmRequest())).size(), 1u);
    EXPECT_TRUE(server.RequestsTo("POST", "/api/v1/login").empty());
    // Header gives an optional; false means that the header was not sent at all, not that it was
    // empty.
    EXPECT_FALSE(server.RequestsTo("GET", "/api/v1/subtitles").at(0).Header("Authorization"));
}

// Expected holds the file ids in the order in which the provider must return them.
struct RankCase {
    const char* Name;
    std::vector<Json> Entries;
    std::vector<std::string> Languages;
    std::vector<std::int64_t> Expected;
};

// The criteria apply one after the other, and a later one decides only between entries that are
// equal so far: hash match, place of the language in the request, trusted upload, kind of
// translation, number of downloads, and at last the order in the answer.
TEST_F(OpenSubtitlesTest, ResultsAreRankedAndTiesKeepTheServiceOrder) {
    // The cases set a stronger criterion against a weaker one where they can. The Czech entry with
    // a hash match beats the English one although English is wanted first, and a trusted upload
    // with 5 downloads beats another with 1000. The wanted "pt" must match an entry marked
    // "pt-BR". In the last case the ids 3, 1, 2 are out of numeric order on purpose, so sorting by
    // id would show.
    const std::vector<RankCase> cases = {
        {"hash match before the wanted language",
         {Entry(1, "en", "a"), Entry(2, "cs", "b", {{"moviehash_match", true}})},
         {"en", "cs"},
         {2, 1}},
        {"wanted languages in the viewer's order, others last",
         {Entry(1, "de", "a"), Entry(2, "cs", "b"), Entry(3, "en", "c")},
         {"en", "cs"},
         {3, 2, 1}},
        {"language compared as the service writes it", {Entry(1, "en", "a"), Entry(2, "pt-BR", "b")}, {"pt", "en"}, {2, 1}},
        {"trusted uploads first",
         {Entry(1, "en", "a", {{"download_count", 1000}}), Entry(2, "en", "b", {{"from_trusted", true}, {"download_count", 5}})},
         {"en"},
         {2, 1}},
        {"human before AI before machine translation",
         {Entry(1, "en", "a", {{"machine_translated", true}}), Entry(2, "en", "b", {{"ai_translated", true}}),
          Entry(3, "en", "c")},
         {"en"},
         {3, 2, 1}},
        {"more downloads first", {Entry(1, "en", "a", {{"download_count", 5}}), Entry(2, "en", "b", {{"download_count", "50"}})},
         {"en"},
         {2, 1}},
        {"equal entries keep their order", {Entry(3, "en", "a"), Entry(1, "en", "b"), Entry(2, "en", "c")}, {"en"}, {3, 1, 2}},
    };
    AnswerLogin();
    auto& subtitles = MakeProvider();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Scripted anew for each case; the provider, and with it the session, stays the same.
        AnswerSearch(c.Entries);
        SubtitleSearchRequest request = FilmRequest();
        request.Languages = c.Languages;
        EXPECT_EQ(FileIds(Await(subtitles.SearchAsync(request))), c.Expected);
    }
}

// One odd entry must cost neither the whole answer nor the other entries. What cannot be
// downloaded is left out, and what merely lacks a field is kept with a substitute.
TEST_F(OpenSubtitlesTest, AnswersAreReadDefensively) {
    Json stringIds = Entry(0, "en", "Numbers.As.Text");
    // Numbers may arrive as text: "901" must come out as file id 901, and the count "12" below as
    // 12.
    stringIds["attributes"]["files"] = Json::array({Json{{"file_id", "901"}, {"cd_number", "1"}, {"file_name", "x.srt"}}});
    stringIds["attributes"]["download_count"] = "12";
    Json noFiles = Entry(902, "en", "No.Files");
    // An entry without a file has no file id to ask for, so it is dropped, whether the list is
    // empty or null.
    noFiles["attributes"]["files"] = Json::array();
    Json nullFiles = Entry(903, "en", "Null.Files");
    nullFiles["attributes"]["files"] = nullptr;
    Json twoParts = Entry(0, "en", "Two.Parts");
    // The second part is listed first on purpose. The expected id is 904, so the part with
    // cd_number 1 stands for the entry, not the first one in the list.
    twoParts["attributes"]["files"] = Json::array({Json{{"file_id", 905}, {"cd_number", 2}, {"file_name", "cd2.srt"}},
                                                   Json{{"file_id", 904}, {"cd_number", 1}, {"file_name", "cd1.srt"}}});
    Json fileNameOnly = Entry(906, "", "");
    fileNameOnly["attributes"]["release"] = nullptr;
    fileNameOnly["attributes"]["language"] = nullptr;
    // With the release null, the file name serves as the display name.
    fileNameOnly["attributes"]["files"][0]["file_name"] = "Only.The.File.srt";
    Json titleOnly = Entry(907, "en", "");
    titleOnly["attributes"]["files"][0]["file_name"] = "";
    // With release and file name both empty, the title of the film is the last choice. The null
    // year beside it must not upset the reading.
    titleOnly["attributes"]["feature_details"] = {{"title", "The Title"}, {"year", nullptr}};
    Json noAttributes{{"id", "908"}, {"type", "subtitle"}};
    // Has the same file id as fileNameOnly. The first of the two is kept, which the display name
    // checked below proves.
    Json duplicate = Entry(906, "en", "Duplicate");

    AnswerLogin();
    AnswerSearch({stringIds, noFiles, nullFiles, twoParts, fileNameOnly, titleOnly, noAttributes, duplicate});
    const auto found = Await(MakeProvider().SearchAsync(FilmRequest()));
    // Eight entries go in and four come out. 906 stood before 907 in the answer but ends last,
    // because its empty language is not among the wanted ones.
    ASSERT_EQ(FileIds(found), (std::vector<std::int64_t>{901, 904, 907, 906}));
    const auto& numbers = std::dynamic_pointer_cast<const OpenSubtitlesCandidate>(found[0])->Subtitle();
    EXPECT_EQ(numbers.DownloadCount, 12);
    EXPECT_EQ(found[1]->DisplayName(), "Two.Parts");
    EXPECT_EQ(found[2]->DisplayName(), "The Title");
    EXPECT_EQ(found[3]->DisplayName(), "Only.The.File.srt");
    EXPECT_EQ(found[3]->Language(), "");
}

TEST_F(OpenSubtitlesTest, SearchResultsForThePlayerFollowTheMatchFigure) {
    using Core::Testing::FakeSubtitleCandidate;
    using std::chrono::minutes;
    const OpenSubtitlesProvider::Candidates candidates = {
        std::make_shared<FakeSubtitleCandidate>("1", "Unknown length", "en"),
        std::make_shared<FakeSubtitleCandidate>("2", "Close", "cs", minutes(90)),
        std::make_shared<FakeSubtitleCandidate>("3", "Exact", "en", minutes(100)),
    };
    // Against a video of 100 minutes, the candidate of 100 minutes gets the figure 100 and the one
    // of 90 minutes gets 90. The one of unknown length gets no figure and moves from first to last
    // place.
    const auto results = OpenSubtitlesProvider::ToSearchResults(candidates, minutes(100));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].DisplayName, "Exact");
    EXPECT_EQ(results[0].MatchFigure, 100);
    EXPECT_EQ(results[1].DisplayName, "Close");
    EXPECT_EQ(results[1].Language, "cs");
    EXPECT_EQ(results[1].MatchFigure, 90);
    EXPECT_EQ(results[2].MatchFigure, std::nullopt);
    // The result holds the very candidate that was passed in, so it can be handed back for a
    // download.
    EXPECT_EQ(results[2].Candidate, candidates[0]);
    EXPECT_EQ(results[2].SourceFile, nullptr);

    const auto unknown = OpenSubtitlesProvider::ToSearchResults(candidates, std::nullopt);
    EXPECT_EQ(unknown[0].DisplayName, "Unknown length");  // no figures: the provider's order stays
}

TEST_F(OpenSubtitlesTest, WithoutOptionsNothingIsOfferedAndTheLogSaysSo) {
    // Without options the provider logs through the process-wide factory.
    const auto previous = Core::LoggerFactory::Default();
    // Swapped in before the provider is built, so that its lines end up in this fixture's sink.
    Core::LoggerFactory::SetDefault(loggers);
    auto& subtitles = MakeProvider(std::nullopt);
    // The default is shared by the whole process, so it is put back as soon as the provider exists
    // and other tests are not affected.
    Core::LoggerFactory::SetDefault(previous);
    EXPECT_FALSE(subtitles.IsConfigured());
    // A search without a setup gives an empty list, while a download, which the viewer asked for
    // by name, fails with a message.
    EXPECT_TRUE(Await(subtitles.SearchAsync(FilmRequest())).empty());
    const auto candidate = std::make_shared<OpenSubtitlesCandidate>(OpenSubtitlesSubtitle{777});
    const auto error = AwaitFailure<OpenSubtitlesException>(subtitles.DownloadAsync(candidate));
    EXPECT_NE(std::string(error.what()).find("not set up"), std::string::npos);
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_TRUE(sink->Contains("not set up"));
}

TEST_F(OpenSubtitlesTest, ACancelledCallAsksNothing) {
    AnswerLogin();
    AnswerSearch({});
    auto& subtitles = MakeProvider();
    Core::CancellationTokenSource cancel;
    // Cancelled before either call starts, so nothing may be sent, not even the log-in.
    cancel.Cancel();
    const auto search = subtitles.SearchAsync(FilmRequest(), cancel.Token());
    const auto download = subtitles.DownloadAsync(std::make_shared<OpenSubtitlesCandidate>(OpenSubtitlesSubtitle{7}),
                                                  cancel.Token());
    // Waits on the state instead of using Await, which would go on to ask the cancelled task for
    // its result.
    ASSERT_TRUE(search.State()->WaitCompleted(Hang));
    ASSERT_TRUE(download.State()->WaitCompleted(Hang));
    EXPECT_TRUE(search.IsCanceled());
    EXPECT_TRUE(download.IsCanceled());
    EXPECT_EQ(server.RequestCount(), 0u);
}

// Bad constructor arguments throw at once, whereas a bad candidate is reported through the
// returned task, so the caller of DownloadAsync finds the error when it awaits.
TEST_F(OpenSubtitlesTest, ArgumentsAreChecked) {
    EXPECT_THROW(OpenSubtitlesProvider(nullptr, Options(), http), Core::ArgumentNullException);
    EXPECT_THROW(OpenSubtitlesProvider(store, Options(), nullptr), Core::ArgumentNullException);
    OpenSubtitlesOptions badBase = Options();
    // The base address must be an HTTP one; another scheme is turned down when the provider is
    // built, before any request.
    badBase.BaseAddress = "ftp://example.test";
    EXPECT_THROW(OpenSubtitlesProvider(store, badBase, http), Core::ArgumentException);

    auto& subtitles = MakeProvider();
    const auto none = AwaitFailure<Core::ArgumentNullException>(subtitles.DownloadAsync(nullptr));
    EXPECT_EQ(none.ParamName(), "candidate");
    // A candidate of another class has no file id that this provider could ask for, so it is
    // refused as an argument before a log-in or a download request.
    const auto foreign = std::make_shared<Core::Testing::FakeSubtitleCandidate>("source-key", "x", "en");
    EXPECT_EQ(AwaitFailure<Core::ArgumentException>(subtitles.DownloadAsync(foreign)).ParamName(), "candidate");
    EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace
}  // namespace Tavro::Subtitles::OpenSubtitles::Tests
