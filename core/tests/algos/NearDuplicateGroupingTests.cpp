/*
 * Checks how near-duplicate files are grouped and removed: two entries belong together when their
 * normalised keys are equal and their measures differ by no more than a share of the larger one. A
 * single table of cases drives both GroupNearDuplicates and RemoveNearDuplicates, so the two have
 * to agree on which elements lead a group. The other tests pin the building blocks IsNear and
 * NormalizeKey, the empty list, and the order in which bad arguments are reported.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/lists/NearDuplicateGrouping.h"

namespace Tavro::Core {
namespace {

struct File {
    std::string Name;
    std::int64_t Size = 0;
    // EXPECT_EQ on whole groups further down needs elements that compare field by field.
    bool operator==(const File&) const = default;
};

const auto ByName = [](const File& f) { return f.Name; };
const auto BySize = [](const File& f) { return f.Size; };
constexpr double Tolerance = 0.01;

std::vector<std::string> Names(const std::vector<File>& files) {
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.Name);
    return names;
}

// Each case: the files, and the groups expected as "representative: duplicates...".
struct GroupingCase {
    const char* Label;
    std::vector<File> Files;
    // Groups stand in the order in which their leaders appear in Files. No inner list may be
    // empty, because the test takes size() - 1 and front() of each one.
    std::vector<std::vector<std::string>> Groups;  // first entry = representative
};

class GroupingTable : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(GroupingTable, GroupsAndRemovesAlike) {
    const auto& c = GetParam();
    const auto groups = NearDuplicateGrouping::GroupNearDuplicates(c.Files, ByName, BySize, Tolerance);
    std::vector<std::vector<std::string>> actual;
    for (const auto& g : groups) {
        std::vector<std::string> names{g.Representative.Name};
        for (const auto& d : g.Duplicates) names.push_back(d.Name);
        actual.push_back(names);
    }
    // Compares the order of groups and of the duplicates inside them, not just membership.
    EXPECT_EQ(actual, c.Groups) << c.Label;

    // Removal keeps exactly the representatives, in input order.
    auto list = c.Files;
    // The expected count is taken from the table and not from the groups computed above, so
    // removal is checked independently of grouping. A group of three names stands for two
    // removals.
    std::size_t duplicates = 0;
    for (const auto& g : c.Groups) duplicates += g.size() - 1;
    EXPECT_EQ(NearDuplicateGrouping::RemoveNearDuplicates(list, ByName, BySize, Tolerance),
              static_cast<std::int32_t>(duplicates))
        << c.Label;
    std::vector<std::string> representatives;
    for (const auto& g : c.Groups) representatives.push_back(g.front());
    EXPECT_EQ(Names(list), representatives) << c.Label;
}

// Has to be 64-bit: 4 * GB is 4'000'000'000, more than the 2'147'483'647 a 32-bit integer can
// hold.
constexpr std::int64_t GB = 1'000'000'000;

// Worked numbers for the 1% tolerance: with leaders 1000 and 1019, the size 1010 is 10 from the
// first (10.1 allowed) and 9 from the second (10.19 allowed), and the earlier leader wins. With
// 1000, 1009 and 1018, the last is only 9 from the duplicate 1009 but 18 from the leader, over the
// 10.18 allowed, so it opens its own group.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupingTable,
    ::testing::Values(
        GroupingCase{"equal keys, sizes within tolerance",
                     {{"Movie.2010.1080p.mkv", 4 * GB}, {"Movie.2010.1080p.mkv", 4 * GB + 1000}},
                     {{"Movie.2010.1080p.mkv", "Movie.2010.1080p.mkv"}}},
        GroupingCase{"equal keys, sizes further apart",
                     {{"Movie.2010.mkv", 4 * GB}, {"Movie.2010.mkv", 5 * GB}},
                     {{"Movie.2010.mkv"}, {"Movie.2010.mkv"}}},
        GroupingCase{"letter case and punctuation fold together",
                     {{"The.Movie.2010.1080p.BluRay.mkv", 8 * GB},
                      {"the movie (2010) 1080p bluray.mkv", 8 * GB},
                      {"THE_MOVIE-2010-1080p-BluRay.avi", 8 * GB + 5}},
                     {{"The.Movie.2010.1080p.BluRay.mkv", "the movie (2010) 1080p bluray.mkv",
                       "THE_MOVIE-2010-1080p-BluRay.avi"}}},
        GroupingCase{"diacritics fold",
                     {{"Pelíšky 1999 CZ.avi", 700'000'000}, {"Pelisky.1999.CZ.avi", 700'000'100}},
                     {{"Pelíšky 1999 CZ.avi", "Pelisky.1999.CZ.avi"}}},
        GroupingCase{"resolution tags keep files apart",
                     {{"Movie.2010.1080p.mkv", 4 * GB}, {"Movie.2010.720p.mkv", 4 * GB}},
                     {{"Movie.2010.1080p.mkv"}, {"Movie.2010.720p.mkv"}}},
        GroupingCase{"multi-part files keep apart",
                     {{"Movie.CD1.avi", 700'000'000}, {"Movie.CD2.avi", 700'000'000}, {"movie cd1.avi", 700'000'000}},
                     {{"Movie.CD1.avi", "movie cd1.avi"}, {"Movie.CD2.avi"}}},
        GroupingCase{"an element near only the second leader joins it",
                     {{"a.mkv", 1000}, {"a.mkv", 2000}, {"a.mkv", 2010}},
                     {{"a.mkv"}, {"a.mkv", "a.mkv"}}},
        GroupingCase{"an element near both leaders joins the first",
                     {{"b", 1000}, {"b", 1019}, {"b", 1010}},
                     {{"b", "b"}, {"b"}}},
        GroupingCase{"compared with the leader only, never with duplicates",
                     {{"c", 1000}, {"c", 1009}, {"c", 1018}},
                     {{"c", "c"}, {"c"}}},
        GroupingCase{"one element", {{"solo.mkv", 5}}, {{"solo.mkv"}}},
        GroupingCase{"negative measures count as zero", {{"n", -5}, {"n", 0}}, {{"n", "n"}}}));

TEST(NearDuplicateGroupingTest, EmptyListYieldsNoGroups) {
    const std::vector<File> none;
    EXPECT_TRUE(NearDuplicateGrouping::GroupNearDuplicates(none, ByName, BySize, Tolerance).empty());
    // Removal edits the list it is given, so it gets a mutable copy of the const one.
    auto list = none;
    EXPECT_EQ(NearDuplicateGrouping::RemoveNearDuplicates(list, ByName, BySize, Tolerance), 0);
}

TEST(NearDuplicateGroupingTest, RepresentativeAndDuplicatesAreTheElements) {
    const std::vector<File> files{{"x.mkv", 10}, {"y.mkv", 10}, {"X.mkv", 10}};
    // Tolerance 0 still joins equal sizes. "X.mkv" joins "x.mkv" although the group of "y.mkv" was
    // opened in between, so duplicates need not be neighbours.
    const auto groups = NearDuplicateGrouping::GroupNearDuplicates(files, ByName, BySize, 0.0);
    // Fatal on failure, because the next lines index groups[0] and groups[1].
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (NearDuplicateGroup<File>{files[0], {files[2]}}));
    EXPECT_EQ(groups[1], (NearDuplicateGroup<File>{files[1], {}}));
}

// The removal calls each repair one argument and leave the later ones bad, so the parameter named
// in the exception shows which check runs first: list, keySelector, measureSelector, then
// tolerance.
TEST(NearDuplicateGroupingTest, ArgumentErrorsInOrder) {
    std::vector<File> files{{"a", 1}, {"a", 1}};
    std::function<std::string(const File&)> noKey;
    std::function<std::int64_t(const File&)> noMeasure;
    // Returns the parameter name carried by the exception, or "" when the call did not throw. An
    // exception of another type escapes and fails the test.
    auto paramOf = [](auto&& call) -> std::string {
        try {
            call();
        } catch (const ArgumentException& e) {
            return e.ParamName();
        }
        return "";
    };
    // A typed null pointer, since a bare nullptr would not tell a template the element type.
    std::vector<File>* nullList = nullptr;
    EXPECT_EQ(paramOf([&] { NearDuplicateGrouping::RemoveNearDuplicates(nullList, noKey, noMeasure, -1.0); }), "list");
    EXPECT_EQ(paramOf([&] { NearDuplicateGrouping::RemoveNearDuplicates(files, noKey, noMeasure, -1.0); }),
              "keySelector");
    EXPECT_EQ(paramOf([&] { NearDuplicateGrouping::RemoveNearDuplicates(files, ByName, noMeasure, -1.0); }),
              "measureSelector");
    EXPECT_EQ(paramOf([&] { NearDuplicateGrouping::GroupNearDuplicates(files, ByName, BySize, -0.5); }), "tolerance");
    EXPECT_THROW(NearDuplicateGrouping::GroupNearDuplicates(files, ByName, BySize, -0.5), ArgumentOutOfRangeException);
    const std::vector<File>* nullConst = nullptr;
    EXPECT_EQ(paramOf([&] { NearDuplicateGrouping::GroupNearDuplicates(nullConst, ByName, BySize, 0.1); }), "list");
    EXPECT_EQ(files.size(), 2u);  // untouched by failed calls
}

TEST(NearDuplicateGroupingTest, IsNearIsRelativeToTheLargerMeasure) {
    struct Case {
        std::int64_t A, B;
        double Tolerance;
        bool Near;
    };
    // The limit is inclusive: 1000 and 900 differ by exactly 0.1 * 1000. A difference of 1 passes
    // for 100 and 101 (1.01 allowed), while 2 fails for 100 and 102 (1.02 allowed). The pair -5
    // and 0 is near even at tolerance 0, as negatives count as zero.
    const Case cases[] = {
        {100, 101, 0.01, true}, {100, 102, 0.01, false}, {0, 0, 0.0, true},     {-5, 0, 0.0, true},
        {5, 5, 0.0, true},      {5, 6, 0.0, false},      {1000, 0, 0.5, false}, {1000, 900, 0.1, true},
    };
    for (const auto& c : cases) {
        // Both argument orders are tried, because nearness must not depend on which file comes
        // first.
        EXPECT_EQ(NearDuplicateGrouping::IsNear(c.A, c.B, c.Tolerance), c.Near) << c.A << " " << c.B;
        EXPECT_EQ(NearDuplicateGrouping::IsNear(c.B, c.A, c.Tolerance), c.Near) << c.B << " " << c.A;
    }
}

TEST(NearDuplicateGroupingTest, NormalizeKeyTable) {
    // Separators collapse to one space and vanish at the ends, and accents fold away. ".mkv" is
    // dropped as an extension, whereas ".2010" and ".CD1" stay because they tell files apart.
    const std::pair<const char*, const char*> cases[] = {
        {"The.Movie.2010.1080p.mkv", "the movie 2010 1080p"},
        {"  THE   movie__2010  ", "the movie 2010"},
        {"Příliš žluťoučký kůň.avi", "prilis zlutoucky kun"},
        {"Movie.CD1", "movie cd1"},
        {"Movie.2010", "movie 2010"},
        {"[Group] Show - 01.mp4", "group show 01"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(NearDuplicateGrouping::NormalizeKey(input), expected) << input;
}

}  // namespace
}  // namespace Tavro::Core
