/*
 * Checks how configuration text becomes typed settings. ConfigurationBuilder merges layers of keys
 * and values, device properties can override them, and static readers turn the resulting strings
 * into switches, intervals, lists, addresses, periods and log levels. System properties are static
 * state shared between tests, so a test sets them before it calls a reader and the fixture resets
 * them afterwards.
 */
#include <gtest/gtest.h>

#include "app/host/AppHelpers.h"
#include "app/host/Configuration.h"
#include "app/host/ConfigurationValues.h"
#include "app/host/HostNames.h"
#include "app/host/LoggingSetup.h"
#include "app/host/MainApplication.h"
#include "core/Errors.h"
#include "platform/os/SystemProperties.h"
#include "subtitles/opensubtitles/OpenSubtitlesOptions.h"

namespace Tavro::App {
namespace {

class ConfigurationTest : public ::testing::Test {
protected:
    void TearDown() override { Platform::SystemProperties::ResetForTesting(); }
};

TEST_F(ConfigurationTest, LaterLayersWinAndBlankOverridesAreSkipped) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;    // layer 2
        std::optional<std::string> property;  // layer 3
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"packaged only", std::nullopt, std::nullopt, "DEMO"},
        {"stored wins", "webshare", std::nullopt, "webshare"},
        {"property wins", "webshare", "other", "other"},
        {"blank stored", "   ", std::nullopt, "DEMO"},
        {"blank property", "webshare", " \t", "webshare"},
        {"empty property", std::nullopt, "", "DEMO"},
    };
    for (const auto& c : cases) {
        // The property is set on each pass, with nullopt too, so that "other" from the third case
        // does not override the "DEMO" expected in the fourth.
        Platform::SystemProperties::SetForTesting(HostNames::SourceSwitchProperty, c.property);
        ConfigurationBuilder builder;
        builder.AddJson(R"({"source": "DEMO", "Metadata": "demo"})");
        // Blank stored text is filtered here before it becomes a layer, whereas a blank property
        // is skipped inside AddDeviceOverrides. Later layers win, so the device overrides have to
        // be added last.
        if (c.stored && !ConfigurationValues::IsBlank(c.stored)) builder.AddInMemory({{HostNames::SourceSwitchKey, *c.stored}});
        ConfigurationValues::AddDeviceOverrides(builder);
        const auto configuration = builder.Build();
        EXPECT_EQ(configuration->Get(HostNames::SourceSwitchKey), c.expected) << c.name;
        // The key was written as "Metadata", so lookup ignores letter case. Overriding the source
        // leaves this value alone.
        EXPECT_EQ(configuration->Get("METADATA"), "demo") << c.name;
    }
}

TEST_F(ConfigurationTest, JsonSectionsKeepTheirOrderAndScalarsTheirText) {
    ConfigurationBuilder builder;
    builder.AddJson(R"({"LogLevelOverrides": {"Zeta": "Debug", "Alpha": "Warning"}, "Number": 7, "On": true,
                        "List": ["a", "b"], "Empty": null})");
    const auto configuration = builder.Build();
    const auto section = configuration->GetSection("logleveloverrides");
    ASSERT_TRUE(section);
    ASSERT_EQ(section->size(), 2u);
    // Zeta comes before Alpha, as in the JSON text, so a section is not sorted by key.
    EXPECT_EQ((*section)[0].first, "Zeta");
    EXPECT_EQ((*section)[1].second, "Warning");
    EXPECT_EQ(configuration->Get("Number"), "7");
    EXPECT_EQ(configuration->Get("On"), "true");
    // List elements get keys with a zero-based index, which makes "List:1" the second element.
    EXPECT_EQ(configuration->Get("List:1"), "b");
    // A JSON null is kept as a present but empty value, unlike a missing key, which has no value.
    EXPECT_EQ(configuration->Get("Empty"), "");
    EXPECT_FALSE(configuration->Get("Missing"));
    EXPECT_FALSE(configuration->GetSection("Missing"));
    EXPECT_THROW(builder.AddJson("[1, 2]"), Core::ArgumentException);
    EXPECT_THROW(builder.AddJson("{broken"), Core::ArgumentException);
}

