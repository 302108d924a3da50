/*
 * Checks that placeholders are filled by their index, with numbers written the way the culture
 * does and texts inserted unchanged.
 */
#include <gtest/gtest.h>

#include "app/uikit/TextFormat.h"
#include "platform/os/Culture.h"
#include "platform/testing/PlatformHarness.h"

namespace Tavro::App::Tests {
namespace {

TEST(TextFormatTest, FillsPlaceholdersWithNumbersOfTheCulture) {
    Platform::Testing::PlatformHarness::EnsureQtApplication();
    constexpr Resources::UiFormatText<3> text("{1} of {0} ({2} s)");
    static_assert(Resources::UiTextChecks::HasExactPlaceholders("{1} of {0} ({2} s)", 3));
    Platform::Culture::SetCurrent("en-US");
    EXPECT_EQ(TextFormat::Format(text, 12, std::string("Episode"), 2.5), "Episode of 12 (2.5 s)");
    Platform::Culture::SetCurrent("cs-CZ");
    EXPECT_EQ(TextFormat::Format(text, -3, "Díl", 0.25), "Díl of -3 (0,25 s)");
    // Whole numbers get no group separators, and 3.0 loses its decimals.
    EXPECT_EQ(TextFormat::Format(text, 1234567, "x", 3.0), "x of 1234567 (3 s)");
    // The culture is static state that outlives this test, so it is put back for the next ones.
    Platform::Culture::ResetForTesting();
}

TEST(TextFormatTest, TextsGoInAsTheyAreAndMissingValuesLeaveThePlaceholder) {
    Platform::Testing::PlatformHarness::EnsureQtApplication();
    // Inserted text is not scanned again; otherwise this would give "bb".
    EXPECT_EQ(TextFormat::Fill("{0}{1}", {"{1}", "b"}, "en-US"), "{1}b");
    EXPECT_EQ(TextFormat::Fill("{0} and {1}", {"a"}, "en-US"), "a and {1}");
    EXPECT_EQ(TextFormat::Fill("no placeholders", {}, "en-US"), "no placeholders");
}

}  // namespace
}  // namespace Tavro::App::Tests
