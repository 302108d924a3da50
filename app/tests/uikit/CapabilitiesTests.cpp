/*
 * Checks how the kit judges digital audio output, HDR support and display modes, and what it
 * answers when the platform cannot tell. Each test sets a system property or swaps a platform
 * service, then calls the helper with the fixture's activity. The mode tests also read back the
 * window's preferred mode id and the requests a surface has recorded, since one call to the helper
 * can change both.
 */
#include <gtest/gtest.h>

#include "app/tests/uikit/UiKitTestSupport.h"
#include "app/uikit/DisplayModeHelper.h"
#include "core/Errors.h"
#include "platform/app/Window.h"
#include "platform/media/AudioManager.h"
#include "platform/os/Build.h"
#include "platform/os/SystemProperties.h"
#include "platform/view/Display.h"
#include "platform/view/Surface.h"

namespace Tavro::App::Tests {
namespace {

using Platform::SystemProperties;

class CapabilitiesTest : public UiKitTest {
protected:
    // Zero stands for no preference: the tests expect it before a mode is applied and again after
    // it is restored.
    int PreferredMode() { return activity->GetWindow()->GetAttributes().PreferredDisplayModeId; }
};

TEST_F(CapabilitiesTest, DigitalAudioByTheOutputsProperty) {
    struct Case {
        std::optional<std::string> outputs;
        bool expected;
    };
    // An unset property gives false while the explicit value none gives true, so the two must not
    // be treated alike. In a comma-separated list one digital entry is enough:
    // speaker,line_digital:Optical gives true although the speaker alone is not digital.
    for (const auto& c : {Case{std::nullopt, false}, Case{"hdmi", true}, Case{"bluetooth_a2dp", false}, Case{"none", true},
                          Case{"speaker,line_digital:Optical", true}, Case{"hdmi_arc", true}, Case{"hdmi_earc", true},
                          Case{"wired_headphones,usb_headset", false}}) {
        SystemProperties::SetForTesting(Platform::AudioManager::OutputsProperty, c.outputs);
        EXPECT_EQ(AudioOutputs::HasDigitalOutput(activity.get()), c.expected) << c.outputs.value_or("(unset)");
    }
}

TEST_F(CapabilitiesTest, AudioAnswersYesWhenItCannotTell) {
    // The query throws, so the check has to catch the error itself and fall back to true.
    struct Failing : Platform::AudioManager {
        std::vector<Platform::AudioDeviceInfo> GetDevices(int) const override { throw std::runtime_error("gone"); }
    };
    harness.GetPlatform().SetAudioManager(std::make_shared<Failing>());
    EXPECT_TRUE(AudioOutputs::HasDigitalOutput(activity.get()));
    // A missing manager counts as unknown too, whereas a null activity is the caller's mistake and
    // throws.
    harness.GetPlatform().SetAudioManager(nullptr);
    EXPECT_TRUE(AudioOutputs::HasDigitalOutput(activity.get()));
    EXPECT_THROW(AudioOutputs::HasDigitalOutput(nullptr), Core::ArgumentNullException);
}

TEST_F(CapabilitiesTest, HdrByTheHdrProperty) {
    struct Case {
        std::optional<std::string> hdr;
        bool expected;
    };
    // Here an unset property gives true, the reverse of the audio check. Of these values just none
    // gives false; one that cannot be read counts as unknown.
    for (const auto& c : {Case{std::nullopt, true}, Case{"none", false}, Case{"hdr10,hlg", true}, Case{"unreadable", true}}) {
        SystemProperties::SetForTesting(Platform::Display::HdrProperty, c.hdr);
        EXPECT_EQ(DisplayCapabilities::SupportsOrUnknown(activity.get()), c.expected) << c.hdr.value_or("(unset)");
    }
    harness.GetPlatform().SetDefaultDisplay(nullptr);
    EXPECT_TRUE(DisplayCapabilities::SupportsOrUnknown(activity.get()));
    EXPECT_THROW(DisplayCapabilities::SupportsOrUnknown(nullptr), Core::ArgumentNullException);
}

TEST_F(CapabilitiesTest, TheBestModeForTheFrameRateBecomesThePreferredOne) {
    // Mode ids count from 1 in the order listed, so the current 60 Hz mode is 1 and the 24 Hz mode
    // is 2.
    SystemProperties::SetForTesting(Platform::Display::ModesProperty, "3840x2160@60,3840x2160@24");
    DisplayModeHelper helper(activity.get());
    EXPECT_EQ(helper.GetCurrentMode(), (Core::DisplayModeInfo{1, 3840, 2160, 60.0}));
    EXPECT_EQ(helper.GetSupportedModes().size(), 2u);
    Platform::Surface surface;

    // Without a frame rate there is nothing to match, so neither the window nor the changed flag
    // may move.
    EXPECT_EQ(helper.ApplyBestMode(std::nullopt, &surface), std::nullopt);
    EXPECT_EQ(PreferredMode(), 0);
    EXPECT_FALSE(helper.IsModeChanged());

    // 24 Hz is within 0.024 of the content rate, while 60 / 23.976 is about 2.5 and would show
    // frames unevenly, so mode 2 wins.
    const auto best = helper.ApplyBestMode(23.976, &surface);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->ModeId, 2);
    EXPECT_EQ(PreferredMode(), 2);
    // The surface gets the exact content rate, 23.976, and not the 24 of the chosen mode.
    EXPECT_EQ(surface.GetFrameRate(),
              (Platform::Surface::FrameRateRequest{23.976f, Platform::Surface::FrameRateCompatibilityFixedSource}));

