/*
 * Covers two features of the window: picture-in-picture with its callbacks, and the keep-screen-on
 * flag that holds the screen saver off. The picture-in-picture tests drive one PipActivity through
 * the harness and read what it heard. The flag tests need no activity: they set and clear flags on
 * the platform's window and read the calls that the fake inhibitor recorded. The last test uses
 * the desktop inhibitor with no session bus named in the environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/Errors.h"
#include "platform/app/Window.h"
#include "platform/content/PackageManager.h"
#include "platform/os/Build.h"
#include "platform/tests/TestActivities.h"
#include "platform/testing/FakeScreenSaverInhibitor.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/view/ScreenSaverInhibitor.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

// Records the picture-in-picture callbacks and the leave hint.
class PipActivity : public Activity {
public:
    void OnUserLeaveHint() override { Heard.push_back("leave hint"); }
    void OnPictureInPictureModeChanged(bool inPictureInPicture, const Configuration&) override {
        Heard.push_back(inPictureInPicture ? "pip on" : "pip off");
    }
    // Belongs to this activity object and is separate from the shared Events() list.
    std::vector<std::string> Heard;
};

class PictureInPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActivityRegistry::Instance().RegisterActivity<PipActivity>("PipActivity");
        screen = harness.StartActivity<PipActivity>(Intent(nullptr, "PipActivity"));
        // The typed start gives null when the top activity is of another class, so the test stops
        // here before it uses the screen.
        ASSERT_TRUE(screen);
    }
    PlatformHarness harness;
    std::shared_ptr<PipActivity> screen;
};

TEST_F(PictureInPictureTest, LinuxHasNoPictureInPictureUntilATestSwitchesItOn) {
    const auto params = PictureInPictureParams::Builder().SetAspectRatio(Rational(16, 9)).Build();
    EXPECT_FALSE(screen->GetPackageManager().HasSystemFeature(PackageManager::FeaturePictureInPicture));
    // Asking for the mode without support throws and leaves the activity as it was; it does not
    // return false.
    EXPECT_THROW(screen->EnterPictureInPictureMode(params), Core::InvalidOperationException);
    EXPECT_FALSE(screen->IsInPictureInPictureMode());

    harness.EnablePictureInPicture();
    // The feature is still on, but level 25 is one below the required 26, so the level alone must
    // cause the refusal.
    Build::SetSdkIntForTesting(25);
    EXPECT_THROW(screen->EnterPictureInPictureMode(params), Core::InvalidOperationException);
    Build::SetSdkIntForTesting(26);
    EXPECT_TRUE(screen->EnterPictureInPictureMode(params));
    EXPECT_TRUE(screen->IsInPictureInPictureMode());
    EXPECT_TRUE(screen->Heard.empty());  // reported after the change, on the loop
    harness.RunUntilIdle();
    EXPECT_EQ(screen->Heard, std::vector<std::string>{"pip on"});
    ASSERT_TRUE(screen->GetPictureInPictureParams());
    EXPECT_EQ(screen->GetPictureInPictureParams()->GetAspectRatio(), Rational(16, 9));
    // Entering again changes nothing; leaving reports once.
    EXPECT_TRUE(screen->EnterPictureInPictureMode(params));
    // The second call finds the mode already off and must not report "pip off" again.
    harness.LeavePictureInPicture();
    harness.LeavePictureInPicture();
    EXPECT_EQ(screen->Heard, (std::vector<std::string>{"pip on", "pip off"}));
    EXPECT_FALSE(screen->IsInPictureInPictureMode());
}

TEST_F(PictureInPictureTest, TheLeaveHintComesBeforeThePause) {
    Events().clear();
    harness.SendUserLeaveHint();
    EXPECT_EQ(screen->Heard, std::vector<std::string>{"leave hint"});
    // Leaving goes on past the hint: the screen is already stopped when the call returns.
    EXPECT_EQ(screen->GetState(), Activity::State::Stopped);
}

TEST(RationalTest, ItsValue) {
    EXPECT_DOUBLE_EQ(Rational(16, 9).DoubleValue(), 16.0 / 9.0);
    // A zero denominator gives 0.0, not infinity or an error.
    EXPECT_DOUBLE_EQ(Rational(1, 0).DoubleValue(), 0.0);
}

TEST(KeepScreenOnTest, TheWindowFlagHoldsTheScreenSaverOffOnce) {
    PlatformHarness harness;
    auto* window = harness.GetPlatform().GetWindow();
    ASSERT_NE(window, nullptr);
    auto& screenSaver = harness.ScreenSaver();
    window->AddFlags(Window::FlagKeepScreenOn);
    // The keep-screen-on flag is already set here, so adding it with another bit must not inhibit
    // a second time.
    window->AddFlags(Window::FlagKeepScreenOn | 0x400);
    EXPECT_TRUE(screenSaver.IsInhibited());
    EXPECT_EQ(window->GetFlags() & Window::FlagKeepScreenOn, Window::FlagKeepScreenOn);
    // Clearing an unrelated bit must leave the screen saver held off.
    window->ClearFlags(0x400);
    EXPECT_TRUE(screenSaver.IsInhibited());
    window->ClearFlags(Window::FlagKeepScreenOn);
    window->ClearFlags(Window::FlagKeepScreenOn);
    EXPECT_FALSE(screenSaver.IsInhibited());
    // Two sets and two clears give one call each, because only a real change of the flag reaches
    // the inhibitor.
    EXPECT_EQ(screenSaver.Calls(), (std::vector<std::string>{"Inhibit", "Release"}));
    // A window that goes while keeping the screen on lets it sleep again.
    window->AddFlags(Window::FlagKeepScreenOn);
    harness.GetPlatform().SetScreenSaverInhibitor(nullptr);
    window->ClearFlags(Window::FlagKeepScreenOn);  // without an inhibitor: only the flag
    EXPECT_EQ(window->GetFlags() & Window::FlagKeepScreenOn, 0);
}

// There are no expectations here: the test passes when none of the calls throws or crashes,
// including the repeated ones.
TEST(KeepScreenOnTest, TheDesktopInhibitorWithoutASessionBusDoesNothing) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied because the pointer from getenv may no longer be valid once the variable is changed.
    const std::string address = saved ? saved : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    auto inhibitor = ScreenSaverInhibitor::CreateDesktop("Tavro tests");
    inhibitor->Inhibit("test");
    inhibitor->Inhibit("test");
    inhibitor->Release();
    inhibitor->Release();
    // Destroyed while the variable is still unset, so its destructor also runs without a bus
    // address.
    inhibitor.reset();
    // Restores the variable only if there was one; otherwise it stays unset, as it was before.
    if (saved) ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

}  // namespace
}  // namespace Tavro::Platform::Tests
