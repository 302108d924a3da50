/*
 * Tests the subtitle style page, where preset rows and single options edit one style that a
 * preview shows and the settings store. A change updates the rows, the preset markers and the
 * preview straight away, while the write follows in the background. Tests therefore read the rows
 * directly but wait for LastWrite before looking at the store. Further tests cover the preview's
 * size in pixels and the way to a preset by remote keys alone.
 */
#include <gtest/gtest.h>

#include "app/settings/DisplaySettingsStep.h"
#include "app/settings/MaintenanceStep.h"
#include "app/settings/SettingsHostActivity.h"
#include "app/settings/TextBitmapComposer.h"
#include "core/playback/PlaybackEngineOptions.h"
#include "core/settingobjects/PlaybackEngineSettings.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/view/KeyEvent.h"
#include "platform/view/ViewGroup.h"
#include "platform/widget/AlertDialog.h"
#include "SettingsPageSupport.h"

namespace Tavro::App::Tests {
namespace {

using Resources::UiTexts;
using Core::SubtitleStyle;
using Core::SubtitleStylePreset;
using Display = DisplaySettingsStep;

class DisplayStepTest : public SettingsPageTest {
protected:
    std::shared_ptr<Display> OpenDisplay() {
        OpenStep([] { return std::make_shared<Display>(); });
        return Step<Display>();
    }
    SubtitleStyle Stored() { return Core::PlaybackEngineSettings(settings).GetAsync().Result(); }
    // Collects the preset rows' descriptions in preset order. A row's id is the first id plus the
    // preset's number, so index 2 of the result belongs to row 102.
    std::vector<std::string> PresetDescriptions(const std::shared_ptr<Display>& step) {
        std::vector<std::string> texts;
        for (const auto preset : Display::Presets()) {
            texts.push_back(Description(step, Display::FirstPresetRowId + static_cast<std::int64_t>(preset)));
        }
        return texts;
    }
};

TEST_F(DisplayStepTest, AStoredPresetStyleMarksOnlyThatPreset) {
    Core::PlaybackEngineSettings(settings).SetAsync(SubtitleStyle::FromPreset(SubtitleStylePreset::Yellow)).Wait();
    auto step = OpenDisplay();
    ASSERT_TRUE(step);
    // The five presets come first with ids from 100, followed by the five options with ids 1 to 5.
    EXPECT_EQ(Ids(step), (std::vector<std::int64_t>{100, 101, 102, 103, 104, 1, 2, 3, 4, 5}));
    EXPECT_EQ(PresetDescriptions(step), (std::vector<std::string>{"", "", UiTexts::SubtitlePresetCurrent(), "", ""}));
}

TEST_F(DisplayStepTest, AStyleOfNoPresetMarksNone) {
    // Two levels are moved away from the default at once, a combination that no preset has, so all
    // five markers stay empty.
    Core::PlaybackEngineSettings(settings).SetAsync(SubtitleStyle::Default().WithLevelD(2).WithLevelB(0)).Wait();
    auto step = OpenDisplay();
    EXPECT_EQ(PresetDescriptions(step), (std::vector<std::string>(5, "")));
}

TEST_F(DisplayStepTest, AnOptionChangesItsRowTheMarkersThePreviewAndTheStore) {
    auto step = OpenDisplay();
    ASSERT_TRUE(step->Preview());
    // Nothing is stored yet, so the page starts from the default style, which is the first preset.
    EXPECT_EQ(PresetDescriptions(step)[0], UiTexts::SubtitlePresetCurrent());
    Click(Display::ColourRowId);
    auto dialog = harness.ShownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->CheckedItem(), 0);
    dialog->ClickItem(1);
    harness.RunUntilIdle();
    EXPECT_EQ(Description(step, Display::ColourRowId), UiTexts::SubtitleColourYellow());
    EXPECT_EQ(step->Preview()->Style().TextColour, 0xFFFF00);
    EXPECT_EQ(step->Preview()->Text(), UiTexts::SubtitlePreviewSample());
    const auto expected = SubtitleStyle::Default().WithTextColour(0xFFFF00);
    // Asks the matcher instead of naming a preset, so the loop also holds if the presets are
    // redefined. If the style matched none, each row would have to be empty.
    const auto match = SubtitleStyle::MatchPreset(expected);
    for (const auto preset : Display::Presets()) {
        EXPECT_EQ(Description(step, Display::FirstPresetRowId + static_cast<std::int64_t>(preset)),
                  match == preset ? UiTexts::SubtitlePresetCurrent() : "");
    }
    // The rows and preview above changed without this wait. Only the store lags behind.
    ASSERT_TRUE(RunUntil([&] { return step->LastWrite().IsCompleted(); }));
    EXPECT_EQ(Stored(), expected);
}

TEST_F(DisplayStepTest, APresetReplacesAllFiveOptions) {
    auto step = OpenDisplay();
    // Row 103 is the boxed preset. Each of the five option rows must then show its value,
    // including those the preset leaves at the default.
    Click(Display::FirstPresetRowId + 3);
    const auto boxed = SubtitleStyle::FromPreset(SubtitleStylePreset::Boxed);
    EXPECT_EQ(Description(step, Display::SizeRowId), Display::LevelALabel(boxed.LevelA));
    EXPECT_EQ(Description(step, Display::ColourRowId), Display::ColourLabel(boxed.TextColour));
    EXPECT_EQ(Description(step, Display::OutlineRowId), Display::LevelBLabel(boxed.LevelB));
    EXPECT_EQ(Description(step, Display::BoxRowId), Display::LevelCLabel(boxed.LevelC));
    EXPECT_EQ(Description(step, Display::PositionRowId), Display::LevelDLabel(boxed.LevelD));
    EXPECT_EQ(PresetDescriptions(step)[3], UiTexts::SubtitlePresetCurrent());
}

TEST_F(DisplayStepTest, AnUnknownColourShowsItsCodeAndOpensAtTheFirst) {
    // A colour outside the offered list is shown as # and six upper-case hex digits. The dialog
    // needs some checked row, so it falls back to the first.
    Core::PlaybackEngineSettings(settings).SetAsync(SubtitleStyle::Default().WithTextColour(0x12AB0C)).Wait();
    auto step = OpenDisplay();
    EXPECT_EQ(Description(step, Display::ColourRowId), "#12AB0C");
    Click(Display::ColourRowId);
    ASSERT_TRUE(harness.ShownDialog());
    EXPECT_EQ(harness.ShownDialog()->CheckedItem(), 0);
    // When a value occurs twice the last match wins: 1 stands at positions 0 and 2, and the result
    // is 2.
    EXPECT_EQ(Display::SelectedIndex(std::vector<int>{1, 2, 1}, 1), 2);
}

TEST_F(DisplayStepTest, AFailedWriteIsToldAndTheScreenKeepsTheChoice) {
    auto step = OpenDisplay();
    settings->FailWith("disk full");
    Click(Display::FirstPresetRowId + 1);
    ASSERT_TRUE(RunUntil([&] { return step->LastWrite().IsCompleted(); }));
    EXPECT_EQ(LastToast(), "The subtitle style could not be stored: disk full");
    // Style() is the page's own state, which keeps the chosen preset after the write has failed.
    EXPECT_EQ(step->Style(), SubtitleStyle::FromPreset(SubtitleStylePreset::Large));
}

TEST_F(DisplayStepTest, WritesKeepTheOrderOfTheChanges) {
    auto step = OpenDisplay();
    // Both presets are chosen while the first write is held. LastWrite then belongs to the second,
    // and the large preset would remain stored if the writes could overtake each other.
    settings->HoldWrites();
    Click(Display::FirstPresetRowId + 1);
    Click(Display::FirstPresetRowId + 4);
    settings->ReleaseWrites();
    ASSERT_TRUE(RunUntil([&] { return step->LastWrite().IsCompleted(); }));
    EXPECT_EQ(Stored(), SubtitleStyle::FromPreset(SubtitleStylePreset::Raised));
}

TEST_F(DisplayStepTest, ThePreviewIsAtMost420DpWideSixteenByNineAndFitsItsColumn) {
    // The width is 420 dp times the density and the height is 9/16 of it, cut to whole pixels. A
    // density of 1.333 gives 560 by 315, and 2.0 gives 840 by 472.5, which becomes 472.
    EXPECT_EQ(Display::PreviewSize(1280.0f / 960.0f), std::make_pair(560, 315));
    EXPECT_EQ(Display::PreviewSize(2.0f), std::make_pair(840, 472));
    EXPECT_EQ(Display::PreviewSize(1.0f), std::make_pair(420, 236));
    auto step = OpenDisplay();
    ASSERT_TRUE(step->Preview());
    const auto density = Platform::DisplayMetrics::Current().Density;
    auto preview = step->Preview();
    // Has to be positive, because a preview that was never laid out would pass the two size checks
    // below with zeros.
    ASSERT_GT(preview->GetWidth(), 0);
    EXPECT_LE(preview->GetWidth(), Display::PreviewSize(density).first);
    EXPECT_EQ(preview->GetHeight(), preview->GetWidth() * 9 / 16);
    // A 1280 px window leaves the guidance column less room than the full size: the preview shrinks
    // to the column instead of running past its edge.
    Platform::View* view = preview.get();
    // Climbs up to three parents and checks at each level that the view's right edge, measured
    // within its parent, stays inside the parent's right padding. One level would not do, since a
    // container could itself run past its own parent.
    for (int level = 0; level < 3 && view->GetParent(); ++level) {
        auto* parent = view->GetParent();
        EXPECT_LE(view->GetRight(), parent->GetWidth() - parent->GetPaddingRight()) << "level " << level;
        view = parent;
    }
}

// From the settings menu by keys: Playback, the display row, the boxed preset.
TEST_F(DisplayStepTest, KeysFromTheMenuStoreAPreset) {
    Open(SettingsHostActivity::ClassName);
    ASSERT_TRUE(Step<SettingsMenuStep>());
    Press(Platform::KeyEvent::KeycodeDpadCenter);  // Playback
    auto page = Step<MaintenanceStep>();
    ASSERT_TRUE(page);
    const auto ids = Ids(page);
    // The number of key presses comes from the row's position, so rows added above it don't break
    // the test. If the row were missing, this would be the row count, and the step check below
    // would fail.
    const auto row = std::find(ids.begin(), ids.end(), MaintenanceStep::DisplayRowId) - ids.begin();
    for (int i = 0; i < row; ++i) Press(Platform::KeyEvent::KeycodeDpadDown);
    Press(Platform::KeyEvent::KeycodeDpadCenter);
    auto step = Step<Display>();
    ASSERT_TRUE(step);
    // Focus starts on the first preset, row 100, so three presses down reach row 103, the boxed
    // one.
    for (int i = 0; i < 3; ++i) Press(Platform::KeyEvent::KeycodeDpadDown);
    Press(Platform::KeyEvent::KeycodeDpadCenter);
    ASSERT_TRUE(RunUntil([&] { return step->LastWrite().IsCompleted(); }));
    EXPECT_EQ(Stored(), SubtitleStyle::FromPreset(SubtitleStylePreset::Boxed));
    // Checks one step beyond the store: the saved style must also lead to engine options that
    // differ from the default ones.
    EXPECT_NE(Core::PlaybackEngineOptions::FromSettings(Stored()),
              Core::PlaybackEngineOptions::FromSettings(SubtitleStyle::Default()));
}

}  // namespace
}  // namespace Tavro::App::Tests
