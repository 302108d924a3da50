#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/testing/PlatformHarness.h"

namespace Tavro::Platform::Tests {
namespace {

std::vector<std::uint8_t> PngBytes() {
    auto bitmap = Bitmap::CreateBitmap(4, 3);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(bitmap->Compress(Bitmap::CompressFormat::Png, 100, bytes));
    return bytes;
}

struct OnOtherThread {
    bool decoded = false;
    bool encoded = false;
    bool open = false;
};

OnOtherThread UseCodecsOnAnotherThread(const std::vector<std::uint8_t>& bytes) {
    OnOtherThread result;
    std::thread worker([&] {
        result.decoded = BitmapFactory::DecodeByteArray(bytes) != nullptr;
        std::vector<std::uint8_t> out;
        result.encoded = Bitmap::CreateBitmap(2, 2)->Compress(Bitmap::CompressFormat::Png, 100, out);
        result.open = BitmapFactory::CodecsOpen();
    });
    worker.join();
    return result;
}

// Pool threads may still decode while the process ends, after the codecs' own state is gone:
// once the platform has ended they get no images, and a new platform opens the codecs again.
TEST(BitmapCodecsTest, OtherThreadsGetNoImagesBetweenAPlatformsEndAndTheNext) {
    const auto bytes = PngBytes();
    ASSERT_FALSE(bytes.empty());
    auto harness = std::make_unique<Testing::PlatformHarness>();
    auto during = UseCodecsOnAnotherThread(bytes);
    EXPECT_TRUE(during.decoded);
    EXPECT_TRUE(during.encoded);
    EXPECT_TRUE(during.open);

    harness.reset();
    auto after = UseCodecsOnAnotherThread(bytes);
    EXPECT_FALSE(after.decoded);
    EXPECT_FALSE(after.encoded);
    EXPECT_FALSE(after.open);
    // The thread that ended the platform still decodes (a program's own last work, and tests).
    EXPECT_TRUE(BitmapFactory::DecodeByteArray(bytes));
    EXPECT_TRUE(BitmapFactory::CodecsOpen());

    harness = std::make_unique<Testing::PlatformHarness>();
    auto again = UseCodecsOnAnotherThread(bytes);
    EXPECT_TRUE(again.decoded);
    EXPECT_TRUE(again.encoded);
}

}  // namespace
}  // namespace Tavro::Platform::Tests
