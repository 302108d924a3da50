/*
 * Tests the question about metadata setup: when it is needed, and what either answer does. The
 * check looks at a marker in the application settings, then at a stored key and a configured
 * value, and either of the two answers writes the marker. The fixture adds only helpers to run the
 * check and read the marker; tests that need other settings, stores or configuration assign them
 * and rebuild the services. Activities started by a click are compared by component and flags,
 * because the two answers lead to different screens.
 */
#include <gtest/gtest.h>

#include "app/browse/MainBrowseActivity.h"
#include "app/host/HostNames.h"
#include "app/settings/MetadataSetupActivity.h"
#include "app/settings/MetadataSetupStep.h"
#include "app/settings/SettingsHostActivity.h"
#include "app/settings/SetupMarkers.h"
#include "core/library/StorageError.h"
#include "core/settings/PreferenceKeys.h"
#include "metadata/tmdb/TmdbApiKeySetting.h"
#include "SettingsTestSupport.h"

namespace Tavro::App::Tests {
namespace {

const std::string DoneKey(Core::PreferenceKeys::MetadataSetupDoneKey);
// The flags expected on the start of the catalogue, which afterwards is the only screen in the
// task.
constexpr std::int32_t ClearTask = 0x10008000;

// A credential store that counts its reads.
class CountingStore : public Core::InMemorySettingsStore {
public:
    // Shows whether the check got as far as the stored key or was settled by the marker before.
    int Reads = 0;
    Core::Task<std::optional<std::string>> GetValueAsync(std::string key, Core::CancellationToken ct) override {
        ++Reads;
        return InMemorySettingsStore::GetValueAsync(std::move(key), ct);
    }
};

// Application settings whose writes fail.
class FailingSettings : public Core::InMemoryAppSettings {
public:
    // Only writing fails. Reading still works and finds no marker, so the question stays open.
    Core::Task<> SetAsync(std::string, std::optional<std::string>, Core::CancellationToken) override {
        return Core::Task<>::FromException(std::make_exception_ptr(Core::StorageError("read-only")));
    }
};

class MetadataSetupTest : public SettingsScreenTest {
protected:
    bool IsNeeded() {
        auto check = MetadataSetupStep::IsNeededAsync(MainApplication::Services());
        // Pumps the harness until the check has completed and only then takes its result. If it
        // does not complete in time, this expectation fails first.
        EXPECT_TRUE(RunUntil([&] { return check.IsCompleted(); }));
        return check.Result();
    }
    std::optional<std::string> Marker() const { return settings->GetAsync(DoneKey).Result(); }
};

TEST_F(MetadataSetupTest, TheQuestionIsAskedOnlyWithoutAnAnswerAKeyOrAConfiguredValue) {
    struct Case {
        const char* name;
        std::optional<std::string> marker;
        std::optional<std::string> key;
        bool withConfiguration;
        std::optional<std::string> configured;
        bool needed;
        bool keyRead;
    };
    // The marker is compared without regard to case, but as a whole: "DONE" and "dOnE" count as
    // answered, "done!" does not. A key or configured value that is empty or only white space
    // counts as absent. The last column is false just for the answered cases, where the marker
    // settles the matter before the key is read.
    const std::vector<Case> cases = {
        {"fresh", std::nullopt, std::nullopt, true, std::nullopt, true, true},
        {"answered", std::string(StoredDoneMarker), std::nullopt, true, std::nullopt, false, false},
        {"answered in capitals", std::string("DONE"), std::nullopt, true, std::nullopt, false, false},
        {"answered in mixed case", std::string("dOnE"), std::nullopt, true, std::nullopt, false, false},
        {"another marker text", std::string("done!"), std::nullopt, true, std::nullopt, true, true},
        {"a stored key", std::nullopt, std::string("0123"), true, std::nullopt, false, true},
        {"an empty key", std::nullopt, std::string(), true, std::nullopt, true, true},
        {"a key of spaces", std::nullopt, std::string("   "), true, std::nullopt, true, true},
        {"a configured value", std::nullopt, std::nullopt, true, std::string("v3-key"), false, true},
        {"a blank configured value", std::nullopt, std::nullopt, true, std::string(" \t"), true, true},
        {"an empty configured value", std::nullopt, std::nullopt, true, std::string(), true, true},
        {"no configuration", std::nullopt, std::nullopt, false, std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings and store are new in each case, so that no marker, key or read count carries
        // over.
        settings = std::make_shared<Core::InMemoryAppSettings>();
        auto counting = std::make_shared<CountingStore>();
        store = counting;
        if (c.marker) settings->SetAsync(DoneKey, *c.marker).Wait();
        if (c.key) store->SetValueAsync(std::string(Metadata::Tmdb::TmdbApiKeySetting), *c.key).Wait();
        std::map<std::string, std::string> values{{"Metadata", "demo"}};
        if (c.configured) values[HostNames::TmdbProviderConfigKey] = *c.configured;
        // The null configuration is a case of its own: the check must manage without one and still
        // find the setup needed.
        configuration = c.withConfiguration ? ConfigurationBuilder().AddInMemory(values).Build() : nullptr;
        BuildServices();
        EXPECT_EQ(IsNeeded(), c.needed);
        EXPECT_EQ(counting->Reads > 0, c.keyRead);
    }
    // The two methods report a null argument differently. The check returns a task that throws
    // when its result is taken, while MarkDoneAsync throws from the call itself.
    auto missing = MetadataSetupStep::IsNeededAsync(nullptr);
    EXPECT_THROW(missing.Result(), Core::ArgumentNullException);
    EXPECT_THROW(MetadataSetupStep::MarkDoneAsync(nullptr), Core::ArgumentNullException);
}

TEST_F(MetadataSetupTest, EitherAnswerIsRememberedAndLeadsOn) {
    struct Case {
        std::int64_t action;
        std::string opened;
        std::int32_t flags;
    };
    // Opening the settings uses no flags. Continuing starts the catalogue with ClearTask, and this
    // case has to stay last because the task stack is checked after the loop.
    for (const auto& c : std::vector<Case>{{MetadataSetupStep::OpenSettingsActionId, SettingsHostActivity::ClassName, 0},
                                           {MetadataSetupStep::ContinueActionId, MainBrowseActivity::ClassName, ClearTask}}) {
        SCOPED_TRACE(c.opened);
        // The first case leaves the marker set, and with it the question would no longer be needed
        // in the second.
        settings->SetAsync(DoneKey, std::nullopt).Wait();
        ASSERT_TRUE(IsNeeded());
        auto screen = Open(MetadataSetupActivity::ClassName);
        auto step = Step<MetadataSetupStep>();
        ASSERT_TRUE(step);
        EXPECT_EQ(step->GetGuidance().Breadcrumb, Resources::UiTexts::AppName());
        ASSERT_EQ(step->GetActions().size(), 2u);
        // Taken after the screen has opened, so that its own start is not counted and exactly one
        // start is expected.
        const auto mark = Mark();
        Click(c.action);
        EXPECT_EQ(Marker(), std::string(StoredDoneMarker));
        EXPECT_FALSE(IsNeeded());
        const auto started = StartedSince(mark);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].GetComponent().value_or(""), c.opened);
        EXPECT_EQ(started[0].GetFlags(), c.flags);
        EXPECT_FALSE(started[0].GetExtras());
        EXPECT_TRUE(screen->IsFinishing());
    }
    // After the catalogue took over, it is the only screen left.
    EXPECT_EQ(harness.TaskStack(), std::vector<std::string>{MainBrowseActivity::ClassName});
}

TEST_F(MetadataSetupTest, AFailedMarkerWriteStillLeadsOnAndTheQuestionComesBack) {
    settings = std::make_shared<FailingSettings>();
    BuildServices();
    auto screen = Open(MetadataSetupActivity::ClassName);
    const auto mark = Mark();
    // The error from the settings must not hold the user up: the catalogue opens and the screen
    // closes as usual. As no marker was stored, the check still says the question is needed.
    Click(MetadataSetupStep::ContinueActionId);
    ASSERT_EQ(StartedSince(mark).size(), 1u);
    EXPECT_TRUE(screen->IsFinishing());
    EXPECT_TRUE(IsNeeded());
    EXPECT_TRUE(logs->Contains("comes back at the next start"));
}

TEST_F(MetadataSetupTest, OnAnotherHostAClickOnlyStoresTheMarker) {
    // Places the step in the general test host instead of MetadataSetupActivity. There the answer
    // is still remembered, but nothing is started and the host stays open.
    auto host = OpenStep([] { return std::make_shared<MetadataSetupStep>(); });
    const auto mark = Mark();
    Click(MetadataSetupStep::ContinueActionId);
    EXPECT_EQ(Marker(), std::string(StoredDoneMarker));
    EXPECT_TRUE(StartedSince(mark).empty());
    EXPECT_FALSE(host->IsFinishing());
}

}  // namespace
}  // namespace Tavro::App::Tests
