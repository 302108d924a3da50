#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Tavro::Platform {

// The screen the window shows on: its current mode, the modes it supports and what it reports of
// HDR. The default reads Qt's screen (one mode: the current size and refresh rate, id 1; switching
// modes is not possible, so a preferred mode in the window attributes changes nothing). System
// properties describe other screens:
//   tavro.display.modes  "3840x2160@60,1920x1080@50,..." (ids 1, 2, ... in order; the first is the
//                        current mode; "none" for a display that reports no mode)
//   tavro.display.hdr    "hdr10,hlg,dolby_vision,hdr10_plus" or type numbers; "none" for a display
//                        that reports no HDR type. Without it the HDR capabilities are unknown (none).
// A property that cannot be read is logged and ignored.
class Display {
public:
    struct Mode {
        std::int32_t ModeId = 0;
        std::int32_t PhysicalWidth = 0;
        std::int32_t PhysicalHeight = 0;
        float RefreshRate = 0.0f;
        std::int32_t GetModeId() const { return ModeId; }
        std::int32_t GetPhysicalWidth() const { return PhysicalWidth; }
        std::int32_t GetPhysicalHeight() const { return PhysicalHeight; }
        float GetRefreshRate() const { return RefreshRate; }
        bool operator==(const Mode&) const = default;
    };

    struct HdrCapabilities {
        static constexpr int HdrTypeDolbyVision = 1;
        static constexpr int HdrTypeHdr10 = 2;
        static constexpr int HdrTypeHlg = 3;
        static constexpr int HdrTypeHdr10Plus = 4;
        std::vector<int> SupportedHdrTypes;
        const std::vector<int>& GetSupportedHdrTypes() const { return SupportedHdrTypes; }
        bool operator==(const HdrCapabilities&) const = default;
    };

    static constexpr int DefaultDisplay = 0;
    static constexpr const char* ModesProperty = "tavro.display.modes";
    static constexpr const char* HdrProperty = "tavro.display.hdr";

    virtual ~Display() = default;

    virtual std::int32_t GetDisplayId() const { return DefaultDisplay; }
    virtual std::string GetName() const;
    // None when the display reports no mode.
    virtual std::optional<Mode> GetMode() const;
    virtual std::vector<Mode> GetSupportedModes() const;
    // None when the display does not tell (unknown).
    virtual std::optional<HdrCapabilities> GetHdrCapabilities() const;

    // The mode list of a tavro.display.modes value; throws ArgumentException for bad text.
    static std::vector<Mode> ParseModes(const std::string& text);
    static std::vector<int> ParseHdrTypes(const std::string& text);
};

}  // namespace Tavro::Platform
