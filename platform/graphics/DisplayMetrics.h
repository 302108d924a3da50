#pragma once

namespace Tavro::Platform {

// Pixel density of the window: the screens are laid out for 960×540 density-independent pixels,
// so density = window height / 540 (1.333 at 1280×720, 2 at 1920×1080).
struct DisplayMetrics {
    float Density = 1280.0f / 960.0f;
    float ScaledDensity = 1280.0f / 960.0f;
    int WidthPixels = 1280;
    int HeightPixels = 720;
    int DensityDpi = 213;

    static DisplayMetrics ForWindow(int widthPixels, int heightPixels);
    static const DisplayMetrics& Current();
    static void SetCurrent(const DisplayMetrics& metrics);

    bool operator==(const DisplayMetrics&) const = default;
};

// Units of TypedValue: pixels 0, density-independent pixels 1, scaled (text) pixels 2.
class TypedValue {
public:
    static constexpr int ComplexUnitPx = 0;
    static constexpr int ComplexUnitDip = 1;
    static constexpr int ComplexUnitSp = 2;
    static float ApplyDimension(int unit, float value, const DisplayMetrics& metrics);
};

// dp → px as the screens compute it: dp × density + 0.5, truncated.
int DpToPx(float dp);
float SpToPx(float sp);

}  // namespace Tavro::Platform
