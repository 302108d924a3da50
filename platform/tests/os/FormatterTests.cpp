/*
 * Checks the texts made for file sizes and for dates and times. Sizes are tested both with an
 * explicit culture and through a context, which uses the current culture; dates are tested with
 * single-letter patterns on a fixed local time.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "platform/app/Application.h"
#include "platform/os/Culture.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/text/Formatter.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

TEST(FormatterTest, FileSizesInDecimalUnits) {
    PlatformHarness::EnsureQtApplication();
    struct Case {
        std::int64_t bytes;
        std::string culture, expected;
    };
    // Units step by 1000, and a value above 900 moves to the next one: 900 stays in bytes, while
    // 901 / 1000 is shown as 0.90 kB. Three digits are kept, as in 1.02, 15.3 and 153. Negative
    // sizes count as 0, and PB is the last unit, so 7 * 10^18 bytes gives 7000 PB.
    const std::vector<Case> cases = {
        {-5, "en-US", "0 B"},
        {0, "en-US", "0 B"},
        {900, "en-US", "900 B"},
        {901, "en-US", "0.90 kB"},
        {1024, "en-US", "1.02 kB"},
        {1500, "cs-CZ", "1,50 kB"},
        {15'300, "en-US", "15.3 kB"},
        {153'000, "en-US", "153 kB"},
        {5'000'000'000, "en-US", "5.00 GB"},
        {std::int64_t{7} * 1000 * 1000 * 1000 * 1000 * 1000 * 1000, "en-US", "7000 PB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Formatter::FormatFileSize(c.bytes, c.culture), c.expected) << c.bytes << " in " << c.culture;
    }
}

TEST(FormatterTest, WithAContextTheCurrentCultureWithoutOneNothing) {
    PlatformHarness harness;
    Culture::SetCurrent("cs-CZ");
    Application context;
    EXPECT_EQ(Formatter::FormatFileSize(&context, 2500), "2,50 kB");
    EXPECT_EQ(Formatter::FormatFileSize(nullptr, 2500), std::nullopt);
    // The current culture is shared state that outlives this test, so it is reset for those that
    // follow.
    Culture::ResetForTesting();
}

TEST(FormatterTest, DateAndTimePatternsOfTheCulture) {
    PlatformHarness::EnsureQtApplication();
    // 2025-03-14 10:05:30 in the local zone.
    std::tm parts{};
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 2 mean March 2025.
    parts.tm_year = 125;
    parts.tm_mon = 2;
    parts.tm_mday = 14;
    parts.tm_hour = 10;
    parts.tm_min = 5;
    parts.tm_sec = 30;
    // Lets mktime work out whether daylight saving time applies; a fixed 0 would shift the hour in
    // zones where it is in force on that day.
    parts.tm_isdst = -1;
    const auto at = std::chrono::system_clock::from_time_t(std::mktime(&parts));
    EXPECT_EQ(Culture::FormatDateTime(at, 'd', Culture::Invariant()), "03/14/2025");
    EXPECT_EQ(Culture::FormatDateTime(at, 'g', Culture::Invariant()), "03/14/2025 10:05");
    EXPECT_NE(Culture::FormatDateTime(at, 'd', "cs-CZ").find("14"), std::string::npos);
    // Only a part of the text is searched for, since the exact layout belongs to the culture's own
    // data.
    EXPECT_NE(Culture::FormatDateTime(at, 't', "cs-CZ").find("10:05"), std::string::npos);
    // An unknown pattern letter throws instead of falling back to a default.
    EXPECT_THROW(Culture::FormatDateTime(at, 'x', "cs-CZ"), Core::ArgumentException);
}

}  // namespace
}  // namespace Tavro::Platform::Tests