    helper.RestoreMode();
    EXPECT_EQ(PreferredMode(), 0);
    // Restored once: a preference set since then by someone else stays.
    activity->GetWindow()->SetAttributes(Platform::WindowAttributes{5});
    helper.RestoreMode();
    EXPECT_EQ(PreferredMode(), 5);
}

TEST_F(CapabilitiesTest, NothingChangesWithoutInformationOrABetterMode) {
    // 50 Hz shows each frame of 25 fps content exactly twice, so there is no reason to switch.
    SystemProperties::SetForTesting(Platform::Display::ModesProperty, "1920x1080@50");
    DisplayModeHelper helper(activity.get());
    Platform::Surface surface;
    EXPECT_EQ(helper.ApplyBestMode(25.0, &surface), std::nullopt);  // the current mode is already the best
    // The helper already exists when the modes vanish, so it must look them up on each call and
    // not keep the list from its construction.
    SystemProperties::SetForTesting(Platform::Display::ModesProperty, "none");
    EXPECT_EQ(helper.GetCurrentMode(), std::nullopt);
    EXPECT_TRUE(helper.GetSupportedModes().empty());
    EXPECT_EQ(helper.ApplyBestMode(25.0, &surface), std::nullopt);
    EXPECT_EQ(PreferredMode(), 0);
    EXPECT_TRUE(surface.FrameRateRequests().empty());
    EXPECT_THROW(DisplayModeHelper(nullptr), Core::ArgumentNullException);
}

TEST_F(CapabilitiesTest, BeforeLevel30TheSurfaceIsLeftAloneButTheModeIsPreferred) {
    Platform::Build::SetSdkIntForTesting(29);
    SystemProperties::SetForTesting(Platform::Display::ModesProperty, "3840x2160@60,3840x2160@24");
    DisplayModeHelper helper(activity.get());
    Platform::Surface surface;
    ASSERT_TRUE(helper.ApplyBestMode(23.976, &surface));
    EXPECT_EQ(PreferredMode(), 2);
    EXPECT_TRUE(surface.FrameRateRequests().empty());
    // A null surface is allowed, and the mode is still returned although an earlier call has
    // already made it the preferred one.
    EXPECT_TRUE(helper.ApplyBestMode(23.976, nullptr));
}

}  // namespace
}  // namespace Tavro::App::Tests
