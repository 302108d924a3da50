/*
 * Pins down, by input and expected output, the rules that turn names, queries and track data into
 * search texts, keys, labels and choices. Title and Parsed build the catalogue titles and parsed
 * names that several tests feed in, and many cases pair an ordinary input with its empty, absent
 * or out-of-range neighbour. The tests share no state, so they can run in whatever order. Only the
 * last one goes through a settings store, where each write has to finish before the read that
 * depends on it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/search/CardMarks.h"
#include "core/search/CatalogKeys.h"
#include "core/search/CatalogText.h"
#include "core/search/DisplayModeSelector.h"
#include "core/search/EpisodeCode.h"
#include "core/search/EpisodeNavigation.h"
#include "core/search/FileNameFacts.h"
#include "core/search/MediaLabel.h"
#include "core/search/SearchTextBuilder.h"
#include "core/search/StreamNames.h"
#include "core/search/SuggestionQuery.h"
#include "core/search/TitleMatching.h"
#include "core/search/TitleQueries.h"
#include "core/search/TitleReference.h"
#include "core/search/TrackChoices.h"
#include "core/settingobjects/TrackChoiceSetting.h"
#include "core/testing/InMemoryAppSettings.h"

namespace Tavro::Core {
namespace {

using namespace std::chrono_literals;
using std::nullopt;
using Opt = std::optional<std::string>;

// Wraps a single variant, so no fallback between variants can hide a value: a test sees just the
// fields it passed. Arguments left out stay empty, which the tests use for "not known".
CatalogTitle Title(std::string id, std::string name, std::optional<std::int32_t> year = nullopt,
                   std::optional<TitleEpisode> episode = nullopt, std::optional<std::int32_t> seasons = nullopt,
                   std::optional<std::string> alternative = nullopt) {
    CatalogTitleVariant variant;
    variant.Id = std::move(id);
    variant.Name = std::move(name);
    variant.Year = year;
    variant.Episode = episode;
    variant.SeasonCount = seasons;
    variant.AlternativeName = std::move(alternative);
    return CatalogTitle({variant});
}

// Season and episode come before year here, while ParsedTitle is braced with year second, so the
// values are reordered on the way. Parsed("Show", 2, 3) is season 2, episode 3 with no year.
ParsedTitle Parsed(std::string title, std::optional<std::int32_t> season = nullopt,
                   std::optional<std::int32_t> episode = nullopt, std::optional<std::int32_t> year = nullopt) {
    return ParsedTitle{std::move(title), year, season, episode};
}

// Words have to match whole but in any order, and case, punctuation and diacritics don't count.
// "mov" therefore misses "Movie", and the "2" of "big movie 2" isn't satisfied by 2010.
// "spiderman" still finds "Spider-Man", so words split by a hyphen also match when joined. An
// empty or blank query matches nothing rather than everything.
TEST(TitleMatchingTest, IsMatchTable) {
    struct Case {
        const char* Query;
        const char* Text;
        bool Match;
    };
    const Case cases[] = {
        {"big movie", "The.Big.Movie.2010.mkv", true},
        {"MOVIE big", "the big movie", true},
        {"pelisky", "Pelíšky (1999) CZ.avi", true},
        {"pelíšky", "Pelisky.1999.avi", true},
        {"spiderman", "Spider-Man.2002.mkv", true},
        {"big movie 2", "The.Big.Movie.2010.mkv", false},
        {"", "anything", false},
        {"  ", "anything", false},
        {"mov", "Movie.mkv", false},
        {"movie", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TitleMatching::IsMatch(c.Query, c.Text), c.Match) << c.Query << " / " << c.Text;
}

// Compares scores with each other instead of with fixed numbers, so weights may change as long as
// the order holds: right episode, then the right show with the wrong episode, then another show
// with the right episode code.
TEST(TitleMatchingTest, ScoresAgreementAndRankBonus) {
    const ParsedTitle query = FileNameFacts::ParseTitle("Show S02E03");
    const auto right = TitleMatching::Score(query, "Show S02E03", "", "Show.S02E03.720p.mkv", false);
    const auto wrongEpisode = TitleMatching::Score(query, "Show S02E03", "", "Show.S02E04.720p.mkv", false);
    const auto other = TitleMatching::Score(query, "Show S02E03", "", "Other.S02E03.mkv", false);
    EXPECT_GT(right, wrongEpisode);
    EXPECT_GT(wrongEpisode, other);
    // The parsed query alone earns nothing: with both texts empty the score is 0, although show,
    // season and episode all agree with the file name.
    EXPECT_EQ(TitleMatching::Score(query, "", "", "Show.S02E03.mkv", false), 0);
    EXPECT_EQ(TitleMatching::RankBonus(0), 0);
    EXPECT_EQ(TitleMatching::RankBonus(-4), 0);
    // Rank 3 gives 15, five a step, while 1000 gives 50 and not 5000, so the bonus is capped. Zero
    // and negative ranks add nothing and take nothing away.
    EXPECT_EQ(TitleMatching::RankBonus(3), 15);
    EXPECT_EQ(TitleMatching::RankBonus(1000), 50);
}

TEST(KeysTest, CatalogKeysAndSearchKeys) {
    // Make and IsSearchKey belong to different classes but have to agree on the key's form; a
    // change to one alone breaks this pair.
    const std::string key = CatalogKeys::Make("tt123");
    EXPECT_TRUE(CoreKeys::IsSearchKey(key));
    EXPECT_FALSE(CoreKeys::IsSearchKey("tt123"));
    EXPECT_FALSE(CoreKeys::IsSearchKey("AbC12xyz"));
    // The prefix by itself is no key, as an id has to follow it. Make keeps the same rule from its
    // side by refusing an empty id.
    EXPECT_FALSE(CoreKeys::IsSearchKey(std::string(CatalogKeys::Prefix)));
    EXPECT_FALSE(CoreKeys::IsSearchKey(""));
    EXPECT_THROW(CatalogKeys::Make(""), ArgumentNullException);
    EXPECT_EQ(EpisodeCode::Format(1, 2), "S01E02");
    // Two digits are the least width, not a limit: 105 keeps all three.
    EXPECT_EQ(EpisodeCode::Format(12, 105), "S12E105");
    EXPECT_EQ(EpisodeCode::FormatSeason(3), "S03");
}

// Both sides are folded before comparing, so "Čapek" is found under "C" as well as "Č". "#"
// collects texts that don't start with a letter, including the empty text; "Žena" stays out
// because an accented letter is still a letter. A text shorter than the prefix, "Ali" against
// "Alie", has to fail without reading past its end.
TEST(CatalogTextTest, MatchesPrefixTable) {
    struct Case {
        Opt Text;
        const char* Prefix;
        bool Match;
    };
    const Case cases[] = {
        {"Amélie", "A", true},     {"amélie", "A", true},   {"Čapek", "C", true},   {"Čapek", "Č", true},
        {"Capek", "Ca", true},     {"Bob", "A", false},     {nullopt, "A", false},  {"2012", "#", true},
        {"(500) Days", "#", true}, {"Žena", "#", false},    {"Movie", "#", false},  {"", "#", true},
        {"Anything", "", true},    {"Alien", "Alie", true}, {"Ali", "Alie", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CatalogText::MatchesPrefix(c.Text, c.Prefix), c.Match)
            << c.Text.value_or("<none>") << " " << c.Prefix;
    }
}

// Variant A moves the episode by the given offset, B asks for the season after and C for the one
// before. B and C drop the episode number, so season 2 episode 3 gives "Show S03" and "Show S01".
TEST(SearchTextBuilderTest, VariantsTable) {
    const ParsedTitle episode = Parsed("Show", 2, 3);
    EXPECT_EQ(SearchTextBuilder::ForVariantA(episode, 1, "x"), "Show S02E04");
    EXPECT_EQ(SearchTextBuilder::ForVariantA(episode, -2, "x"), "Show S02E01");
    // Episode 3 moved by -3 would be 0, below the first episode, so there is no query; it doesn't
    // step back into season 1. The line above, 3 - 2 = 1, is the lowest result allowed.
    EXPECT_EQ(SearchTextBuilder::ForVariantA(episode, -3, "x"), nullopt);
    EXPECT_EQ(SearchTextBuilder::ForVariantA(Parsed("Anime", nullopt, 5), 1, "x"), "Anime E06");
    EXPECT_EQ(SearchTextBuilder::ForVariantA(Parsed("Film"), 1, "x"), nullopt);
    EXPECT_EQ(SearchTextBuilder::ForVariantB(episode, "x"), "Show S03");
    EXPECT_EQ(SearchTextBuilder::ForVariantC(episode, "x"), "Show S01");
    EXPECT_EQ(SearchTextBuilder::ForVariantC(Parsed("Show", 1, 3), "x"), nullopt);
    EXPECT_EQ(SearchTextBuilder::ForVariantB(Parsed("Film"), "x"), nullopt);
    // An entry without a title takes it from the name.
    EXPECT_EQ(SearchTextBuilder::ForVariantA(Parsed("", 1, 1), 1, "The.Office.S01E01.mkv"), "The Office S01E02");
    // With no title and nothing in the name to take one from, a bare "S01E02" would be useless as
    // a query, so none is built.
    EXPECT_EQ(SearchTextBuilder::ForVariantA(Parsed("", 1, 1), 1, ""), nullopt);

    // A different alternative name replaces the title and keeps the episode code.
    EXPECT_EQ(SearchTextBuilder::Alternative(episode, "x", std::string("Série")), "Série S02E03");
    EXPECT_EQ(SearchTextBuilder::Alternative(Parsed("Pelíšky", nullopt, nullopt, 1999), "x", nullopt), "pelisky");
    // The alternative differs from the title only in case, so it counts as the same name and the
    // title without diacritics is tried instead. For "Movie" that folding changes nothing but
    // case, hence no alternative in the next two checks.
    EXPECT_EQ(SearchTextBuilder::Alternative(Parsed("Pelíšky"), "x", std::string("pelíšky")), "pelisky");
    EXPECT_EQ(SearchTextBuilder::Alternative(Parsed("Movie"), "x", std::string("movie")), nullopt);
    EXPECT_EQ(SearchTextBuilder::Alternative(Parsed("Movie"), "x", nullopt), nullopt);
}

TEST(EpisodeNavigationTest, LastAndPreviousOnlyWhenKnown) {
    // The closing 10 of TitleEpisode is the number of episodes in the season and 4 is the number
    // of seasons. Episode 9 of season 2 is thus not the last, episode 10 is, and season 4 is the
    // last season.
    const auto series = Title("s1", "Show", nullopt, TitleEpisode{2, 3, nullopt, nullopt, 10}, 4);
    EXPECT_FALSE(EpisodeNavigation::IsLastEpisode(Parsed("Show", 2, 9), series));
    EXPECT_TRUE(EpisodeNavigation::IsLastEpisode(Parsed("Show", 2, 10), series));
    // Without a title, or with one that has no counts, even episode 99 isn't called the last:
    // unknown reads as "no".
    EXPECT_FALSE(EpisodeNavigation::IsLastEpisode(Parsed("Show", 2, 99), nullopt));
    EXPECT_FALSE(EpisodeNavigation::IsLastEpisode(Parsed("Show", 2, 99), Title("s", "Show")));
    EXPECT_TRUE(EpisodeNavigation::HasPreviousEpisode(Parsed("Show", 1, 2)));
    EXPECT_FALSE(EpisodeNavigation::HasPreviousEpisode(Parsed("Show", 1, 1)));
    EXPECT_FALSE(EpisodeNavigation::HasPreviousEpisode(Parsed("Film")));
    EXPECT_TRUE(EpisodeNavigation::IsLastSeason(Parsed("Show", 4, 1), series));
    EXPECT_FALSE(EpisodeNavigation::IsLastSeason(Parsed("Show", 3, 1), series));
    EXPECT_FALSE(EpisodeNavigation::IsLastSeason(Parsed("Show", 9, 1), nullopt));
}

// Result 1 comes with a query, 2 means no further episode can be named, and 0 means there was no
// episode to step from. With 10 episodes and 4 seasons, 2x03 leads to S02E04, 2x10 rolls over to
// S03E01 and 4x10 ends the series.
TEST(NextEpisodeQueryTest, OutcomesTable) {
    const TitleEpisode tenOfSeason{2, 3, nullopt, nullopt, 10};
    EXPECT_EQ(NextEpisodeQuery::Build(Parsed("Show", 2, 3), tenOfSeason, 4, "n"),
              (NextEpisodeQueryResult{1, "Show S02E04"}));
    EXPECT_EQ(NextEpisodeQuery::Build(Parsed("Show", 2, 10), tenOfSeason, 4, "n"),
              (NextEpisodeQueryResult{1, "Show S03E01"}));
    EXPECT_EQ(NextEpisodeQuery::Build(Parsed("Show", 4, 10), tenOfSeason, 4, "n"),
              (NextEpisodeQueryResult{2, nullopt}));
    // At the end of a season an unknown season count stops the stepping, because S03 might not
    // exist. An unknown episode count, as in the next check, doesn't: there the following number
    // is simply tried.
    EXPECT_EQ(NextEpisodeQuery::Build(Parsed("Show", 2, 10), tenOfSeason, nullopt, "n"),
              (NextEpisodeQueryResult{2, nullopt}));
    EXPECT_EQ(NextEpisodeQuery::Build(Parsed("Show", 2, 3), nullopt, nullopt, "n"),
              (NextEpisodeQueryResult{1, "Show S02E04"}));
    EXPECT_EQ(NextEpisodeQuery::Build(Parsed("Film"), nullopt, nullopt, "n"), (NextEpisodeQueryResult{0, nullopt}));
}

// The two names serve opposite ends. BaseName drops the episode code and the tag, so S01E03 and
// S01E04 of one release share "show 720p web x264". KeyFor keeps the episode and drops quality, so
// different releases of one episode share "show s01e03".
TEST(StreamNamesTest, TagBaseNameAndRecentKeys) {
    struct Case {
        const char* Name;
        Opt Tag;
        const char* Base;
        const char* Key;
    };
    const Case cases[] = {
        {"Show.S01E03.720p.WEB.x264-GRP.mkv", "GRP", "show 720p web x264", "show s01e03"},
        {"Show.S01E04.720p.WEB.x264-GRP.mkv", "GRP", "show 720p web x264", "show s01e04"},
        {"Spider-Man.2002.mkv", nullopt, "spider man 2002", "spider man 2002"},
        {"[SubsPlease] Spy x Family - 05 (1080p).mkv", "SubsPlease", "spy x family 1080p", "spy x family episode 5"},
        {"The.Office.US.S05E14.720p.HDTV.x264-LOL.mkv", "LOL", "the office us 720p hdtv x264", "the office us s05e14"},
        {"Pelíšky (1999) CZ dabing.avi", nullopt, "pelisky 1999 cz dabing", "pelisky 1999"},
        {"Friends.S05.COMPLETE.1080p", nullopt, "friends complete 1080p", "friends s05"},
        {"", nullopt, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StreamNames::Tag(c.Name), c.Tag) << c.Name;
        EXPECT_EQ(StreamNames::BaseName(c.Name), c.Base) << c.Name;
        EXPECT_EQ(RecentStreams::KeyFor(c.Name), c.Key) << c.Name;
        // A key put through KeyFor again has to come out unchanged, so "spy x family episode 5"
        // must still be read as episode 5.
        EXPECT_EQ(RecentStreams::KeyFor(RecentStreams::KeyFor(c.Name)), RecentStreams::KeyFor(c.Name)) << c.Name;
    }
}

// The id comes from the first argument, season and episode from the file name. A missing or empty
// id gives no reference at all, however clear the episode code is.
TEST(TitleReferenceTest, ParseAndDescribe) {
    EXPECT_EQ(TitleReference::Parse(nullopt, "Show.S01E02.mkv"), nullopt);
    EXPECT_EQ(TitleReference::Parse(std::string(""), "Show.S01E02.mkv"), nullopt);
    const auto reference = TitleReference::Parse(std::string("tv42"), "Show.S01E02.mkv");
    // ASSERT stops the test here, since the lines below dereference the optional.
    ASSERT_TRUE(reference);
    EXPECT_EQ(*reference, (TitleReference{"tv42", 1, 2}));
    EXPECT_EQ(TitleReference::Describe(*reference), "title tv42 S01E02");
    EXPECT_EQ(TitleReference::Describe(TitleReference{"m7", nullopt, nullopt}), "title m7");
}

TEST(TitleQueriesTest, StreamQueriesAndPlaybackEntries) {
    const auto film = Title("m1", "Kolja", 1996);
    const auto episode = Title("e1", "Show", nullopt, TitleEpisode{2, 5, std::string("Pilot"), nullopt, nullopt});
    // A name of spaces counts as missing, so the alternative name is used; the next title has
    // neither and yields no query or entry.
    const auto nameless = Title("x", "  ", nullopt, nullopt, nullopt, std::string("Other Name"));
    const auto empty = Title("y", "");
    EXPECT_EQ(StreamQueryBuilder::ForTitle(film, nullopt), "Kolja");
    EXPECT_EQ(StreamQueryBuilder::ForTitle(episode, nullopt), "Show S02E05");
    EXPECT_EQ(StreamQueryBuilder::ForTitle(nameless, nullopt), "Other Name");
    EXPECT_EQ(StreamQueryBuilder::ForTitle(empty, nullopt), nullopt);
    // Text that matches the title is kept, trimmed, with its extra words: " kolja 1996 CZ " stays
    // "kolja 1996 CZ". Text that doesn't match is dropped in favour of the title's own query.
    EXPECT_EQ(StreamQueryBuilder::ForTitle(film, std::string(" kolja 1996 CZ ")), "kolja 1996 CZ");
    EXPECT_EQ(StreamQueryBuilder::ForTitle(film, std::string("something else")), "Kolja");

    EXPECT_EQ(TitleSearchQuery::ForTitle(episode), (TitleSearchQuery{"Show S02E05", "e1"}));
    EXPECT_EQ(TitleSearchQuery::ForTitle(empty), nullopt);
    // A catalogue title wins over the parsed name, which is only a fallback when there is no
    // title.
    EXPECT_EQ(TitleStreamQuery::Create(film, Parsed("ignored")), "Kolja");
    EXPECT_EQ(TitleStreamQuery::Create(nullopt, Parsed("Show", 1, 2)), "Show S01E02");
    EXPECT_EQ(TitleStreamQuery::Create(nullopt, Parsed("")), nullopt);
    EXPECT_EQ(TitleStreamQuery::Create(nullopt, nullopt), nullopt);

    EXPECT_EQ(PlaybackEntry::ForTitle(episode), (PlaybackEntry{"Show S02E05", "e1", "Show", 2, 5}));
    // A film gets 0 for season and episode, not an absent value, so readers of an entry have to
    // treat 0 as "no episode".
    EXPECT_EQ(PlaybackEntry::ForTitle(film), (PlaybackEntry{"Kolja", "m1", "Kolja", 0, 0}));
    EXPECT_EQ(PlaybackEntry::ForTitle(empty), nullopt);
}

// A year in the text has to agree with the title: "Dune (2021)" skips the 1984 film, and "Dune
// 1999" finds nothing instead of falling back to the name. Without a year the first match in list
// order wins. The id, the alternative name and the name without diacritics are accepted too.
TEST(TitleQueriesTest, TitleLinkMatch) {
    const std::vector<CatalogTitle> titles{Title("1", "Dune", 1984), Title("2", "Dune", 2021),
                                           Title("3", "Pelíšky", 1999, nullopt, nullopt, std::string("Cosy Dens"))};
    EXPECT_EQ(TitleLinkMatch::Find(titles, "Dune (2021)")->Id(), "2");
    EXPECT_EQ(TitleLinkMatch::Find(titles, "dune")->Id(), "1");
    EXPECT_EQ(TitleLinkMatch::Find(titles, "3")->Id(), "3");
    EXPECT_EQ(TitleLinkMatch::Find(titles, "cosy dens")->Id(), "3");
    EXPECT_EQ(TitleLinkMatch::Find(titles, "pelisky")->Id(), "3");
    EXPECT_EQ(TitleLinkMatch::Find(titles, "Dune 1999"), nullopt);
    EXPECT_EQ(TitleLinkMatch::Find(titles, "  "), nullopt);
    EXPECT_EQ(TitleLinkMatch::Find({}, "Dune"), nullopt);
}

TEST(SuggestionQueryTest, NormalizeAndLookUp) {
    EXPECT_EQ(SuggestionQuery::Normalize("  Star   Wars "), "star wars");
    // Case is folded but diacritics stay, unlike in title matching, where "pelisky" and "pelíšky"
    // are the same.
    EXPECT_EQ(SuggestionQuery::Normalize("Příliš"), "příliš");
    EXPECT_EQ(SuggestionQuery::Normalize("a"), nullopt);
    // "Č" takes two bytes in UTF-8 and is still too short, so the minimum length is counted in
    // characters.
    EXPECT_EQ(SuggestionQuery::Normalize("Č"), nullopt);
    EXPECT_EQ(SuggestionQuery::Normalize("  !? "), nullopt);
    EXPECT_EQ(SuggestionQuery::Normalize(""), nullopt);
    // Overlong text is cut to the limit, not refused.
    EXPECT_EQ(SuggestionQuery::Normalize(std::string(300, 'x'))->size(), SuggestionQuery::MaximumLength);
    EXPECT_TRUE(SuggestionQuery::ShouldLookUp(std::string("star"), nullopt));
    EXPECT_TRUE(SuggestionQuery::ShouldLookUp(std::string("star"), std::string("sta")));
    // Text equal to the second argument needs no new lookup; missing text never starts one.
    EXPECT_FALSE(SuggestionQuery::ShouldLookUp(std::string("star"), std::string("star")));
    EXPECT_FALSE(SuggestionQuery::ShouldLookUp(nullopt, std::string("star")));
}

// Kind 1 settles on one text, kind 2 leaves a list to choose from. Blank texts are dropped first,
// and when none remain the result is Failed.
TEST(RecognitionChoiceTest, DecideTable) {
    using V = std::vector<std::string>;
    using S = std::vector<float>;
    auto decide = [](std::optional<V> texts, std::optional<S> scores) {
        return RecognitionChoice::Decide(texts, scores);
    };
    EXPECT_EQ(decide(nullopt, nullopt).Kind, RecognitionDecision::Failed);
    EXPECT_EQ(decide(V{" ", ""}, nullopt).Kind, RecognitionDecision::Failed);
    EXPECT_EQ(decide(V{"star wars"}, nullopt), (RecognitionDecision{1, "star wars", {}}));
    // "Star Wars" repeats the first text but for case, so it is dropped and the first spelling is
    // kept; two texts remain and the choice stays open.
    EXPECT_EQ(decide(V{"star wars", "Star Wars", "star words"}, nullopt),
              (RecognitionDecision{2, nullopt, {"star wars", "star words"}}));
    // A high score settles it only with a clear lead: 0.9 against 0.2 does, 0.75 against 0.7
    // doesn't. Below that, 0.5 leaves "c d" as the sole suggestion, still of kind 2. When all
    // scores are low, as with 0.1 and 0.2, no text is dropped and the better one comes first.
    EXPECT_EQ(decide(V{"a b", "c d"}, S{0.9f, 0.2f}), (RecognitionDecision{1, "a b", {}}));
    EXPECT_EQ(decide(V{"a b", "c d"}, S{0.75f, 0.7f}), (RecognitionDecision{2, nullopt, {"a b", "c d"}}));
    EXPECT_EQ(decide(V{"a b", "c d", "e f"}, S{0.2f, 0.5f, 0.1f}), (RecognitionDecision{2, nullopt, {"c d"}}));
    EXPECT_EQ(decide(V{"a b", "c d"}, S{0.1f, 0.2f}), (RecognitionDecision{2, nullopt, {"c d", "a b"}}));
    // One score for two texts can't be paired up, so scores are ignored and the given order
    // stands.
    EXPECT_EQ(decide(V{"a b", "c d"}, S{0.9f}), (RecognitionDecision{2, nullopt, {"a b", "c d"}}))
        << "scores of another length";
    EXPECT_EQ(decide(V{"only"}, S{-1.0f}), (RecognitionDecision{1, "only", {}}));
}

TEST(CardMarksTest, EvaluateAtTheBoundaries) {
    // A fixed time instead of the clock makes the limits exact to the millisecond.
    const auto now = std::chrono::system_clock::time_point(std::chrono::hours(400'000));
    auto entry = [](std::chrono::system_clock::time_point at, std::int32_t count) {
        return std::optional<SearchLogEntry>(SearchLogEntry{"k", at, count});
    };
    EXPECT_EQ(CardMarks::Evaluate(nullopt, now), 0);
    EXPECT_EQ(CardMarks::Evaluate(entry(now - 1h, 3), now), 0);
    EXPECT_EQ(CardMarks::Evaluate(entry(now - 1h, 0), now), 1);
    // An entry from the future, as after the clock was set back, counts as fresh.
    EXPECT_EQ(CardMarks::Evaluate(entry(now + 1h, 0), now), 1);
    // Each limit still belongs to the younger side: exactly 7 days gives 1 and one millisecond
    // more gives 2; exactly 30 days gives 2 and one millisecond more gives 0. A count above zero,
    // as in the check with 3, gives 0 even when fresh.
    EXPECT_EQ(CardMarks::Evaluate(entry(now - 7 * 24h, 0), now), 1);
    EXPECT_EQ(CardMarks::Evaluate(entry(now - 7 * 24h - 1ms, 0), now), 2);
    EXPECT_EQ(CardMarks::Evaluate(entry(now - 30 * 24h, 0), now), 2);
    EXPECT_EQ(CardMarks::Evaluate(entry(now - 30 * 24h - 1ms, 0), now), 0);
    // The optional arguments replace the 7 and 30 days in that order: 2 hours is past a first
    // limit of 1 hour, and 3 hours is past a second limit of 2.
    EXPECT_EQ(CardMarks::Evaluate(entry(now - 2h, 0), now, std::chrono::milliseconds(1h)), 2);
    EXPECT_EQ(
        CardMarks::Evaluate(entry(now - 3h, 0), now, std::chrono::milliseconds(1h), std::chrono::milliseconds(2h)), 0);
}

TEST(DisplayModeSelectorTest, FindBestTable) {
    const DisplayModeInfo current{1, 1920, 1080, 60.0};
    const std::vector<DisplayModeInfo> modes{current,
                                             {2, 1920, 1080, 50.0},
                                             {3, 1920, 1080, 23.976},
                                             {4, 1920, 1080, 24.0},
                                             {5, 3840, 2160, 23.976},
                                             {6, 1920, 1080, 59.94},
                                             {7, 1920, 1080, 25.0}};
    EXPECT_EQ(DisplayModeSelector::FindBest(23.976, current, modes)->ModeId, 3);
    EXPECT_EQ(DisplayModeSelector::FindBest(24.0, current, modes)->ModeId, 4);
    EXPECT_EQ(DisplayModeSelector::FindBest(25.0, current, modes)->ModeId, 7);
    // No mode runs at 29.97, so twice that rate, 59.94, is taken. For 30.0 the double is the
    // current 60 Hz, and an empty result means there is nothing to switch. 17.0 finds no partner,
    // as neither 17, 34 nor 51 is offered.
    EXPECT_EQ(DisplayModeSelector::FindBest(29.97, current, modes)->ModeId, 6);
    EXPECT_EQ(DisplayModeSelector::FindBest(30.0, current, modes), nullopt) << "60 Hz is current already";
    EXPECT_EQ(DisplayModeSelector::FindBest(0.0, current, modes), nullopt);
    EXPECT_EQ(DisplayModeSelector::FindBest(-24.0, current, modes), nullopt);
    EXPECT_EQ(DisplayModeSelector::FindBest(17.0, current, modes), nullopt);
    EXPECT_EQ(DisplayModeSelector::FindBest(24.0, current, {}), nullopt);
}

TEST(MediaLabelTest, FromDetailsTable) {
    EXPECT_EQ(MediaLabel::FromDetails(nullopt), nullopt);
    EXPECT_EQ(MediaLabel::FromDetails(MediaDetails{}), nullopt);
    MediaDetails details;
    // The picture is only 1600 lines high, yet the label says 2160p: the width of 3840 decides for
    // wide films.
    details.Video = VideoTrackDetails{std::string("hevc"), 3840, 1600, 23.976};
    // "cze" and "cs" are one language and appear once, as CS. The audio format comes from the
    // first track, a52 shown as AC3; the dts of the second is left out.
    details.AudioTracks = {{1, std::string("cze"), nullopt, std::string("a52")},
                           {2, std::string("en"), nullopt, std::string("dts")},
                           {3, std::string("cs"), nullopt, nullopt}};
    EXPECT_EQ(MediaLabel::FromDetails(details), "2160p HEVC AC3 CS/EN");
    // A codec without a label of its own, here VP90, is left out and the size stands alone.
    details.Video = VideoTrackDetails{std::string("VP90"), 1280, 720, nullopt};
    details.AudioTracks = {};
    EXPECT_EQ(MediaLabel::FromDetails(details), "720p");
    details.Video = VideoTrackDetails{std::string("mp4v"), 640, 360, nullopt};
    EXPECT_EQ(MediaLabel::FromDetails(details), "360p XVID");
}

// The first choice that names a language decides, given as a two-letter code: "cze" becomes "cs".
// Empty choices are skipped, and OffKey names no language, so it gives no preference.
TEST(TrackChoicesTest, SearchPreferenceAndDefaultChoice) {
    EXPECT_EQ(TrackChoices::ToSearchPreferences({}), nullopt);
    EXPECT_EQ(TrackChoices::ToSearchPreferences({TrackChoice{std::string("cze"), std::string("Czech")}}), "cs");
    EXPECT_EQ(
        TrackChoices::ToSearchPreferences({TrackChoice{nullopt, nullopt}, TrackChoice{std::string("en"), nullopt}}),
        "en");
    EXPECT_EQ(TrackChoices::ToSearchPreferences({TrackChoice{std::string(TrackChoice::OffKey), nullopt}}), nullopt);

    // The store is shared with the setting, so the test can later write a raw value under the same
    // key, past the checks of SetAsync.
    auto settings = std::make_shared<InMemoryAppSettings>();
    TrackChoiceSetting setting(settings);
    EXPECT_FALSE(setting.LoadDefaultChoiceAsync().Result().IsUsable());
    setting.SetAsync("Czech").Wait();
    EXPECT_EQ(setting.GetAsync().Result(), "Czech");
    EXPECT_EQ(setting.LoadDefaultChoiceAsync().Result(), (TrackChoice{std::string("cs"), std::string("Czech")}));
    // An invalid value already in the store reads as empty instead of failing, while SetAsync
    // refuses one with an exception. It throws from the call itself, before there is a task to
    // wait for.
    settings->SetAsync(std::string(TrackChoiceSetting::Key), std::string("%%")).Wait();
    EXPECT_EQ(setting.GetAsync().Result(), "");
    EXPECT_THROW(setting.SetAsync("no way!"), ArgumentException);
}

}  // namespace
}  // namespace Tavro::Core
