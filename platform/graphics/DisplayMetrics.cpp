/*
 * Derives density from the window height, keeps one process-wide current set of metrics, and
 * converts dp and sp to pixels with it. SetCurrent must run before conversions that should see a
 * new window size, since results are not updated afterwards.
 */
#include "platform/graphics/DisplayMetrics.h"

#include <mutex>

namespace Tavro::Platform {

namespace {
std::mutex g_mutex;
DisplayMetrics& Slot() {
    static DisplayMetrics metrics;
    return metrics;
}
}  // namespace

DisplayMetrics DisplayMetrics::ForWindow(int widthPixels, int heightPixels) {
    DisplayMetrics m;
    m.WidthPixels = widthPixels;
    m.HeightPixels = heightPixels;
    // A height of zero or less gives density 1, so sizes do not collapse to zero.
    m.Density = heightPixels > 0 ? static_cast<float>(heightPixels) / 540.0f : 1.0f;
    m.ScaledDensity = m.Density;
    // At 720 pixels: 1.333 × 160 + 0.5 = 213.8, cut to 213.
    m.DensityDpi = static_cast<int>(m.Density * 160.0f + 0.5f);
    return m;
}

const DisplayMetrics& DisplayMetrics::Current() {
    std::lock_guard lock(g_mutex);
    return Slot();
}

void DisplayMetrics::SetCurrent(const DisplayMetrics& metrics) {
    std::lock_guard lock(g_mutex);
    Slot() = metrics;
}

float TypedValue::ApplyDimension(int unit, float value, const DisplayMetrics& metrics) {
    switch (unit) {
        case ComplexUnitDip: return value * metrics.Density;
        case ComplexUnitSp: return value * metrics.ScaledDensity;
        default: return value;
    }
}

int DpToPx(float dp) { return static_cast<int>(dp * DisplayMetrics::Current().Density + 0.5f); }
float SpToPx(float sp) { return sp * DisplayMetrics::Current().ScaledDensity; }

}  // namespace Tavro::Platform
