/*
 * Pins down how Culture turns moments into text and back: the round-trip form with milliseconds
 * and an offset, its strict parser, and the short date of several cultures. The moments are fixed
 * counts from the Unix epoch, so the results do not depend on today's date.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/os/Culture.h"
#include "platform/testing/PlatformHarness.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;
using namespace std::chrono;

TEST(CultureDateTest, RoundTripTextGivesTheSameMoment) {
    PlatformHarness::EnsureQtApplication();
    const sys_time<milliseconds> at{milliseconds(1767225909250)};
    const std::string text = Culture::FormatRoundTrip(at);
    // Only the length is compared, so any offset of the form +01:00 passes as well. The T follows
    // the ten characters of the date, hence index 10.
    EXPECT_EQ(text.size(), std::string("2026-01-01T00:05:09.250+00:00").size()) << text;
    EXPECT_EQ(text[10], 'T');
    const auto parsed = Culture::ParseRoundTrip(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, at);
}

TEST(CultureDateTest, RoundTripParseReadsOffsetsAndRefusesOtherTexts) {
    PlatformHarness::EnsureQtApplication();
    const sys_time<milliseconds> noon{seconds(1767268800)};  // 2026-01-01 12:00:00 UTC
    struct Case {
        std::string text;
        std::optional<sys_time<milliseconds>> expected;
    };
    // 13:00 at +01:00 and 07:00 at -05:00 are both 12:00 UTC. A missing time, a missing offset or
    // month 13 gives no value instead of a guess, and year 1 shows that moments far before 1970
    // parse to negative counts.
    const std::vector<Case> cases = {
        {"2026-01-01T12:00:00Z", noon},
        {"2026-01-01T13:00:00+01:00", noon},
        {"2026-01-01T07:00:00.000-05:00", noon},
        {"2026-01-01", std::nullopt},
        {"2026-01-01T12:00:00", std::nullopt},
        {"not a date", std::nullopt},
        {"", std::nullopt},
        {"2026-13-01T12:00:00Z", std::nullopt},
        {"0001-01-01T00:00:00.000+00:00", sys_time<milliseconds>{milliseconds(-62135596800000)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Culture::ParseRoundTrip(c.text), c.expected) << c.text;
    }
}

TEST(CultureDateTest, ShortDateFollowsTheCulture) {
    PlatformHarness::EnsureQtApplication();
    // Noon UTC on 1 January falls in 2026 in every time zone, so the search for "26" holds
    // wherever the test runs.
    const system_clock::time_point at{seconds(1767268800)};
    const std::string czech = Culture::FormatDateTime(at, 'd', "cs-CZ");
    const std::string english = Culture::FormatDateTime(at, 'd', "en-US");
    EXPECT_NE(czech.find("26"), std::string::npos) << czech;
    EXPECT_NE(czech, english);
    EXPECT_EQ(Culture::FormatDateTime(at, 'd', Culture::Invariant()).size(), std::string("01/01/2026").size());
}

}  // namespace
}  // namespace Tavro::Platform::Tests
