/*
 * Checks that a surface keeps a history of frame rate requests next to the current one, and that a
 * refused request leaves no trace in it.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/Errors.h"
#include "platform/view/Surface.h"

namespace Tavro::Platform::Tests {
namespace {

using Request = Surface::FrameRateRequest;

TEST(SurfaceTest, RecordsTheFrameRateRequestsAndZeroClears) {
    Surface surface;
    EXPECT_EQ(surface.GetFrameRate(), std::nullopt);
    surface.SetFrameRate(23.976f, Surface::FrameRateCompatibilityFixedSource);
    EXPECT_EQ(surface.GetFrameRate(), (Request{23.976f, Surface::FrameRateCompatibilityFixedSource}));
    surface.SetFrameRate(50.0f, Surface::FrameRateCompatibilityDefault);
    EXPECT_EQ(surface.GetFrameRate(), (Request{50.0f, Surface::FrameRateCompatibilityDefault}));
    // Zero empties the current rate but still counts as a request, which makes three in the
    // history.
    surface.SetFrameRate(0.0f, Surface::FrameRateCompatibilityDefault);
    EXPECT_EQ(surface.GetFrameRate(), std::nullopt);
    EXPECT_EQ(surface.FrameRateRequests().size(), 3u);
}

TEST(SurfaceTest, RejectsRatesAndCompatibilitiesItCannotRecord) {
    Surface surface;
    EXPECT_THROW(surface.SetFrameRate(-1.0f, Surface::FrameRateCompatibilityDefault), Core::ArgumentOutOfRangeException);
    // NaN compares false with every number, so a plain test for rates below zero would let it
    // through; it needs its own rejection.
    EXPECT_THROW(surface.SetFrameRate(std::numeric_limits<float>::quiet_NaN(), Surface::FrameRateCompatibilityDefault),
                 Core::ArgumentOutOfRangeException);
    EXPECT_THROW(surface.SetFrameRate(24.0f, 7), Core::ArgumentOutOfRangeException);
    EXPECT_TRUE(surface.FrameRateRequests().empty());
}

}  // namespace
}  // namespace Tavro::Platform::Tests
