/*
 * Checks how CatalogTitle presents a list of variants as one title. FirstValue and FirstNonEmpty
 * walk the variants in order, ask a selector about each and stop at the first hit; the accessors
 * show the same first-come rule from outside. Call counters prove where a walk ends, and further
 * tests pass selectors that are missing or throw. Equality and the rating pair are checked on
 * their own.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/TitleRatings.h"

using namespace Tavro::Core;

namespace {

// Sets only id and name; the other fields keep their defaults, so a test adds just those it is
// about.
CatalogTitleVariant Variant(std::string id, std::string name) {
    CatalogTitleVariant variant;
    variant.Id = std::move(id);
    variant.Name = std::move(name);
    return variant;
}

}  // namespace

TEST(CatalogTitleProjection, LaterVariantFillsWhatEarlierOnesLack) {
    auto first = Variant("ct:1", "Local name");
    first.Genres = {};
    first.Year = std::nullopt;
    auto second = Variant("ct:1", "Original name");
    second.Year = 2011;
    second.PosterUri = "file:///poster.png";
    second.Genres = {"Drama"};
    second.Description = "Second description";
    // Order matters: both variants have a name and the first one wins, while year, poster, genres
    // and description come from the second because the first lacks them.
    CatalogTitle title({first, second});

    EXPECT_EQ(title.Name(), "Local name");
    EXPECT_EQ(title.Year(), 2011);
    EXPECT_EQ(title.PosterUri(), "file:///poster.png");
    EXPECT_EQ(title.Genres(), std::vector<std::string>{"Drama"});
    EXPECT_EQ(title.Description(), "Second description");
}

// Id and name fall back to empty strings, optional members to no value and lists to empty ones.
// The last check has no variants at all, and its accessor still has to return a list.
TEST(CatalogTitleProjection, MembersAllVariantsLackStayEmpty) {
    CatalogTitle title({Variant("", ""), Variant("", "")});
    EXPECT_EQ(title.Id(), "");
    EXPECT_EQ(title.Name(), "");
    EXPECT_FALSE(title.AlternativeName());
    EXPECT_FALSE(title.BackdropUri());
    EXPECT_FALSE(title.SeasonCount());
    EXPECT_FALSE(title.Episode());
    EXPECT_FALSE(title.Group());
    EXPECT_FALSE(title.Ratings());
    EXPECT_TRUE(title.Credits().empty());
    EXPECT_TRUE(title.ListB().empty());
    EXPECT_TRUE(CatalogTitle().Genres().empty());
}

TEST(CatalogTitleFirstValue, StopsAtTheFirstHitAndYieldsNoneWhenExhausted) {
    std::vector<CatalogTitleVariant> variants(4);
    variants[1].Year = 1999;
    variants[2].Year = 2005;
    struct Case {
        std::vector<CatalogTitleVariant> variants;
        std::optional<std::int32_t> expected;
        int expectedCalls;
    };
    // With no year at index 0 and 1999 at index 1, the walk ends after 2 calls and never reaches
    // 2005. Three variants without a year cost 3 calls, an empty list none.
    const std::vector<Case> cases = {
        {variants, 1999, 2},
        {std::vector<CatalogTitleVariant>(3), std::nullopt, 3},
        {{}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        int calls = 0;
        auto result = CatalogTitle::FirstValue(c.variants, [&](const CatalogTitleVariant& v) {
            ++calls;
            return v.Year;
        });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(calls, c.expectedCalls);
    }
}

TEST(CatalogTitleFirstValue, AcceptsPointerAndMemberSelectors) {
    std::vector<CatalogTitleVariant> variants = {Variant("a", ""), Variant("b", "Named")};
    // The return type is spelled out because nullptr and &v.Name would not deduce to one type. A
    // null pointer means "no value here", so variant "a" is passed over.
    auto byPointer = CatalogTitle::FirstValue(variants, [](const CatalogTitleVariant& v) -> const std::string* {
        return v.Name.empty() ? nullptr : &v.Name;
    });
    EXPECT_EQ(byPointer, "Named");
    variants[1].RuntimeMinutes = 93;
    EXPECT_EQ(CatalogTitle::FirstValue(variants, &CatalogTitleVariant::RuntimeMinutes), 93);
}

TEST(CatalogTitleFirstNonEmpty, SkipsEmptyAndAbsentListsAndStopsAtTheHit) {
    std::vector<CatalogTitleVariant> variants(4);
    variants[1].ListA = {};
    variants[2].ListA = {"one"};
    variants[3].ListA = {"later"};
    int calls = 0;
    // Index 0 is empty by default and index 1 explicitly, so the hit at index 2 is the third call
    // and "later" is never looked at.
    auto result = CatalogTitle::FirstNonEmpty(variants, [&](const CatalogTitleVariant& v) -> const auto& {
        ++calls;
        return v.ListA;
    });
    EXPECT_EQ(result, std::vector<std::string>{"one"});
    EXPECT_EQ(calls, 3);

    auto optionalLists = CatalogTitle::FirstNonEmpty(variants, [](const CatalogTitleVariant& v) {
        return v.ListA.empty() ? std::nullopt : std::optional<std::vector<std::string>>(v.ListA);
    });
    EXPECT_EQ(optionalLists, std::vector<std::string>{"one"});

    // When no list has entries the result is absent, not an empty list.
    auto none = CatalogTitle::FirstNonEmpty(std::vector<CatalogTitleVariant>(2), &CatalogTitleVariant::Genres);
    EXPECT_FALSE(none);
}

// An empty std::function and a null member pointer both count as a missing selector and have to be
// reported before being called.
TEST(CatalogTitleProjection, MissingSelectorIsAnArgumentError) {
    std::vector<CatalogTitleVariant> variants(1);
    std::function<std::optional<int>(const CatalogTitleVariant&)> noValue;
    std::function<std::vector<std::string>(const CatalogTitleVariant&)> noList;
    std::optional<std::string> CatalogTitleVariant::*noMember = nullptr;
    for (auto call : std::vector<std::function<void()>>{
             [&] { CatalogTitle::FirstValue(variants, noValue); },
             [&] { CatalogTitle::FirstNonEmpty(variants, noList); },
             [&] { CatalogTitle::FirstValue(variants, noMember); },
         }) {
        // EXPECT_THROW would only check the type; catching by hand lets the test read ParamName as
        // well.
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const ArgumentNullException& error) {
            EXPECT_EQ(error.ParamName(), "selector");
        }
    }
}

// The exception reaches the caller unchanged, and the remaining two variants aren't asked.
TEST(CatalogTitleProjection, SelectorFailureEndsTheWalk) {
    std::vector<CatalogTitleVariant> variants(3);
    int calls = 0;
    EXPECT_THROW(CatalogTitle::FirstValue(variants,
                                          [&](const CatalogTitleVariant&) -> std::optional<int> {
                                              ++calls;
                                              throw std::runtime_error("selector failed");
                                          }),
                 std::runtime_error);
    EXPECT_EQ(calls, 1);
}

TEST(CatalogTitle, EqualityIsMemberWise) {
    CatalogTitle a({Variant("ct:1", "A")});
    CatalogTitle b({Variant("ct:1", "A")});
    // Projects the same id and name as a, yet is unequal: the second variant counts even where the
    // first one hides it.
    CatalogTitle c({Variant("ct:1", "A"), Variant("ct:1", "B")});
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(TitleRatings, HasPairNeedsFirstAndSecond) {
    struct Case {
        TitleRatings ratings;
        bool expected;
    };
    const std::vector<Case> cases = {
        {{7.5, 80.0, std::nullopt}, true},
        {{7.5, std::nullopt, 6.0}, false},
        {{std::nullopt, 80.0, 6.0}, false},
        {{}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(TitleRatings::HasPair(c.ratings), c.expected);
}
