/*
 * Holds subtitle styles as small level numbers and turns them into the figures used for drawing,
 * and maps named presets to styles and back. The With... copies take any number unchecked. The
 * check comes on reading: each accessor passes its field through InRange or Level and falls back
 * to Default's value, which also keeps the array lookups in bounds.
 */
#include "core/settingobjects/SubtitleStyle.h"

#include <array>

namespace Tavro::Core {

namespace {

bool InRange(std::int32_t value, std::int32_t last) { return value >= 0 && value <= last; }

// The result is used as an array index, so the fallback must itself lie within 0 to last; it is
// returned unchecked.
std::int32_t Level(std::int32_t value, std::int32_t last, std::int32_t fallback) {
    return InRange(value, last) ? value : fallback;
}

// MatchPreset tries these in order and can find only what is listed, so a new preset needs an
// entry here as well as a case in FromPreset.
constexpr std::array<SubtitleStylePreset, 5> Presets{SubtitleStylePreset::Standard, SubtitleStylePreset::Large,
                                                     SubtitleStylePreset::Yellow, SubtitleStylePreset::Boxed,
                                                     SubtitleStylePreset::Raised};

}  // namespace

// Keeps the value as given, like the other With... members: after WithLevelA(9) the field holds 9,
// IsValid is false and TextSizeDivisor gives 16, as for level 1.
SubtitleStyle SubtitleStyle::WithLevelA(std::int32_t value) const {
    SubtitleStyle copy = *this;
    copy.LevelA = value;
    return copy;
}

SubtitleStyle SubtitleStyle::WithTextColour(std::int32_t value) const {
    SubtitleStyle copy = *this;
    copy.TextColour = value;
    return copy;
}

SubtitleStyle SubtitleStyle::WithLevelB(std::int32_t value) const {
    SubtitleStyle copy = *this;
    copy.LevelB = value;
    return copy;
}

SubtitleStyle SubtitleStyle::WithLevelC(std::int32_t value) const {
    SubtitleStyle copy = *this;
    copy.LevelC = value;
    return copy;
}

SubtitleStyle SubtitleStyle::WithLevelD(std::int32_t value) const {
    SubtitleStyle copy = *this;
    copy.LevelD = value;
    return copy;
}

SubtitleStyle SubtitleStyle::FromPreset(SubtitleStylePreset preset) {
    switch (preset) {
        case SubtitleStylePreset::Large:
            // The values follow the field order LevelA, TextColour, LevelB, LevelC, LevelD: here
            // divisor 11, white, outline weight 6, no box, no offset.
            return SubtitleStyle{3, 0xFFFFFF, 3, 0, 0};
        case SubtitleStylePreset::Yellow:
            return SubtitleStyle{1, 0xFFFF00, 2, 0, 0};
        case SubtitleStylePreset::Boxed:
            return SubtitleStyle{1, 0xFFFFFF, 0, 2, 0};
        case SubtitleStylePreset::Raised:
            return SubtitleStyle{2, 0xD6D6D6, 1, 1, 1};
        case SubtitleStylePreset::Standard:
            break;
    }
    // Reached by Standard and by a number outside the enum.
    return Default();
}

std::optional<SubtitleStylePreset> SubtitleStyle::MatchPreset(const SubtitleStyle& style) {
    for (const auto preset : Presets) {
        // Compares the raw fields, so LevelA 9 with Default's other values matches nothing,
        // although its accessors answer as for Standard.
        if (FromPreset(preset) == style) return preset;
    }
    return std::nullopt;
}

std::int32_t SubtitleStyle::TextSizeDivisor(const SubtitleStyle& style) {
    static constexpr std::int32_t divisors[] = {20, 16, 13, 11};
    return divisors[Level(style.LevelA, 3, Default().LevelA)];
}

std::int32_t SubtitleStyle::OutlineWeight(const SubtitleStyle& style) {
    static constexpr std::int32_t weights[] = {0, 2, 4, 6};
    return weights[Level(style.LevelB, 3, Default().LevelB)];
}

std::int32_t SubtitleStyle::BackgroundAlpha(const SubtitleStyle& style) {
    static constexpr std::int32_t alphas[] = {0, 128, 255};
    return alphas[Level(style.LevelC, 2, Default().LevelC)];
}

std::int32_t SubtitleStyle::BottomOffset(const SubtitleStyle& style) {
    static constexpr std::int32_t offsets[] = {0, 60, 120};
    return offsets[Level(style.LevelD, 2, Default().LevelD)];
}

std::int32_t SubtitleStyle::Colour(const SubtitleStyle& style) {
    // An unfit colour is replaced whole, not masked: 0x1000000 reads as 0xFFFFFF.
    return InRange(style.TextColour, 0xFFFFFF) ? style.TextColour : Default().TextColour;
}

bool SubtitleStyle::IsValid(const SubtitleStyle& style) {
    // These upper bounds repeat the ones in the accessors and must change together with the arrays
    // there.
    return InRange(style.LevelA, 3) && InRange(style.TextColour, 0xFFFFFF) && InRange(style.LevelB, 3) &&
           InRange(style.LevelC, 2) && InRange(style.LevelD, 2);
}

}  // namespace Tavro::Core
