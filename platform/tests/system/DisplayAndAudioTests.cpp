/*
 * Checks what an activity learns about its display and audio devices from three sources: the real
 * Qt screen or built-in defaults, text in system properties, and objects swapped on the platform.
 * The fixture starts an activity and the tests ask through it, as an app would. Properties are
 * read at each query, so one display or audio object serves all rows of a table. Text that cannot
 * be parsed leads back to the default answer or to "unknown", not to an exception from the query.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "core/Errors.h"
#include "platform/media/AudioManager.h"
#include "platform/os/SystemProperties.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/tests/TestActivities.h"
#include "platform/view/Display.h"
#include "platform/view/WindowManager.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;
using Mode = Display::Mode;

class DisplayAndAudioTest : public ::testing::Test {
protected:
    // The intent names the screen as "A", so the registration has to come before the start. The
    // creation hook is static and is cleared so that none from an earlier test runs.
    void SetUp() override {
        RegisterRecording({"A"});
        RecordingActivity::OnCreated = nullptr;
        activity = harness.StartActivity(Intent(nullptr, "A"));
    }
    // Declared before the activity: members are destroyed in reverse order, so the fixture's
    // reference to the activity goes before the harness does.
    PlatformHarness harness;
    std::shared_ptr<Activity> activity;
};

TEST_F(DisplayAndAudioTest, TheDefaultDisplayIsQtsScreenWithOneModeAndUnknownHdr) {
    auto display = activity->GetDisplay();
    ASSERT_TRUE(display);
    auto windowManager = activity->GetWindowManager();
    ASSERT_TRUE(windowManager);
    EXPECT_EQ(windowManager->GetDefaultDisplay(), display);

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Qt reports the size in device-independent units. Multiplying by the ratio gives physical
    // pixels: 960×540 at a ratio of 2 becomes 1920×1080.
    const QSize size = screen->size() * screen->devicePixelRatio();
    const auto modes = display->GetSupportedModes();
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0], (Mode{1, size.width(), size.height(), static_cast<float>(screen->refreshRate())}));
    EXPECT_EQ(display->GetMode(), modes[0]);
    // No value means that HDR support is unknown, which differs from a present but empty list,
    // meaning none.
    EXPECT_EQ(display->GetHdrCapabilities(), std::nullopt);
    EXPECT_FALSE(display->GetName().empty());
}

TEST_F(DisplayAndAudioTest, PropertiesDescribeOtherDisplays) {
    struct Case {
        std::string modes;
        std::vector<Mode> expected;
        bool fallsBackToQt;
    };
    // Modes are numbered from 1 in the order listed, and a space after the comma is allowed. A
    // missing or zero rate, letters in the size and text after the rate each make the value
    // invalid, while "none" is valid and means no modes.
    const std::vector<Case> cases = {
        {"3840x2160@60, 1920x1080@23.976", {{1, 3840, 2160, 60.0f}, {2, 1920, 1080, 23.976f}}, false},
        {"none", {}, false},
        {"1920x1080", {}, true},
        {"1920x1080@0", {}, true},
        {"axb@60", {}, true},
        {"1920x1080@50hz", {}, true},
    };
    auto display = activity->GetDisplay();
    for (const auto& c : cases) {
        SystemProperties::SetForTesting(Display::ModesProperty, c.modes);
        const auto modes = display->GetSupportedModes();
        if (c.fallsBackToQt) {
            // The Qt mode depends on the machine, so just the count is checked.
            EXPECT_EQ(modes.size(), 1u) << c.modes;
            // The parser itself throws on the text that the display query tolerated above, so
            // direct callers must handle the exception.
            EXPECT_THROW(Display::ParseModes(c.modes), Core::ArgumentException) << c.modes;
            continue;
        }
        EXPECT_EQ(modes, c.expected) << c.modes;
        // The current mode is the first one listed; with an empty list there is none.
        EXPECT_EQ(display->GetMode(), c.expected.empty() ? std::nullopt : std::optional<Mode>(c.expected[0])) << c.modes;
    }

    using Hdr = Display::HdrCapabilities;
    // Types may be given by name in either case or by number, as the "2" that yields HDR10 shows.
    // "none" gives a known empty list, while an unknown name makes the whole answer unknown.
    const std::vector<std::pair<std::string, std::optional<std::vector<int>>>> hdrCases = {
        {"hdr10, HLG", std::vector<int>{Hdr::HdrTypeHdr10, Hdr::HdrTypeHlg}},
        {"dolby_vision,hdr10_plus,2", std::vector<int>{Hdr::HdrTypeDolbyVision, Hdr::HdrTypeHdr10Plus, Hdr::HdrTypeHdr10}},
        {"none", std::vector<int>{}},
        {"hdr11", std::nullopt},
    };
    for (const auto& [text, types] : hdrCases) {
        SystemProperties::SetForTesting(Display::HdrProperty, text);
        const auto capabilities = display->GetHdrCapabilities();
        // Stops the test on a mismatch, so the dereference below is reached just when a value
        // exists.
        ASSERT_EQ(capabilities.has_value(), types.has_value()) << text;
        if (types) {
            EXPECT_EQ(capabilities->GetSupportedHdrTypes(), *types) << text;
        }
    }
}

TEST_F(DisplayAndAudioTest, AudioOutputsComeFromThePropertyElseTheSpeaker) {
    auto audio = activity->GetAudioManager();
    ASSERT_TRUE(audio);
    const AudioDeviceInfo speaker{1, AudioDeviceInfo::TypeBuiltinSpeaker, "Speaker", true};
    EXPECT_EQ(audio->GetDevices(AudioManager::GetDevicesOutputs), std::vector<AudioDeviceInfo>{speaker});
    EXPECT_TRUE(audio->GetDevices(AudioManager::GetDevicesInputs).empty());
    // Flags that select no known direction are refused instead of giving an empty list.
    EXPECT_THROW(audio->GetDevices(0), Core::ArgumentException);
    EXPECT_THROW(audio->GetDevices(8), Core::ArgumentException);

    struct Case {
        std::string text;
        std::vector<std::pair<std::int32_t, std::string>> devices;
    };
    // Each entry is a type with an optional name after the colon. Without a name the type's own
    // text is used as written, so "HDMI_EARC" keeps its capitals. A type may be a number, as in
    // "10:Receiver", and an unknown type brings back the speaker, whereas "none" leaves no device
    // at all.
    const std::vector<Case> cases = {
        {"hdmi:Living room TV, bluetooth_a2dp:Headphones", {{AudioDeviceInfo::TypeHdmi, "Living room TV"},
                                                             {AudioDeviceInfo::TypeBluetoothA2dp, "Headphones"}}},
        {"HDMI_EARC,line_digital:S/PDIF", {{AudioDeviceInfo::TypeHdmiEarc, "HDMI_EARC"}, {AudioDeviceInfo::TypeLineDigital, "S/PDIF"}}},
        {"10:Receiver", {{AudioDeviceInfo::TypeHdmiArc, "Receiver"}}},
        {"none", {}},
        {"laser:Beam", {{AudioDeviceInfo::TypeBuiltinSpeaker, "Speaker"}}},
    };
    for (const auto& c : cases) {
        SystemProperties::SetForTesting(AudioManager::OutputsProperty, c.text);
        const auto devices = audio->GetDevices(AudioManager::GetDevicesAll);
        // The sizes must agree before the loop, because it indexes both lists with the same i.
        ASSERT_EQ(devices.size(), c.devices.size()) << c.text;
        for (std::size_t i = 0; i < devices.size(); ++i) {
            // Ids follow the position in the property, starting at 1, so reordering the text
            // changes them.
            EXPECT_EQ(devices[i].GetId(), static_cast<std::int32_t>(i + 1)) << c.text;
            EXPECT_EQ(devices[i].GetType(), c.devices[i].first) << c.text;
            EXPECT_EQ(devices[i].GetProductName(), c.devices[i].second) << c.text;
            EXPECT_TRUE(devices[i].IsSink()) << c.text;
        }
    }
}

TEST_F(DisplayAndAudioTest, ServicesCanBeAbsentOrFaked) {
    struct FakeAudio : AudioManager {
        std::vector<AudioDeviceInfo> GetDevices(int) const override { throw std::runtime_error("audio service died"); }
    };
    harness.GetPlatform().SetAudioManager(std::make_shared<FakeAudio>());
    // A failure inside the service reaches the caller unchanged, so code that lists devices must
    // be ready for it.
    EXPECT_THROW(activity->GetAudioManager()->GetDevices(AudioManager::GetDevicesOutputs), std::runtime_error);
    // Setting null makes the service absent; the platform does not put the default one back.
    harness.GetPlatform().SetAudioManager(nullptr);
    EXPECT_EQ(activity->GetAudioManager(), nullptr);

    harness.GetPlatform().SetDefaultDisplay(nullptr);
    EXPECT_EQ(activity->GetDisplay(), nullptr);
    // The window manager is still there without a display, so callers have to check the display
    // and not just the manager.
    EXPECT_EQ(activity->GetWindowManager()->GetDefaultDisplay(), nullptr);
}

}  // namespace
}  // namespace Tavro::Platform::Tests
