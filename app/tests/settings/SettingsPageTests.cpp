/*
 * Tests the rows of the settings pages: which ones a page lists, what a click stores, and which
 * text, toast or dialog follows. Most tests open a page, click a row by its id, and compare the
 * row's description with the value in the settings. The rows of the account page depend on
 * optional services, which are registered before the page is opened. Toasts and stored values add
 * up within a test, so tests that loop over cases either count from a mark or look for a text of
 * their own.
 */
#include <gtest/gtest.h>

#include "app/backend/FeedbackService.h"
#include "app/host/AppService.h"
#include "app/host/LauncherActivity.h"
#include "app/settings/ConfirmStep.h"
#include "app/settings/ManualUpdateCheck.h"
#include "app/settings/MetadataKeyStep.h"
#include "app/settings/SetupWizardSteps.h"
#include "app/settings/RowChoiceSteps.h"
#include "core/settingobjects/LockDelaySetting.h"
#include "core/settingobjects/PlaybackChoiceSetting.h"
#include "core/settings/PreferenceKeys.h"
#include "metadata/tmdb/TmdbApiKeySetting.h"
#include "platform/media/AudioManager.h"
#include "platform/os/SystemProperties.h"
#include "platform/widget/AlertDialog.h"
#include "SettingsPageSupport.h"

namespace Tavro::App::Tests {
namespace {

using Resources::UiTexts;
using Entry = SettingsMenuEntry;

// Stands in for the manual update check: it counts the calls and completes at once.
class NoUpdateCheck : public ManualUpdateCheck {
public:
    int Checks = 0;
    Core::Task<> CheckManuallyAsync(std::shared_ptr<Platform::Activity>, std::int64_t) override {
        ++Checks;
        return Core::Task<>::CompletedTask();
    }
};

class SettingsPagesTest : public SettingsPageTest {
protected:
    void TearDown() override {
        // The audio test overrides a system property through a static call, so it is reset here
        // and does not leak into other tests.
        Platform::SystemProperties::ResetForTesting();
        SettingsPageTest::TearDown();
    }
    // The optional services of the Account page.
    void RegisterAccountServices(bool updates, bool appService, std::optional<bool> feedbackConfigured) {
        // The parameters are captured by value because the function is stored in a member and runs
        // again on later builds, when this call has long returned.
        extraRegistrations = [=, this](Core::ServiceCollection& services) {
            if (updates) services.AddSingleton<ManualUpdateCheck>(updateCheck);
            if (appService) {
                services.AddSingleton<AppService>(std::make_shared<AppService>(
                    settings, http, std::string("https://backend.example/"), loggers->CreateLogger("test")));
            }
            if (feedbackConfigured) {
                services.AddSingleton<FeedbackService>(std::make_shared<FeedbackService>(
                    http, *feedbackConfigured ? std::optional<std::string>("https://backend.example/") : std::nullopt,
                    harness.Home().string(), "1.0.0", loggers));
            }
        };
        // The services were already built in SetUp, so they are built again to take in the
        // optional ones. A second call replaces the earlier choice instead of adding to it.
        BuildServices();
    }
    std::shared_ptr<Platform::AlertDialog> Dialog() const { return harness.ShownDialog(); }
    // Minus two stands for no dialog, which keeps it apart from the minus one used for a dialog in
    // which nothing is selected.
    int CheckedOption() const { return Dialog() ? Dialog()->CheckedItem() : -2; }
    void Choose(int index) {
        ASSERT_TRUE(Dialog());
        Dialog()->ClickItem(index);
        // The choice is stored and the row's text refreshed on the loop, so both steps have to run
        // before a test looks at the result.
        harness.RunUntilIdle();
        harness.Layout();
    }