TEST_F(ConfigurationTest, BooleanSwitchesTakeTheTwoOnTextsOnly) {
    struct Case {
        std::optional<std::string> value;
        bool on;
    };
    // Letter case is ignored but blanks are not trimmed, so " 1 " counts as off.
    for (const auto& c : std::vector<Case>{{"TRUE", true}, {"true", true}, {"1", true}, {" 1 ", false},
                                           {"yes", false}, {"", false}, {std::nullopt, false}}) {
        Platform::SystemProperties::SetForTesting(HostNames::DemoSourceProperty, c.value);
        Platform::SystemProperties::SetForTesting(HostNames::SkipProfileChoiceProperty, c.value);
        EXPECT_EQ(ConfigurationValues::IsDemoSourceEnabled(), c.on) << c.value.value_or("(unset)");
        EXPECT_EQ(ConfigurationValues::SkipsProfileChoice(), c.on) << c.value.value_or("(unset)");
    }
}

TEST_F(ConfigurationTest, CheckIntervalAndCultureReaders) {
    struct Case {
        std::optional<std::string> value;
        std::optional<std::chrono::seconds> interval;
    };
    // Surrounding blanks and a plus sign are accepted, so " +5 " gives five seconds. Zero,
    // negative, fractional and non-numeric texts give no interval.
    for (const auto& c : std::vector<Case>{{"30", std::chrono::seconds(30)}, {" +5 ", std::chrono::seconds(5)},
                                           {"0", std::nullopt}, {"-3", std::nullopt}, {"1.5", std::nullopt},
                                           {"x", std::nullopt}, {std::nullopt, std::nullopt}}) {
        Platform::SystemProperties::SetForTesting(HostNames::LockDelayProperty, c.value);
        EXPECT_EQ(ConfigurationValues::GetCheckInterval(), c.interval) << c.value.value_or("(unset)");
    }
    Platform::SystemProperties::SetForTesting(HostNames::UiCultureProperty, "   ");
    EXPECT_FALSE(ConfigurationValues::GetUiCultureName());
    Platform::SystemProperties::SetForTesting(HostNames::UiCultureProperty, "cs-CZ");
    EXPECT_EQ(ConfigurationValues::GetUiCultureName(), "cs-CZ");
}

TEST_F(ConfigurationTest, WeightedListsAndEnumerations) {
    using List = ConfigurationValues::WeightedList;
    struct Case {
        std::optional<std::string> value;
        List expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, {}},
        {"  ", {}},
        {"one@0.9;;two", {true, {"one", "two"}, {0.9, -1}}},
        {"@0.5;three@1e-1", {true, {"three"}, {0.1}}},
        {" a @ 2 ; b@x@1 ", {true, {"a", "b"}, {2, -1}}},
        {"c@ +0.25 ", {true, {"c"}, {0.25}}},
        {";;@1", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConfigurationValues::ParseWeightedList(c.value), c.expected) << c.value.value_or("(unset)");
    }

    enum class Voice { Unknown = 0, Available = 1, Missing = 2 };
    const std::vector<std::pair<std::string_view, Voice>> members = {
        {"Unknown", Voice::Unknown}, {"Available", Voice::Available}, {"Missing", Voice::Missing}};
    EXPECT_EQ(ConfigurationValues::ParseEnum<Voice>("available", members), Voice::Available);
    // Numbers are accepted after trimming, but they must belong to a listed member: 2 is Missing,
    // while 7 gives no value.
    EXPECT_EQ(ConfigurationValues::ParseEnum<Voice>(" 2 ", members), Voice::Missing);
    EXPECT_FALSE(ConfigurationValues::ParseEnum<Voice>("7", members));
    EXPECT_FALSE(ConfigurationValues::ParseEnum<Voice>("nope", members));
}

