/*
 * Covers choosing a profile, with its PIN, and the lock that sends the user back to the chooser
 * after a long absence. The first tests click rows in the chooser and look at the dialogs, the
 * active profile and the recorded starts. The lock tests register an activity tracker whose gate
 * counts started screens and stamps the moment the application goes to the background. On return
 * the time away is compared with the delay, and a profile with a PIN then restarts at the chooser.
 * The tracker must be registered before the first screen opens, or its count would be wrong.
 */
#include <gtest/gtest.h>

#include "app/browse/MainBrowseActivity.h"
#include "app/host/HostNames.h"
#include "app/host/LauncherActivity.h"
#include "app/settings/SetupActivity.h"
#include "app/settings/StartGateActivity.h"
#include "app/uikit/TextFormat.h"
#include "core/settingobjects/LockDelaySetting.h"
#include "platform/app/ActivityManager.h"
#include "platform/os/SystemProperties.h"
#include "ProfileTestSupport.h"

namespace Tavro::App::Tests {
namespace {

using Platform::DialogInterface;
using Resources::UiTexts;
using namespace std::chrono_literals;

// Serves as a mask where other flags may be present and as the exact value where they may not.
constexpr std::int32_t ClearTask = 0x10008000;

class ProfileChooserTest : public ProfileScreenTest {
protected:
    std::shared_ptr<SetupStep> OpenChooser() {
        Open(SetupActivity::ClassName);
        return Step<SetupStep>();
    }
    // Row ids are the position in the step's list plus one, so the second profile has id 2. An
    // unknown profile gives -1. The chooser must be open, since the list is read from the step.
    std::int64_t RowOf(const std::string& id) {
        const auto& list = Step<SetupStep>()->Profiles();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].Id == id) return static_cast<std::int64_t>(i) + 1;
        }
        return -1;
    }
};

TEST_F(ProfileChooserTest, AnEmptyListShowsOneDefaultRowThatDoesNothing) {
    // Set before the chooser opens, because the rows are built from the list at that time.
    profiles->EmptyList = true;
    auto step = OpenChooser();
    ASSERT_TRUE(step);
    ASSERT_EQ(step->GetActions().size(), 1u);
    EXPECT_EQ(step->GetActions()[0]->GetId(), SetupStep::PlaceholderActionId);
    EXPECT_EQ(step->GetActions()[0]->GetTitle(), UiTexts::SettingsDefaultProfileName());
    // Taken just before the click, so the start of the chooser itself is not counted.
    const auto mark = Mark();
    Click(SetupStep::PlaceholderActionId);
    EXPECT_TRUE(StartedSince(mark).empty());
    EXPECT_TRUE(harness.TopActivity<SetupActivity>());
}

TEST_F(ProfileChooserTest, RowsNameTheProfilesWithTheDefaultNameAndTheirIcons) {
    // The stored name must not appear: the default profile's row shows the name from the UI texts,
    // while others show their own.
    profiles->RenameProfileAsync(std::string(Core::DefaultProfileId), "Stored name").Wait();
    const auto anna = AddProfile("Anna");
    auto step = OpenChooser();
    ASSERT_TRUE(step);
    ASSERT_EQ(step->GetActions().size(), 2u);
    EXPECT_EQ(step->GetActions()[0]->GetTitle(), UiTexts::SettingsDefaultProfileName());
    EXPECT_EQ(step->GetActions()[1]->GetTitle(), "Anna");
    EXPECT_EQ(step->GetActions()[1]->GetDescription(), SetupStep::FormatTimestamp(anna.Timestamp));
    EXPECT_TRUE(step->GetActions()[1]->GetIcon());
}

// The active profile may change only after the right PIN, so a cancelled dialog has to leave both
// the screen and the choice as they were.
TEST_F(ProfileChooserTest, ACancelledPinKeepsTheChooserAndTheActiveProfile) {
    const auto anna = AddProfile("Anna", "1357");
    OpenChooser();
    Click(RowOf(anna.Id));
    CancelDialog();
    RunUntil([] { return true; });
    EXPECT_TRUE(harness.TopActivity<SetupActivity>());
    EXPECT_EQ(ActiveId(), std::string(Core::DefaultProfileId));
}

TEST_F(ProfileChooserTest, AFailedWriteShowsAToastAndStays) {
    const auto anna = AddProfile("Anna");
    OpenChooser();
    // Switched on after the chooser has opened, so only the write of the choice fails.
    profiles->FailActiveWrite = true;
    Click(RowOf(anna.Id));
    // The toast may already be logged or still be showing, so either one ends the wait.
    RunUntil([this] { return !harness.Toasts().empty() || harness.CurrentToast(); });
    EXPECT_EQ(LastToast(), TextFormat::Format(UiTexts::ProfileChooseFailed(), std::string("the disk is full")));
    EXPECT_TRUE(harness.TopActivity<SetupActivity>());
    EXPECT_EQ(ActiveId(), std::string(Core::DefaultProfileId));
}

