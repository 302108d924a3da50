/*
 * Checks that upper-casing and the decimal separator follow the culture passed in. Each case names
 * its culture, so the outcome does not rest on the current one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/Culture.h"
#include "platform/testing/PlatformHarness.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

TEST(CultureTextTest, UpperCaseFollowsTheCulture) {
    PlatformHarness::EnsureQtApplication();
    struct Case {
        std::string text, culture, expected;
    };
    const std::vector<Case> cases = {
        {"čapek", "cs-CZ", "ČAPEK"},
        {"žluťoučký kůň", "cs-CZ", "ŽLUŤOUČKÝ KŮŇ"},
        {"anna", "en-US", "ANNA"},
        {"i", "tr-TR", "İ"},
        {"i", "en-US", "I"},
        {"straße", "de-DE", "STRASSE"},
        {"", "cs-CZ", ""},
        {"7 ÷ x", Culture::Invariant(), "7 ÷ X"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Culture::ToUpper(c.text, c.culture), c.expected) << c.text << " in " << c.culture;
    }
}

TEST(CultureTextTest, DecimalSeparatorOfTheCulture) {
    PlatformHarness::EnsureQtApplication();
    EXPECT_EQ(Culture::DecimalSeparator("cs-CZ"), ",");
    // A language without a region is accepted too.
    EXPECT_EQ(Culture::DecimalSeparator("de"), ",");
    EXPECT_EQ(Culture::DecimalSeparator("en-US"), ".");
    EXPECT_EQ(Culture::DecimalSeparator(Culture::Invariant()), ".");
}

}  // namespace
}  // namespace Tavro::Platform::Tests
