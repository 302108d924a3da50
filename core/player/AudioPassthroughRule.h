#pragma once

#include <optional>
#include <string>

#include "core/playback/MediaDetails.h"
#include "core/settingobjects/PlaybackChoice.h"

namespace Tavro::Core {

// What the device's audio output offers for pass-through.
struct AudioOutputInfo {
    bool HasDigitalOutput = false;  // HDMI (ARC/eARC) or a digital line output

    bool operator==(const AudioOutputInfo&) const = default;
};

class AudioPassthroughRule {
public:
    // Whether the stream's audio is passed through undecoded. Off, or no digital output: never.
    // Always: yes. Auto: when an audio track of the stored details has a bitstream codec (AC-3,
    // E-AC-3, DTS, TrueHD), or, when the details name no audio codec, when the stream name carries
    // one of the tokens AC3, EAC3, DDP, DTS, TRUEHD or ATMOS.
    static bool Applies(AudioPassthroughMode mode, const AudioOutputInfo& output,
                        const std::optional<MediaDetails>& details, const std::string& streamName);
};

}  // namespace Tavro::Core
