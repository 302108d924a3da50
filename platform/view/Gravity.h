#pragma once

#include "platform/graphics/Rect.h"

namespace Tavro::Platform {

// Placement of content in a container, as bit flags.
class Gravity {
public:
    static constexpr int NoGravity = 0;
    static constexpr int CenterHorizontal = 0x01;
    static constexpr int Left = 0x03;
    static constexpr int Right = 0x05;
    static constexpr int FillHorizontal = 0x07;
    static constexpr int CenterVertical = 0x10;
    static constexpr int Top = 0x30;
    static constexpr int Bottom = 0x50;
    static constexpr int FillVertical = 0x70;
    static constexpr int Center = 0x11;
    static constexpr int Fill = 0x77;
    static constexpr int Start = 0x00800003;
    static constexpr int End = 0x00800005;
    static constexpr int HorizontalGravityMask = 0x07;
    static constexpr int VerticalGravityMask = 0x70;

    // The rectangle of size width×height placed in container by gravity (left/top when none).
    static Rect Apply(int gravity, int width, int height, const Rect& container, int xAdjust = 0, int yAdjust = 0);
};

}  // namespace Tavro::Platform