TEST_F(ConfigurationTest, BackendAddressMustBeAbsoluteAndSafe) {
    struct Case {
        std::optional<std::string> configured;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::string(HostNames::DefaultBackendAddress)},
        {"  ", std::string(HostNames::DefaultBackendAddress)},
        {"none", std::nullopt},
        {"/relative/path", std::nullopt},
        {"http://backend.example.com/api/", std::nullopt},
        {"http://127.example.com/", std::nullopt},
        {"https://backend.example.com/api", "https://backend.example.com/api/"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
        {"https://backend.example.com/?token=x", std::nullopt},
    };
    for (const auto& c : cases) {
        ConfigurationBuilder builder;
        if (c.configured) builder.AddInMemory({{HostNames::BackendAddressKey, *c.configured}});
        EXPECT_EQ(AppHelpers::GetBackendBaseAddress(builder.Build().get()), c.expected)
            << c.configured.value_or("(unset)");
    }
    EXPECT_THROW(AppHelpers::GetBackendBaseAddress(nullptr), Core::ArgumentNullException);
}

TEST_F(ConfigurationTest, RetentionPeriodAndSubtitleOptions) {
    using namespace std::chrono;
    struct Case {
        std::optional<std::string> value;
        std::optional<milliseconds> expected;
    };
    // Unset or unreadable text means 30 days, while zero or a negative number means no period at
    // all, so the two outcomes must stay distinct.
    for (const auto& c : std::vector<Case>{{std::nullopt, hours(24 * 30)}, {"x", hours(24 * 30)}, {"0", std::nullopt},
                                           {"-1", std::nullopt}, {"7", hours(24 * 7)}, {" 7 ", hours(24 * 7)}}) {
        EXPECT_EQ(MainApplication::ParseRetentionPeriod(c.value), c.expected) << c.value.value_or("(unset)");
    }
    // Nine quintillion days do not fit into 64-bit milliseconds. The result has to stay a very
    // long positive period instead of wrapping round to a short or negative one.
    EXPECT_GT(*MainApplication::ParseRetentionPeriod("9000000000000000000"), hours(24 * 365 * 100));

    ConfigurationBuilder full;
    full.AddInMemory({{HostNames::SubtitleApiKeyKey, "key"}, {HostNames::SubtitleUserNameKey, "viewer"},
                      {HostNames::SubtitlePasswordKey, "secret"}});
    const auto options = MainApplication::CreateSubtitleOptions(*full.Build());
    ASSERT_TRUE(options);
    EXPECT_EQ(options->ApiKey, "key");
    EXPECT_EQ(options->UserName, "viewer");
    EXPECT_EQ(options->ClientText, HostNames::SubtitleClientText);

    ConfigurationBuilder missing;
    // A blank user name counts as missing, and one missing value is enough to give no options.
    missing.AddInMemory({{HostNames::SubtitleApiKeyKey, "key"}, {HostNames::SubtitleUserNameKey, " "},
                         {HostNames::SubtitlePasswordKey, "secret"}});
    EXPECT_FALSE(MainApplication::CreateSubtitleOptions(*missing.Build()));
}

TEST_F(ConfigurationTest, LogLevelsParseByNameOrNumberAndBadOverridesAreSkipped) {
    // Names are matched without regard to case, numbers work too, and unset or unknown text falls
    // back to Information.
    EXPECT_EQ(LoggingSetup::ParseLevel(std::nullopt), Core::LogLevel::Information);
    EXPECT_EQ(LoggingSetup::ParseLevel("WARNING"), Core::LogLevel::Warning);
    EXPECT_EQ(LoggingSetup::ParseLevel("0"), Core::LogLevel::Trace);
    EXPECT_EQ(LoggingSetup::ParseLevel("fatal"), Core::LogLevel::Critical);
    EXPECT_EQ(LoggingSetup::ParseLevel("loud"), Core::LogLevel::Information);

    ConfigurationBuilder builder;
    builder.AddJson(R"({"LogLevelOverrides": {"Tavro.Sources": "debug", "Bad": "loud", "Blank": " "}})");
    // Unlike ParseLevel, which falls back, this reader drops entries whose level is blank or
    // unknown, so one of the three remains.
    const auto overrides = LoggingSetup::ReadLevelOverrides(*builder.Build());
    ASSERT_EQ(overrides.size(), 1u);
    EXPECT_EQ(overrides[0].first, "Tavro.Sources");
    EXPECT_EQ(overrides[0].second, Core::LogLevel::Debug);
}

}  // namespace
}  // namespace Tavro::App
