/*
 * Walks through the demo gallery with keys and typed text alone, as a user would, and checks the
 * top of the task stack after each launch and return. The one long test is a chain: each part
 * starts from the focus that the part before left behind, so a changed card order or an extra key
 * breaks everything after it. Screenshots are taken along the way but not compared.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/graphics/Bitmap.h"
#include "platform/leanback/GuidedStepSupportFragment.h"
#include "platform/leanback/ImageCardView.h"
#include "platform/leanback/gallery/LeanbackGallery.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The demos are started by name, so they have to be registered before the first launch.
        LeanbackGallery::Register();
        harness.StartActivity(Intent(nullptr, "LeanbackBrowseDemo"));
        harness.Layout();
    }
    void Press(int key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            harness.PressKey(key);
            harness.Layout();
        }
    }
    // The last entry of the stack is the visible activity; an empty stack gives an empty name.
    std::string Top() const { return harness.TaskStack().empty() ? "" : harness.TaskStack().back(); }
    void Snap(const std::string& name) {
        harness.SaveScreenshot(std::filesystem::temp_directory_path() / ("tavro-gallery-" + name + ".png"));
    }
    PlatformHarness harness;
};

TEST_F(GalleryTest, EveryDemoIsReachedByKeys) {
    Snap("browse");
    // Headers: down to "More demos", then into its cards.
    Press(KeyEvent::KeycodeDpadDown, 3);
    // Right enters the row at its first card, and Enter then opens the grid demo.
    Press(KeyEvent::KeycodeDpadRight);
    Press(KeyEvent::KeycodeEnter);
    EXPECT_EQ(Top(), "LeanbackGridDemo");
    Press(KeyEvent::KeycodeDpadDown);
    Snap("grid");
    Press(KeyEvent::KeycodeBack);
    EXPECT_EQ(Top(), "LeanbackBrowseDemo");

    // Back returned the focus to the card that had opened the demo, so one Right is enough to
    // reach the next card. The steps demo is reached the same way.
    Press(KeyEvent::KeycodeDpadRight);
    Press(KeyEvent::KeycodeEnter);
    EXPECT_EQ(Top(), "LeanbackSearchDemo");
    harness.TypeText("lantern");
    Press(KeyEvent::KeycodeEnter);
    // Enter submits the query and moves the focus to the first result, which is why no key is
    // pressed before reading the card.
    auto* card = dynamic_cast<ImageCardView*>(harness.FocusedView());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetTitleText(), "Iron Lantern");
    Snap("search");
    Press(KeyEvent::KeycodeBack);
    EXPECT_EQ(Top(), "LeanbackBrowseDemo");

    Press(KeyEvent::KeycodeDpadRight);
    Press(KeyEvent::KeycodeEnter);
    EXPECT_EQ(Top(), "LeanbackStepsDemo");
    Snap("step1");
    Press(KeyEvent::KeycodeDpadDown, 4);  // the disabled row is skipped: Continue
    Press(KeyEvent::KeycodeEnter);
    auto activity = harness.TopActivity();
    auto step = GuidedStepSupportFragment::GetCurrentGuidedStepSupportFragment(activity->GetSupportFragmentManager());
    ASSERT_TRUE(step);
    EXPECT_EQ(step->GetGuidance().Title, "Your profile");
    // Enter opens the first field for editing, the text goes in, and the second Enter confirms it
    // and moves on to the next field.
    Press(KeyEvent::KeycodeEnter);
    harness.TypeText("Ada");
    Press(KeyEvent::KeycodeEnter);
    Snap("step2");
    Press(KeyEvent::KeycodeBack);  // ends the open e-mail edit
    Press(KeyEvent::KeycodeDpadRight);
    Press(KeyEvent::KeycodeEnter);  // Finish
    harness.Layout();
    ASSERT_FALSE(harness.Toasts().empty());
    // The name typed in the second step comes back in the message, which shows that the entry
    // survived until Finish.
    EXPECT_EQ(harness.Toasts().back().Text, "Saved profile Ada");
    EXPECT_EQ(Top(), "LeanbackBrowseDemo");
}

}  // namespace
}  // namespace Tavro::Platform::Tests
