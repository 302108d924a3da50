#include <gtest/gtest.h>

#include <memory>

#include "platform/Platform.h"
#include "platform/app/Application.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/view/ViewRoot.h"
#include "platform/widget/FrameLayout.h"

namespace Tavro::Platform::Tests {
namespace {

// A screen whose last reference goes after the platform (a continuation that held it ran late)
// ends without touching the window the platform took with it.
TEST(ViewRootTest, ARootThatOutlivesItsHostEndsWithoutIt) {
    auto harness = std::make_unique<Testing::PlatformHarness>();
    Application context;
    auto root = std::make_unique<ViewRoot>(harness->GetPlatform().HostWidget());
    auto view = std::make_shared<FrameLayout>(&context);
    root->SetView(view);
    ASSERT_NE(root->Host(), nullptr);
    harness.reset();
    EXPECT_EQ(root->Host(), nullptr);
    EXPECT_EQ(root->Width(), 0);
    root.reset();
}

}  // namespace
}  // namespace Tavro::Platform::Tests