    std::shared_ptr<NoUpdateCheck> updateCheck = std::make_shared<NoUpdateCheck>();
};

TEST_F(SettingsPagesTest, EachPageShowsItsRowsInOrder) {
    struct Case {
        Entry entry;
        std::vector<std::int64_t> ids;
    };
    for (const auto& c : std::vector<Case>{{Entry::Playback, {5, 7, 13, 23, 30, 28, 31, 32, 33, 34}},
                                           {Entry::Home, {1, 11, 17, 20, 22, 35}},
                                           {Entry::Services, {12, 8, 14}},
                                           {Entry::Maintenance, {2, 3, 4, 6, 9, 18, 29, 21}},
                                           {Entry::Profile, {15, 36}},
                                           {Entry::Account, {10, 100}}}) {
        auto page = OpenPage(c.entry);
        ASSERT_TRUE(page);
        // Compares ids and order together, so a new row has to be entered here at its place.
        EXPECT_EQ(Ids(page), c.ids) << static_cast<int>(c.entry);
        harness.TopActivity()->Finish();
        harness.RunUntilIdle();
    }
}

TEST_F(SettingsPagesTest, APageWithoutArgumentIsThePlaybackPage) {
    OpenStep([] { return std::make_shared<MaintenanceStep>(); });
    auto page = Step<MaintenanceStep>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Entry(), Entry::Playback);
    // The first id of the playback page in the table above, 5.
    EXPECT_EQ(Ids(page).front(), MaintenanceStep::AudioModeRowId);
}

TEST_F(SettingsPagesTest, TheAccountRowsFollowTheirServices) {
    struct Case {
        bool updates;
        bool appService;
        std::optional<bool> feedback;
        std::vector<std::int64_t> ids;
    };
    // Each service brings its own row: 24 for the update check, 25 for the app service and 26 for
    // feedback. A feedback service without an address adds none, so {false, false, false} lists
    // the same rows as no service at all.
    for (const auto& c : std::vector<Case>{{false, false, std::nullopt, {10, 100}},
                                           {true, false, std::nullopt, {10, 24, 100}},
                                           {false, true, std::nullopt, {10, 25, 100}},
                                           {false, false, false, {10, 100}},
                                           {false, false, true, {10, 26, 100}},
                                           {true, true, true, {10, 24, 25, 26, 100}}}) {
        RegisterAccountServices(c.updates, c.appService, c.feedback);
        auto page = OpenPage(Entry::Account);
        ASSERT_TRUE(page);
        EXPECT_EQ(Ids(page), c.ids) << c.updates << c.appService << c.feedback.value_or(false);
        harness.TopActivity()->Finish();
        harness.RunUntilIdle();
    }
}

TEST_F(SettingsPagesTest, TheVersionRowStartsTheManualCheck) {
    RegisterAccountServices(true, false, std::nullopt);
    auto page = OpenPage(Entry::Account);
    // Looks for the word alone, so the test does not depend on the version number.
    EXPECT_NE(Description(page, MaintenanceStep::VersionRowId).find("Version "), std::string::npos);
    Click(MaintenanceStep::VersionRowId);
    EXPECT_EQ(updateCheck->Checks, 1);
}

TEST_F(SettingsPagesTest, ConfirmedRowsRunOnlyAfterConfirming) {
    struct Case {
        Entry entry;
        std::int64_t id;
        std::function<bool()> ran;
    };
    // Gives the last case something to remove: after row 100 has been confirmed this value must be
    // gone.
    store->SetValueAsync(AppService::SourceCredentialsKey, "token").Wait();
    const auto launcherStarted = [this] {
        for (const auto& started : harness.StartedIntents()) {
            if (started.Request.GetComponent() == std::optional<std::string>(LauncherActivity::ClassName)) return true;
        }
        return false;
    };
    // Builds a check that searches all toasts so far. Earlier ones stay in the list, so each case
    // needs a text of its own or it would seem to have run before it was confirmed. The text is
    // copied because the returned function outlives the parameter.
    const auto toasted = [this](std::string text) {
        return [this, text] {
            for (const auto& toast : Toasts()) {
                if (toast.Text == text) return true;
            }
            return false;
        };
    };
    // Row 100 stands last because it starts the launcher instead of returning to its page, so
    // nothing is opened after it.
    for (const auto& c : std::vector<Case>{{Entry::Maintenance, 3, toasted(UiTexts::SettingsSourceDataADone())},
                                           {Entry::Maintenance, 9, toasted(UiTexts::SettingsSourceDataBDone())},
                                           {Entry::Maintenance, 21, toasted(UiTexts::SettingsProfileHistoryDone())},
                                           {Entry::Account, 100, launcherStarted}}) {
        auto page = OpenPage(c.entry);
        Click(c.id);
        auto confirm = Step<ConfirmStep>();
        ASSERT_TRUE(confirm) << c.id;
        EXPECT_EQ(Ids(confirm), (std::vector<std::int64_t>{1, 2}));
        // Cancelling comes first: it must lead back to the same page object without having run
        // anything. The row is then clicked again to confirm.
        Click(ConfirmStep::CancelActionId);
        EXPECT_EQ(Step<MaintenanceStep>(), page) << c.id;
        EXPECT_FALSE(c.ran()) << c.id;
        Click(c.id);
        Click(ConfirmStep::ConfirmActionId);
        // The work behind a confirmed row may finish later, so the loop runs until its effect can
        // be seen.
        EXPECT_TRUE(RunUntil(c.ran)) << c.id;
        if (c.id == 100) {
            EXPECT_EQ(store->GetValueAsync(AppService::SourceCredentialsKey).Result(), std::nullopt);
        } else {
            EXPECT_EQ(Step<MaintenanceStep>(), page) << c.id;
            harness.TopActivity()->Finish();
            harness.RunUntilIdle();
        }
    }
}

TEST_F(SettingsPagesTest, TheConfirmStepRunsAndClosesAsItsActionSays) {
    struct Case {
        std::int64_t id;
        bool withCallback;
        bool throws;
        bool ran;
        bool popped;
    };
    // Confirming without a callback simply closes the step, and cancelling closes it without a
    // call. When the callback throws, the step stays open, so closing has to come after the
    // callback.
    for (const auto& c : std::vector<Case>{{ConfirmStep::ConfirmActionId, true, false, true, true},
                                           {ConfirmStep::ConfirmActionId, false, false, false, true},
                                           {ConfirmStep::CancelActionId, true, false, false, true},
                                           {ConfirmStep::ConfirmActionId, true, true, true, false}}) {
        auto page = OpenPage(Entry::Maintenance);
        bool ran = false;
        auto confirm = std::make_shared<ConfirmStep>();
        std::function<void()> callback;
        if (c.withCallback) {
            callback = [&ran, throws = c.throws] {
                // Set before the throw, so the last case still shows that the callback was
                // reached.
                ran = true;
                if (throws) throw std::runtime_error("refused");
            };
        }
        confirm->Configure("Sure?", std::nullopt, callback);
        Platform::GuidedStepSupportFragment::Add(harness.TopActivity()->GetSupportFragmentManager(), confirm);
        harness.RunUntilIdle();
        harness.Layout();
        ASSERT_EQ(Step<ConfirmStep>(), confirm);
        // No title was given for the confirm action, so action 2 shows the default one.
        EXPECT_EQ(confirm->FindActionById(2)->GetTitle(), UiTexts::ConfirmDefault());
        EXPECT_EQ(confirm->GetGuidance().Description, "Sure?");
        if (c.throws) {
            // The handler is called directly, not through a click, so that the exception comes
            // straight out of this call.
            EXPECT_THROW(confirm->OnGuidedActionClicked(confirm->FindActionById(c.id)), std::runtime_error);
        } else {
            confirm->OnGuidedActionClicked(confirm->FindActionById(c.id));
        }
        harness.RunUntilIdle();
        EXPECT_EQ(ran, c.ran) << c.id << c.withCallback << c.throws;
        EXPECT_EQ(Step<ConfirmStep>() == nullptr, c.popped) << c.id << c.withCallback << c.throws;
        harness.TopActivity()->Finish();
        harness.RunUntilIdle();
    }
}

TEST_F(SettingsPagesTest, OnOffRowsFlipTheirSettingAndBack) {
    for (const auto& row : MaintenanceStep::ToggleRows()) {
        // These two rows are on the home page and the other toggle rows are looked for on the
        // playback page. A toggle added to another page needs a change here, or the check for its
        // row fails.
        const bool home = row.Id == MaintenanceStep::SearchSwitchRowId || row.Id == MaintenanceStep::SuggestionsRowId;
        auto page = OpenPage(home ? Entry::Home : Entry::Playback);
        ASSERT_TRUE(page->FindActionById(row.Id)) << row.Id;
        // The starting value is read and not assumed, since some settings may start on and others
        // off. The second click has to bring back both the value and the text.
        const bool start = row.Read(settings).Result();
        EXPECT_EQ(Description(page, row.Id), start ? row.OnText() : row.OffText()) << row.Id;
        Click(row.Id);
        EXPECT_EQ(row.Read(settings).Result(), !start) << row.Id;
        EXPECT_EQ(Description(page, row.Id), !start ? row.OnText() : row.OffText()) << row.Id;
        Click(row.Id);
        EXPECT_EQ(row.Read(settings).Result(), start) << row.Id;
        EXPECT_EQ(Description(page, row.Id), start ? row.OnText() : row.OffText()) << row.Id;
        harness.TopActivity()->Finish();
        harness.RunUntilIdle();
    }
}

TEST_F(SettingsPagesTest, TwoQuickClicksOnAHeldStoreEndWhereTheyStarted) {
    const auto& row = *MaintenanceStep::FindToggleRow(MaintenanceStep::DirectPlayRowId);
    auto page = OpenPage(Entry::Playback);
    const bool start = row.Read(settings).Result();
    // Counted before the clicks, so earlier writes do not matter and exactly two more are
    // expected.
    const auto writesBefore = settings->StoredWrites();
    settings->HoldWrites();
    // Both clicks arrive while no write has gone through. The second has to build on the outcome
    // of the first: from on, the values are off and then on. If both started from the stored
    // value, the setting would end up off.
    Click(row.Id);
    Click(row.Id);
    settings->ReleaseWrites();
    // Both toggles have stored their values (until then the first state is still the shown one).
    ASSERT_TRUE(RunUntil([&] {
        // The text alone would not do as a condition, because it already matches before either
        // write has gone through.
        return settings->StoredWrites() == writesBefore + 2 &&
               Description(page, row.Id) == (start ? row.OnText() : row.OffText());
    }));
    harness.RunUntilIdle();
    EXPECT_EQ(row.Read(settings).Result(), start);
}

TEST_F(SettingsPagesTest, AFailingStoreShowsOnePrefixedToastAndKeepsTheText) {
    const auto& row = *MaintenanceStep::FindToggleRow(MaintenanceStep::NextItemRowId);
    auto page = OpenPage(Entry::Playback);
    const std::string before = Description(page, row.Id);
    settings->FailWith("disk full");
    Click(row.Id);
    // Exactly one toast, so the failure is not reported a second time by another layer.
    ASSERT_EQ(Toasts().size(), 1u);
    EXPECT_EQ(Toasts().front().Text, "The setting could not be stored: disk full");
    // The text must not change, as the new value never reached the store.
    EXPECT_EQ(Description(page, row.Id), before);
}

TEST_F(SettingsPagesTest, ChoiceDialogsPreselectAsTheirRowsSay) {
    // The value 7 is not among the options: without the fallback nothing is selected, with it the
    // first option is. The value 30 is found at index 4, so the fallback plays no part there.
    EXPECT_EQ(MaintenanceStep::SelectedIndex({0, 1, 2}, 7, false), -1);
    EXPECT_EQ(MaintenanceStep::SelectedIndex({0, 1, 2, 3}, 7, true), 0);
    EXPECT_EQ(MaintenanceStep::SelectedIndex({0, 1, 5, 15, 30, 60}, 30, true), 4);

    // Stores a delay the dialog does not offer, so the first option is expected to be checked.
    settings->SetAsync(std::string(Core::PreferenceKeys::LockDelayKey), "7").Wait();
    auto page = OpenPage(Entry::Profile);
    Click(MaintenanceStep::LockDelayRowId);
    EXPECT_EQ(CheckedOption(), 0);
    Choose(5);
    // Index 5 of the offered delays 0, 1, 5, 15, 30 and 60 is 60 minutes, which the row shows as
    // one hour.
    EXPECT_EQ(Core::LockDelaySetting(settings).GetAsync().Result(), 60);
    EXPECT_EQ(Description(page, MaintenanceStep::LockDelayRowId), "1 hour in the background");

    harness.TopActivity()->Finish();
    harness.RunUntilIdle();
    page = OpenPage(Entry::Playback);
    Click(MaintenanceStep::EngineModeRowId);
    EXPECT_EQ(CheckedOption(), 0);
    Choose(2);
    EXPECT_EQ(Description(page, MaintenanceStep::EngineModeRowId), "Mode: Medium (6 s)");
    EXPECT_EQ(LastToast(), UiTexts::SettingsEngineModeSaved());
}

TEST_F(SettingsPagesTest, TheAudioWarningComesOnlyWithoutADigitalOutput) {
    struct Case {
        const char* outputs;
        int mode;
        bool warned;
    };
    // A warning is expected for modes 1 and 2 when the speaker is the only output. Mode 0 never
    // warns here, and with an HDMI output no mode does.
    for (const auto& c : std::vector<Case>{{"speaker", 0, false}, {"speaker", 1, true}, {"speaker", 2, true},
                                           {"hdmi", 0, false}, {"hdmi", 1, false}, {"hdmi", 2, false}}) {
        // Set before the page is opened and the mode chosen, so the choice is judged against this
        // case's output.
        Platform::SystemProperties::SetForTesting(Platform::AudioManager::OutputsProperty, std::string(c.outputs));
        // Toasts from earlier cases remain in the list, so the search below begins here and a
        // warning from a previous case is not counted again.
        const auto toastsBefore = Toasts().size();
        auto page = OpenPage(Entry::Playback);
        Click(MaintenanceStep::AudioModeRowId);
        Choose(c.mode);
        EXPECT_EQ(static_cast<int>(Core::PlaybackChoiceSetting(settings).GetAudioModeAsync().Result()), c.mode);
        EXPECT_EQ(Description(page, MaintenanceStep::AudioModeRowId), MaintenanceStep::AudioModeName(c.mode));
        bool warned = false;
        const auto& toasts = Toasts();
        for (std::size_t i = toastsBefore; i < toasts.size(); ++i) {
            warned = warned || toasts[i].Text == UiTexts::SettingsAudioModeNoDigitalOutput();
        }
        EXPECT_EQ(warned, c.warned) << c.outputs << " " << c.mode;
        harness.TopActivity()->Finish();
        harness.RunUntilIdle();
    }
}

TEST_F(SettingsPagesTest, LockDelayTexts) {
    EXPECT_EQ(MaintenanceStep::DescribeLockDelay(0), UiTexts::SettingsLockDelayNone());
    // A negative delay is described like zero, as no delay.
    EXPECT_EQ(MaintenanceStep::DescribeLockDelay(-1), UiTexts::SettingsLockDelayNone());
    EXPECT_EQ(MaintenanceStep::DescribeLockDelay(30), "30 min in the background");
    // Sixty minutes switches the text from minutes to hours.
    EXPECT_EQ(MaintenanceStep::DescribeLockDelay(60), "1 hour in the background");
}

TEST_F(SettingsPagesTest, TheMetadataKeyRowOpensTheWizardOrTheKeyStepAndFollowsTheKey) {
    auto page = OpenPage(Entry::Services);
    EXPECT_EQ(Description(page, MaintenanceStep::MetadataKeyRowId), UiTexts::SettingsMetadataKeyMissing());
    Click(MaintenanceStep::MetadataKeyRowId);
    EXPECT_TRUE(Step<SetupChoiceStep>());
    // Written straight into the store while the wizard covers the page. The page therefore has to
    // read the key again when it comes back to the front, or its row would still say that the key
    // is missing.
    store->SetValueAsync(std::string(Metadata::Tmdb::TmdbApiKeySetting), "0123456789abcdef0123456789abcdef").Wait();
    harness.PressBack();
    harness.RunUntilIdle();
    harness.Layout();
    ASSERT_EQ(Step<MaintenanceStep>(), page);
    EXPECT_EQ(Description(page, MaintenanceStep::MetadataKeyRowId), UiTexts::SettingsMetadataKeySet());
    Click(MaintenanceStep::MetadataKeyRowId);
    // The same row now leads to the step for the key, because a key is stored.
    EXPECT_TRUE(Step<MetadataKeyStep>());
}

}  // namespace
}  // namespace Tavro::App::Tests
