#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tavro::Platform {

// One audio device as the audio service lists it.
struct AudioDeviceInfo {
    static constexpr std::int32_t TypeUnknown = 0;
    static constexpr std::int32_t TypeBuiltinSpeaker = 2;
    static constexpr std::int32_t TypeWiredHeadset = 3;
    static constexpr std::int32_t TypeWiredHeadphones = 4;
    static constexpr std::int32_t TypeLineAnalog = 5;
    static constexpr std::int32_t TypeLineDigital = 6;
    static constexpr std::int32_t TypeBluetoothSco = 7;
    static constexpr std::int32_t TypeBluetoothA2dp = 8;
    static constexpr std::int32_t TypeHdmi = 9;
    static constexpr std::int32_t TypeHdmiArc = 10;
    static constexpr std::int32_t TypeUsbDevice = 11;
    static constexpr std::int32_t TypeUsbHeadset = 22;
    static constexpr std::int32_t TypeHdmiEarc = 29;

    std::int32_t Id = 0;
    std::int32_t Type = TypeUnknown;
    std::string ProductName;
    bool Sink = true;

    std::int32_t GetId() const { return Id; }
    std::int32_t GetType() const { return Type; }
    const std::string& GetProductName() const { return ProductName; }
    bool IsSink() const { return Sink; }
    bool operator==(const AudioDeviceInfo&) const = default;
};

// The audio service. This machine has no audio framework the program can ask, so the outputs come
// from the system property tavro.audio.outputs, a list of "type[:name]" entries ("hdmi:Living room
// TV,speaker"; types by name — speaker, hdmi, hdmi_arc, hdmi_earc, line_digital, line_analog,
// wired_headphones, wired_headset, bluetooth_a2dp, bluetooth_sco, usb_device, usb_headset, unknown —
// or number; "none" for no outputs). Without the property the list is the default device alone:
// the built-in speaker (also when the property cannot be read: that is logged). There are no inputs.
class AudioManager {
public:
    static constexpr int GetDevicesInputs = 1;
    static constexpr int GetDevicesOutputs = 2;
    static constexpr int GetDevicesAll = 3;
    static constexpr const char* OutputsProperty = "tavro.audio.outputs";

    virtual ~AudioManager() = default;
    virtual std::vector<AudioDeviceInfo> GetDevices(int flags) const;

    // The outputs of a tavro.audio.outputs value; throws ArgumentException for an unknown type.
    static std::vector<AudioDeviceInfo> ParseOutputs(const std::string& text);
};

}  // namespace Tavro::Platform
