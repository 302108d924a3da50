/*
 * Tests the placeholder check at compile time and the text lookup at run time. The fixture
 * installs a culture source that reads its own string, so a test switches language by assigning
 * that string. The last tests walk the whole table and look roles up by name.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "resources/UiTexts.h"

namespace Tavro::Resources::Tests {
namespace {

using UiTextChecks::HasExactPlaceholders;

// The table check itself, on texts of its own.
static_assert(HasExactPlaceholders("Plain", 0));
static_assert(HasExactPlaceholders("{0} of {1}", 2));
// Order and repetition are free: only the set of placeholders has to match the count.
static_assert(HasExactPlaceholders("{1} before {0}, {0} again", 2));
static_assert(!HasExactPlaceholders("{0}", 0));           // more than the count
static_assert(!HasExactPlaceholders("only {0}", 2));      // {1} missing
// With a count of 2 the highest digit allowed is 1, so {2} fails at once, before the missing {1}
// is looked for.
static_assert(!HasExactPlaceholders("{0} {2}", 2));       // out of range
static_assert(!HasExactPlaceholders("{x}", 1));           // not a number
static_assert(!HasExactPlaceholders("a } b", 0));         // stray brace
// The closing brace would be at index 2, which is already the size of the text, so the check stops
// before reading past the end.
static_assert(!HasExactPlaceholders("{0", 1));            // unclosed
static_assert(!UiTextChecks::IsValidEntry("", "Text", 0));
// The Czech text alone would pass with a count of 1; the English {1} makes the entry fail.
static_assert(!UiTextChecks::IsValidEntry("{0} s", "{0} s and {1}", 1));

class UiTextsTest : public ::testing::Test {
protected:
    // The installed source captures the fixture's address, so it must be removed before the
    // fixture is destroyed, or a later read would use a dangling pointer.
    void TearDown() override { UiTexts::SetCultureSource(nullptr); }
    std::string culture;
    void UseCulture(std::string name) {
        culture = std::move(name);
        // Capturing this rather than a copy of the name lets a test change the culture without
        // installing a new source.
        UiTexts::SetCultureSource([this] { return culture; });
    }
};

TEST_F(UiTextsTest, CzechOnlyForTheCzechLanguage) {
    struct Case {
        std::string culture;
        UiLanguage expected;
    };
    // "sk-SK" and "csb" guard against matching too loosely, by a related language or by the first
    // two letters; "CS_cz" covers upper case and the underscore.
    const std::vector<Case> cases = {
        {"cs-CZ", UiLanguage::Czech}, {"cs", UiLanguage::Czech},   {"CS_cz", UiLanguage::Czech},
        {"en-US", UiLanguage::English}, {"de", UiLanguage::English}, {"sk-SK", UiLanguage::English},
        {"", UiLanguage::English},      {"csb", UiLanguage::English},
    };
    for (const auto& c : cases) {
        UseCulture(c.culture);
        EXPECT_EQ(UiTexts::CurrentLanguage(), c.expected) << c.culture;
        EXPECT_EQ(UiTexts::Cancel(), c.expected == UiLanguage::Czech ? "Zrušit" : "Cancel") << c.culture;
    }
}

TEST_F(UiTextsTest, ACultureSwitchChangesTheNextRead) {
    UseCulture("en-US");
    EXPECT_EQ(UiTexts::Close(), "Close");
    // Only the string changes here, so the test fails if the language is cached between reads.
    culture = "cs-CZ";
    EXPECT_EQ(UiTexts::Close(), "Zavřít");
    culture = "de";
    EXPECT_EQ(UiTexts::Close(), "Close");
}

TEST_F(UiTextsTest, WithoutASourceTheTextsAreEnglish) {
    UiTexts::SetCultureSource(nullptr);
    EXPECT_EQ(UiTexts::CurrentLanguage(), UiLanguage::English);
    EXPECT_EQ(UiTexts::PasswordHint(), "Password");
}

TEST_F(UiTextsTest, EveryRoleHasTwoWellFormedTextsAndAUniqueName) {
    std::set<std::string> names;
    ASSERT_FALSE(UiTexts::Entries().empty());
    for (const auto& entry : UiTexts::Entries()) {
        // insert reports false in second when the name is already in the set, which exposes a
        // duplicate role.
        EXPECT_TRUE(names.insert(std::string(entry.Role)).second) << entry.Role;
        EXPECT_TRUE(UiTextChecks::IsValidEntry(entry.Czech, entry.English, entry.PlaceholderCount)) << entry.Role;
    }
}

TEST_F(UiTextsTest, ARoleIsFoundByItsNameInTheCurrentLanguage) {
    UseCulture("cs-CZ");
    EXPECT_EQ(UiTexts::Find("Cancel"), "Zrušit");
    EXPECT_EQ(UiTexts::Find("BrowseRowRelated"), "Podobné jako {0}");  // a format text stays unfilled
    culture = "en";
    EXPECT_EQ(UiTexts::Find("Cancel"), "Cancel");
    // Role names are case-sensitive, unlike culture names.
    EXPECT_EQ(UiTexts::Find("cancel"), std::nullopt);
    EXPECT_EQ(UiTexts::Find(""), std::nullopt);
}

}  // namespace
}  // namespace Tavro::Resources::Tests
