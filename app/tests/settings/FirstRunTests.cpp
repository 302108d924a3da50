/*
 * Runs the whole start-up path three times over one set of stored data: a fresh home, a normal
 * second start and a start with a refused token. StartProgram launches the application, WaitFor
 * polls until the expected screen is on top, and Press sends keys to whatever has the focus.
 * RestartKeepingData carries the home directory over between runs, so each part depends on what
 * the one before it stored. The order inside the single test therefore matters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/backend/BackendRecordActivity.h"
#include "app/browse/MainBrowseActivity.h"
#include "app/host/AppService.h"
#include "app/settings/MetadataSetupActivity.h"
#include "app/settings/StartGateActivity.h"
#include "app/settings/StartGateStep.h"
#include "app/tests/host/HostFixture.h"
#include "core/settings/ISettingsStore.h"
#include "platform/view/KeyEvent.h"
#include "platform/widget/EditText.h"
#include "testing/TemporaryDirectory.h"

namespace Tavro::App::Tests {
namespace {

using Platform::KeyEvent;

// The real application on the demonstration configuration and source, driven by keys.
class FirstRunTest : public TestSupport::HostFixture {
protected:
    // The base fixture can supply a scripted source; switching it off before StartApplication
    // leaves the choice to the demonstration property.
    void SetUp() override {
        HostFixture::SetUp();
        useScriptedSource = false;
    }

    // The property is set before StartApplication on each run, so that the application already
    // finds it when it starts.
    void StartProgram() {
        Platform::SystemProperties::SetForTesting(HostNames::DemoSourceProperty, "1");
        StartApplication();
        harness->StartActivity(Platform::Intent(nullptr, LauncherActivity::ClassName));
        harness->Layout();
    }

    // A new process on the same stored data.
    void RestartKeepingData() {
        // The data waits in a temporary directory while Restart replaces the harness. It is copied
        // back before StartProgram, because the application must find it at start-up.
        Testing::TemporaryDirectory kept;
        std::filesystem::copy(harness->Home(), kept.Path(), std::filesystem::copy_options::recursive);
        Restart();
        // Restart may already have put files into the home directory. Without overwrite_existing
        // the copy would fail on the first file that exists in both places.
        std::filesystem::copy(kept.Path(), harness->Home(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }

    std::string Top() const {
        auto top = harness->TopActivity();
        return top ? top->GetComponentName() : "";
    }
    // Gives up after 20 seconds and returns false, which the caller must assert on. The short
    // sleep lets other threads get on with their work. The last idle run and layout settle the
    // focus before the first key arrives.
    bool WaitFor(const std::string& screen) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Top() != screen) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            harness->RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        harness->RunUntilIdle();
        harness->Layout();
        return true;
    }
    // The loop and the layout are brought up to date after each key, because the next key goes to
    // the view that has the focus by then.
    void Press(int keyCode) {
        harness->PressKey(keyCode);
        harness->RunUntilIdle();
        harness->Layout();
    }
    std::vector<std::string> StartedScreens() const {
        std::vector<std::string> names;
        // An intent without a component is listed as an empty name, so it still shows up in the
        // exact comparisons below.
        for (const auto& started : harness->StartedIntents()) names.push_back(started.Request.GetComponent().value_or(""));
        return names;
    }
    std::optional<std::string> StoredToken() {
        return Services()->GetRequiredService<Core::ISettingsStore>()->GetValueAsync(AppService::SourceCredentialsKey).Result();
    }
};

TEST_F(FirstRunTest, AFreshHomeGoesThroughTheNoticeAndTheGateToTheCatalogueAndTheNextStartGoesStraightThere) {
    StartProgram();
    // 1. The notice, once per installation.
    ASSERT_TRUE(WaitFor(BackendRecordActivity::ClassName));
    Press(KeyEvent::KeycodeDpadCenter);
    // 2. No sign-in yet: the start gate.
    ASSERT_TRUE(WaitFor(StartGateActivity::ClassName));
    EXPECT_EQ(LauncherActivity::LastRoute(), "start gate");
    // 3. Name and password by keys, then the sign-in button.
    Press(KeyEvent::KeycodeDpadCenter);
    // TypeText writes into the focused view, so the test first makes sure that a text field has
    // the focus. Enter then moves from the name to the password, which the second check confirms.
    ASSERT_TRUE(dynamic_cast<Platform::EditText*>(harness->FocusedView()));
    harness->TypeText("viewer");
    Press(KeyEvent::KeycodeEnter);
    ASSERT_TRUE(dynamic_cast<Platform::EditText*>(harness->FocusedView()));
    harness->TypeText("any password");
    Press(KeyEvent::KeycodeEnter);
    // Enter leaves the password field, Right reaches the sign-in button and the centre key presses
    // it. A change to the layout of the gate would break this sequence.
    Press(KeyEvent::KeycodeDpadRight);
    Press(KeyEvent::KeycodeDpadCenter);
    // 4. Neither a key nor a configured value: the one-time metadata set-up; carry on without.
    ASSERT_TRUE(WaitFor(MetadataSetupActivity::ClassName));
    Press(KeyEvent::KeycodeDpadDown);
    Press(KeyEvent::KeycodeDpadCenter);
    ASSERT_TRUE(WaitFor(MainBrowseActivity::ClassName));
    // The catalogue has to be alone in the task, so that Back cannot lead to the notice, the gate
    // or the set-up again.
    EXPECT_EQ(harness->TaskStack(), std::vector<std::string>{MainBrowseActivity::ClassName});
    EXPECT_TRUE(StoredToken());
    EXPECT_FALSE(LogsContain("any password"));

    // The next start: straight to the catalogue.
    RestartKeepingData();
    StartProgram();
    ASSERT_TRUE(WaitFor(MainBrowseActivity::ClassName));
    EXPECT_EQ(LauncherActivity::LastRoute(), "main browse");
    // The complete list shows that no notice, gate or set-up was started on the way, which looking
    // at the top screen alone would not reveal.
    EXPECT_EQ(StartedScreens(), (std::vector<std::string>{LauncherActivity::ClassName, MainBrowseActivity::ClassName}));

    // A token the source refuses: the start gate again, and the token is gone.
    RestartKeepingData();
    // The bad token replaces the one from the first run after the data is copied back and before
    // the start that reads it.
    StoreSecret(AppService::SourceCredentialsKey, "not-a-demo-token");
    StartProgram();
    ASSERT_TRUE(WaitFor(StartGateActivity::ClassName));
    EXPECT_EQ(StartedScreens(), (std::vector<std::string>{LauncherActivity::ClassName, StartGateActivity::ClassName}));
    // The refused token must be removed, or the next start would try it again.
    EXPECT_FALSE(StoredToken());
}

}  // namespace
}  // namespace Tavro::App::Tests