TEST_F(ProfileChooserTest, ChoosingAskesThePinThenOpensTheMainBrowseScreenAsANewTask) {
    const auto anna = AddProfile("Anna", "1357");
    OpenChooser();
    // Changed after the chooser is open, so the mode concerns only the start that the choice
    // causes.
    harness.GetPlatform().Activities().SetStartMode(Platform::ActivityManager::StartMode::Record);
    const auto mark = Mark();
    Click(RowOf(anna.Id));
    Answer("1357");
    RunUntil([&] { return !StartedSince(mark).empty(); });
    EXPECT_EQ(ActiveId(), anna.Id);
    const auto started = StartedSince(mark);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].GetComponent(), std::string(MainBrowseActivity::ClassName));
    // Both bits of the mask must be set; further flags are allowed here.
    EXPECT_EQ(started[0].GetFlags() & ClearTask, ClearTask);
    // The chooser must not stay behind the browse screen, where Back would lead to it.
    EXPECT_TRUE(harness.TopActivity() == nullptr || harness.TopActivity()->IsFinishing());
}

// Being active already is no reason to skip the PIN, since the chooser is also where the lock
// sends the user.
TEST_F(ProfileChooserTest, TheActiveProfileChosenAgainStillAsksItsPin) {
    const auto anna = AddProfile("Anna", "1357", 12);
    MakeActive(anna.Id);
    OpenChooser();
    harness.GetPlatform().Activities().SetStartMode(Platform::ActivityManager::StartMode::Record);
    Click(RowOf(anna.Id));
    auto dialog = AwaitDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Title(), TextFormat::Format(UiTexts::ProfileUnlockTitle(), std::string("Anna")));
    Answer("1357");
    RunUntil([this] { return harness.TopActivity() == nullptr || harness.TopActivity()->IsFinishing(); });
    // Exactly one dialog, so the PIN is not asked a second time on the way.
    EXPECT_EQ(harness.DialogLog().size(), 1u);
}

// ---- lock on return ----

class LockGateTest : public ProfileChooserTest {
protected:
    // The tracker is registered before any screen opens, so it sees each start and stop. The
    // stored delay is 5 minutes, the limit that the times away below are measured against.
    void SetUp() override {
        ProfileChooserTest::SetUp();
        harness.GetPlatform().SetApplication(application);
        application->RegisterActivityLifecycleCallbacks(tracker);
        Core::LockDelaySetting(settings).SetAsync(5).Wait();
        // A static value that an earlier test may have left; without it the activity serves as an
        // ordinary screen that can be locked.
        StepHostActivity::MakeRoot = nullptr;
    }
    void TearDown() override {
        // System properties outlive the fixture, so the override is removed for later tests.
        Platform::SystemProperties::SetForTesting(HostNames::LockDelayProperty, std::nullopt);
        ProfileChooserTest::TearDown();
    }
    // The default profile gets a PIN, a screen shows, the application goes away for the time.
    void AwayFor(std::chrono::milliseconds away) {
        // Leaving comes first, because it sets the background stamp; the time that passes
        // afterwards is what the gate measures on return.
        harness.SendUserLeaveHint();
        harness.Advance(away);
        harness.ReturnFromBackground();
    }
    // Looks only for the chooser among the starts since the mark, so other starts do not disturb
    // the result.
    bool ChooserStarted(std::size_t mark) {
        for (const auto& intent : StartedSince(mark)) {
            if (intent.GetComponent() == std::string(SetupActivity::ClassName)) return true;
        }
        return false;
    }

    std::shared_ptr<Platform::Application> application = std::make_shared<Platform::Application>();
    // Owned by the fixture so the tests can read the gate's count and stamp directly.
    std::shared_ptr<ActivityTracker> tracker = std::make_shared<ActivityTracker>();
};

TEST_F(LockGateTest, BackgroundPastTheDelayWithAPinRestartsAtTheChooser) {
    SetPin(std::string(Core::DefaultProfileId), "1234");
    Open(StepHostActivity::ClassName);
    const auto mark = Mark();
    // Exactly the stored delay: the limit itself already locks.
    AwayFor(5min);
    const auto started = StartedSince(mark);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].GetComponent(), std::string(SetupActivity::ClassName));
    EXPECT_EQ(started[0].GetFlags(), ClearTask);
    // The chooser is alone in the task, so Back cannot return to the locked screen.
    EXPECT_EQ(harness.TaskStack(), std::vector<std::string>{SetupActivity::ClassName});
    EXPECT_FALSE(tracker->Gate().BackgroundStart().has_value());
}

