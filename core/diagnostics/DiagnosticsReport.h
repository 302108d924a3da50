#pragma once

#include <optional>
#include <string>

#include "core/player/PlaybackStatsSummary.h"
#include "core/playback/MediaDetails.h"

namespace Tavro::Core {

// The player's diagnostics export: what the information view shows, the statistics, the tracks,
// the device, the versions, the buffer mode, the stream and the end of the log.
struct DiagnosticsReport {
    std::string InfoText;
    PlaybackStatsSummary Summary;
    std::optional<MediaDetails> Details;
    std::string DeviceText;
    std::string VersionText;
    std::string EngineText;
    std::string BufferModeLabel;
    std::optional<std::string> StreamIdentity;
    std::optional<std::string> LogTail;

    // The document: one "label: value" line per value ("-" for none or empty); values of several
    // lines follow their label line, indented by two spaces. Addresses are reduced to their scheme
    // and host, and query texts, tokens and passwords never appear in it.
    static std::string Render(const DiagnosticsReport& report);

    // Removes what must not leave the device from a text: every absolute address keeps only its
    // scheme and host ("https://host/…"), and "token=", "password=", "key=" values become "***".
    static std::string Scrub(const std::string& text);

    bool operator==(const DiagnosticsReport&) const = default;
};

}  // namespace Tavro::Core
