#pragma once

// Every libVLC option the engine sets, in one place.

namespace Tavro::Playback::LibVlc::OptionNames {

// Media options (libvlc_media_add_option), each followed by its value.
inline constexpr const char* StartTime = ":start-time=";            // seconds, "12.345"
inline constexpr const char* NetworkCaching = ":network-caching=";  // milliseconds
inline constexpr const char* Passthrough = ":spdif";                // compressed audio to a digital output

// Audio pass-through as an instance argument: libVLC 3's audio output reads it only from the
// instance when a media player is made (the media option alone has no effect there).
inline constexpr const char* PassthroughInstance = "--spdif";

// Instance arguments of the subtitle style. libVLC's text renderer reads them from the instance
// only (as media options they have no effect), so each style has its own native instance.
inline constexpr const char* TextSize = "--freetype-rel-fontsize=";  // picture height / text height
inline constexpr const char* TextColour = "--freetype-color=";       // 0xRRGGBB as a decimal number
inline constexpr const char* TextOutline = "--freetype-outline-thickness=";
inline constexpr const char* TextBackgroundOpacity = "--freetype-background-opacity=";  // 0-255
inline constexpr const char* TextBackgroundColour = "--freetype-background-color=0";    // a black box
inline constexpr const char* SubtitleMargin = "--sub-margin=";        // pixels from the bottom

}  // namespace Tavro::Playback::LibVlc::OptionNames