TEST_F(LockGateTest, ShortAbsencesAndProfilesWithoutAPinDoNotLock) {
    Open(StepHostActivity::ClassName);
    auto mark = Mark();
    // Twice the delay, but without a PIN there is nothing to ask for.
    AwayFor(10min);
    EXPECT_FALSE(ChooserStarted(mark));
    SetPin(std::string(Core::DefaultProfileId), "1234");
    mark = Mark();
    // Now there is a PIN, but 4 of the 5 minutes are not enough.
    AwayFor(4min);
    EXPECT_FALSE(ChooserStarted(mark));
    EXPECT_TRUE(harness.TopActivity<StepHostActivity>());
}

TEST_F(LockGateTest, RecreationAndASecondScreenNeverLock) {
    SetPin(std::string(Core::DefaultProfileId), "1234");
    auto first = Open(StepHostActivity::ClassName);
    const auto mark = Mark();
    // Recreating stops and starts the same screen although the user never left, so it must leave
    // no background stamp.
    harness.GetPlatform().Activities().Recreate(*first);
    harness.RunUntilIdle();
    EXPECT_FALSE(tracker->Gate().BackgroundStart().has_value());
    harness.Advance(10min);
    // A second screen over it and back: 1 → 2 → 1 started.
    Open(StepHostActivity::ClassName);
    EXPECT_EQ(tracker->Gate().StartedCount(), 1);
    // Time spent on a second screen is foreground time. The count goes from 1 to 2 and back to 1
    // without reaching 0, so these 10 minutes are no absence.
    harness.Advance(10min);
    harness.PressBack();
    harness.RunUntilIdle();
    EXPECT_EQ(tracker->Gate().StartedCount(), 1);
    EXPECT_FALSE(tracker->Gate().BackgroundStart().has_value());
    EXPECT_FALSE(ChooserStarted(mark));
}

// The chooser itself does not restart, but it still clears the stamp. Otherwise the next ordinary
// screen would be locked for an absence that is already over.
TEST_F(LockGateTest, AnExemptScreenConsumesTheStamp) {
    SetPin(std::string(Core::DefaultProfileId), "1234");
    OpenChooser();
    const auto mark = Mark();
    harness.SendUserLeaveHint();
    EXPECT_TRUE(tracker->Gate().BackgroundStart().has_value());
    harness.Advance(10min);
    harness.ReturnFromBackground();
    EXPECT_FALSE(tracker->Gate().BackgroundStart().has_value());
    EXPECT_FALSE(ChooserStarted(mark));
    EXPECT_TRUE(SetupGate::IsExempt(*harness.TopActivity()));
    // These objects are never started; the answer depends on the kind of activity alone.
    LauncherActivity launcher;
    StartGateActivity gate;
    StepHostActivity other;
    EXPECT_TRUE(SetupGate::IsExempt(launcher));
    EXPECT_TRUE(SetupGate::IsExempt(gate));
    EXPECT_FALSE(SetupGate::IsExempt(other));
}

// The property counts in seconds and the stored setting in minutes. "30" locks at 30 s, while "0",
// "-5" and "x" fall back to the stored minute, so 59 s is still too short.
TEST_F(LockGateTest, TheDelayPropertyOverridesTheStoredSettingOnlyWhenItIsAWholePositiveNumber) {
    SetPin(std::string(Core::DefaultProfileId), "1234");
    Core::LockDelaySetting(settings).SetAsync(1).Wait();
    const struct {
        std::optional<std::string> property;
        std::chrono::milliseconds away;
        bool restart;
    } cases[] = {
        {std::nullopt, 59s, false}, {std::nullopt, 60s, true}, {"0", 59s, false}, {"-5", 59s, false},
        {"x", 59s, false},          {"x", 60s, true},          {"30", 29s, false}, {"30", 30s, true},
        {" 30 ", 30s, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property.value_or("<none>") + " after " + std::to_string(c.away.count()) + " ms");
        Platform::SystemProperties::SetForTesting(HostNames::LockDelayProperty, c.property);
        // Asked directly with the time away, so neither the clock nor a screen takes part.
        EXPECT_EQ(SetupGate::ShouldRestart(c.away), c.restart);
    }
}

TEST_F(LockGateTest, AStoreThatFailsMeansNoRestart) {
    SetPin(std::string(Core::DefaultProfileId), "1234");
    Open(StepHostActivity::ClassName);
    // Set after the PIN is stored and the screen is open, so only the gate's own check meets the
    // failing store.
    profiles->FailReads = true;
    const auto mark = Mark();
    // An hour is far beyond the 5-minute delay, so only the failed read can explain the answer.
    EXPECT_FALSE(SetupGate::ShouldRestart(1h));
    AwayFor(1h);
    EXPECT_FALSE(ChooserStarted(mark));
    // False here means that the text was logged: the skipped restart has to leave a trace.
    EXPECT_FALSE(NeverLogged("no restart"));
}

}  // namespace
}  // namespace Tavro::App::Tests
