/*
 * Turns the audio output setting into a list of devices. GetDevices checks the flags, reads the
 * system property and hands its text to ParseOutputs, which splits it and resolves each type
 * through ParseType. Nothing is cached, so a changed property shows in the next call.
 */
#include "platform/media/AudioManager.h"

#include <cctype>
#include <sstream>
#include <utility>

#include "core/Errors.h"
#include "core/logging/Logger.h"
#include "platform/os/SystemProperties.h"

namespace Tavro::Platform {

namespace {

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The names must be in lower case, because ParseType lowers its input before comparing.
const std::pair<const char*, std::int32_t> TypeNames[] = {
    {"unknown", AudioDeviceInfo::TypeUnknown},
    {"speaker", AudioDeviceInfo::TypeBuiltinSpeaker},
    {"wired_headset", AudioDeviceInfo::TypeWiredHeadset},
    {"wired_headphones", AudioDeviceInfo::TypeWiredHeadphones},
    {"line_analog", AudioDeviceInfo::TypeLineAnalog},
    {"line_digital", AudioDeviceInfo::TypeLineDigital},
    {"bluetooth_sco", AudioDeviceInfo::TypeBluetoothSco},
    {"bluetooth_a2dp", AudioDeviceInfo::TypeBluetoothA2dp},
    {"hdmi", AudioDeviceInfo::TypeHdmi},
    {"hdmi_arc", AudioDeviceInfo::TypeHdmiArc},
    {"usb_device", AudioDeviceInfo::TypeUsbDevice},
    {"usb_headset", AudioDeviceInfo::TypeUsbHeadset},
    {"hdmi_earc", AudioDeviceInfo::TypeHdmiEarc},
};

std::int32_t ParseType(const std::string& raw) {
    const std::string text = Lower(raw);
    for (const auto& [name, type] : TypeNames) {
        if (text == name) return type;
    }
    // At most three digits get through, so std::stoi cannot overflow: "22" gives 22, while "1000"
    // is refused as unknown. The number need not be in the table.
    if (!text.empty() && text.size() <= 3 && text.find_first_not_of("0123456789") == std::string::npos) {
        return static_cast<std::int32_t>(std::stoi(text));
    }
    throw Core::ArgumentException("Unknown audio output type \"" + raw + "\"", "text");
}

}  // namespace

// "hdmi:Living room TV,speaker" gives device 1 of type 9 named "Living room TV" and device 2 of
// type 2 named "speaker". One unknown type throws and loses the whole list.
std::vector<AudioDeviceInfo> AudioManager::ParseOutputs(const std::string& text) {
    std::vector<AudioDeviceInfo> devices;
    if (Lower(Trim(text)) == "none") return devices;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        item = Trim(item);
        if (item.empty()) continue;
        const auto colon = item.find(':');
        AudioDeviceInfo device;
        // Numbered by the devices kept so far, so skipped empty items leave no gap in the ids.
        device.Id = static_cast<std::int32_t>(devices.size() + 1);
        device.Type = ParseType(Trim(item.substr(0, colon)));
        // Only the first colon separates, so a name may contain more of them, but not a comma.
        device.ProductName = colon == std::string::npos ? Trim(item) : Trim(item.substr(colon + 1));
        devices.push_back(std::move(device));
    }
    return devices;
}

std::vector<AudioDeviceInfo> AudioManager::GetDevices(int flags) const {
    // Accepts 1 to 3; no flags or any other bit is an error, whereas asking for inputs alone gives
    // an empty list.
    if (flags == 0 || (flags & ~GetDevicesAll) != 0) throw Core::ArgumentException("Unknown device flags", "flags");
    if (!(flags & GetDevicesOutputs)) return {};
    if (auto text = SystemProperties::Get(OutputsProperty)) {
        try {
            return ParseOutputs(*text);
        } catch (const Core::ArgumentException& e) {
            // A bad setting is reported and the default device used.
            Core::LoggerFactory::Default()->CreateLogger("AudioManager").Warning(e, "The audio output property is ignored");
        }
    }
    return {AudioDeviceInfo{1, AudioDeviceInfo::TypeBuiltinSpeaker, "Speaker", true}};
}

}  // namespace Tavro::Platform
