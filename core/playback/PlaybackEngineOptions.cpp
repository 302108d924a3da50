/*
 * Builds the engine's subtitle options from a viewer's subtitle style, leaving the size, outline,
 * background and offset arithmetic to SubtitleStyle.
 */
#include "core/playback/PlaybackEngineOptions.h"

#include "core/settingobjects/SubtitleStyle.h"

namespace Tavro::Core {

PlaybackEngineOptions PlaybackEngineOptions::FromSettings(const SubtitleStyle& style) {
    PlaybackEngineOptions options;
    options.SubtitleTextSizeDivisor = SubtitleStyle::TextSizeDivisor(style);
    // Keeps the low 24 bits, so 0xFF102030 becomes 0x102030.
    options.SubtitleColour = style.TextColour & 0xFFFFFF;
    options.SubtitleOutlineWeight = SubtitleStyle::OutlineWeight(style);
    options.SubtitleBackgroundAlpha = SubtitleStyle::BackgroundAlpha(style);
    options.SubtitleBottomOffset = SubtitleStyle::BottomOffset(style);
    return options;
}

}  // namespace Tavro::Core
