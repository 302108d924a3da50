/*
 * Tests the logger from message template to stored record. Factories get a memory sink, so the
 * tests can read back what passed the level filter and how it was formatted. The rest covers odd
 * templates, loggers that log nothing, and levels set per category prefix.
 */
#include <gtest/gtest.h>

#include "core/logging/Logger.h"

using namespace Tavro::Core;

TEST(LoggerTest, FillsNamedPlaceholdersInOrderAndRecordsProperties) {
    LoggerFactory factory(LogLevel::Debug);
    auto sink = std::make_shared<MemoryLogSink>();
    factory.AddSink(sink);
    auto logger = factory.CreateLogger("WebshareClient");

    // Values are assigned by position, not by name: 3 goes to Count, "sea" to Query, and the
    // duration is written as "12 ms". Each also becomes a name and value pair, so Query is at
    // index 1.
    logger.Information("Found {Count} files for {Query} in {Elapsed}", 3, std::string("sea"),
                       std::chrono::milliseconds(12));
    logger.Warning(std::runtime_error("timed out"), "Search failed for {Query}", "sea");
    // Trace lies below the factory's Debug minimum, so only two records are expected.
    logger.Trace("below the minimum {Level}", 1);

    auto records = sink->Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Message, "Found 3 files for sea in 12 ms");
    EXPECT_EQ(records[0].Category, "WebshareClient");
    EXPECT_EQ(records[0].Properties[1], (std::pair<std::string, std::string>{"Query", "sea"}));
    EXPECT_EQ(records[1].Level, LogLevel::Warning);
    EXPECT_EQ(records[1].ExceptionMessage, std::optional<std::string>("timed out"));
}

TEST(LoggerTest, TemplateEdgeCases) {
    struct Case {
        std::string messageTemplate;
        std::vector<std::string> values;
        std::string expected;
    };
    // A placeholder without a value stays as written, surplus values are ignored, doubled braces
    // become single ones, and an unclosed brace is copied unchanged.
    const std::vector<Case> cases = {
        {"no placeholders", {}, "no placeholders"},
        {"{A} and {B}", {"1"}, "1 and {B}"},
        {"{{literal}} {A}", {"x"}, "{literal} x"},
        {"unclosed {A", {"x"}, "unclosed {A"},
        {"{A}", {"1", "2"}, "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::FormatTemplate(c.messageTemplate, c.values, nullptr), c.expected) << c.messageTemplate;
    }
}

TEST(LoggerTest, NullLoggerAndDefaultFactoryLogNothing) {
    auto logger = Logger::Null();
    EXPECT_FALSE(logger.IsEnabled(LogLevel::Critical));
    logger.Critical("nothing {A}", 1);
    EXPECT_FALSE(LoggerFactory::Default()->CreateLogger("X").IsEnabled(LogLevel::Information));
}

TEST(LoggerTest, CategoryPrefixLevelsLongestPrefixWinsAlsoForEarlierLoggers) {
    LoggerFactory factory(LogLevel::Warning);
    auto sink = std::make_shared<MemoryLogSink>();
    factory.AddSink(sink);
    // Both loggers are created before any category level is set, so the later checks show that
    // existing loggers follow changes.
    auto sources = factory.CreateLogger("Tavro.Sources.Webshare");
    auto other = factory.CreateLogger("Tavro.Storage");
    factory.SetCategoryLevel("Tavro.Sources", LogLevel::Debug);
    factory.SetCategoryLevel("Tavro.Sources.Web", LogLevel::Error);
    factory.SetCategoryLevel("Tavro.Sources.Webshare.Client", LogLevel::Trace);

    struct Case {
        std::string category;
        LogLevel expected;
    };
    // "Tavro.Sources.Webshare" starts with both "Tavro.Sources" and "Tavro.Sources.Web"; the
    // longer one wins, giving Error. A prefix may end in the middle of a name part. Case matters,
    // so "tavro.sources" falls back to the factory's Warning.
    for (const Case& c : std::vector<Case>{{"Tavro.Sources.Fake", LogLevel::Debug},
                                           {"Tavro.Sources.Webshare", LogLevel::Error},
                                           {"Tavro.Sources.Webshare.Client", LogLevel::Trace},
                                           {"Tavro.Storage", LogLevel::Warning},
                                           {"tavro.sources", LogLevel::Warning}}) {
        EXPECT_EQ(factory.MinimumLevelFor(c.category), c.expected) << c.category;
    }
    sources.Warning("dropped");
    sources.Error("kept");
    other.Warning("kept too");
    other.Information("dropped too");
    // sources logs from Error and other from Warning, so one message of each is kept.
    ASSERT_EQ(sink->Records().size(), 2u);
    // Setting the same prefix again replaces its level, and the existing logger sees it at once.
    factory.SetCategoryLevel("Tavro.Sources.Web", LogLevel::Information);
    EXPECT_TRUE(sources.IsEnabled(LogLevel::Information));
}
