#pragma once

#include <cstdint>
#include <optional>

namespace Tavro::Core {

// The named subtitle styles offered by the display settings: 0 is the standard style
// (SubtitleStyle::Default), 1 to 4 the others.
enum class SubtitleStylePreset : std::int32_t {
    Standard = 0,
    Large = 1,
    Yellow = 2,
    Boxed = 3,
    Raised = 4,
};

// How subtitles look: text size level (LevelA, 0-3), text colour 0xRRGGBB, outline level (LevelB,
// 0-3), background box level (LevelC, 0-2) and position level (LevelD, 0-2). Immutable; the
// With... members copy it with one field replaced. A level outside its range acts as Default's.
struct SubtitleStyle {
    std::int32_t LevelA = 1;
    std::int32_t TextColour = 0xFFFFFF;
    std::int32_t LevelB = 2;
    std::int32_t LevelC = 0;
    std::int32_t LevelD = 0;

    bool operator==(const SubtitleStyle&) const = default;

    // Normal size, white, normal outline, no box, at the bottom.
    static SubtitleStyle Default() { return SubtitleStyle{}; }

    SubtitleStyle WithLevelA(std::int32_t value) const;
    SubtitleStyle WithTextColour(std::int32_t value) const;
    SubtitleStyle WithLevelB(std::int32_t value) const;
    SubtitleStyle WithLevelC(std::int32_t value) const;
    SubtitleStyle WithLevelD(std::int32_t value) const;

    // The style of a preset; an unknown preset gives Default.
    static SubtitleStyle FromPreset(SubtitleStylePreset preset);
    // The first preset (in ascending order) whose style equals the style, or none.
    static std::optional<SubtitleStylePreset> MatchPreset(const SubtitleStyle& style);

    // Text height = picture height / divisor: 20, 16, 13 and 11 for levels 0 to 3 (larger levels,
    // larger text).
    static std::int32_t TextSizeDivisor(const SubtitleStyle& style);
    // Outline stroke = text size x weight / 40: 0 (none), 2, 4 and 6 for levels 0 to 3.
    static std::int32_t OutlineWeight(const SubtitleStyle& style);
    // Alpha of the black box behind the text: 0 (no box), 128 and 255 for levels 0 to 2.
    static std::int32_t BackgroundAlpha(const SubtitleStyle& style);
    // How far the baseline is raised, in 1/1080 of the picture height: 0, 60 and 120 for levels 0 to 2.
    static std::int32_t BottomOffset(const SubtitleStyle& style);
    // The text colour, or Default's when the value is not 0xRRGGBB.
    static std::int32_t Colour(const SubtitleStyle& style);

    // Whether every field is within its range.
    static bool IsValid(const SubtitleStyle& style);
};

}  // namespace Tavro::Core
