/*
 * Checks the page for the application language, the track and search languages and the catalogue
 * region. Tests store values first, open the page, then click a row and pick an entry of the
 * dialog with Choose. A new application language is stored, then applied to the process-wide
 * culture, and then the launcher is started again, while a new region only updates its row.
 * Because the culture is shared by the whole process, tests that check it set it to a known value
 * before they open the page.
 */
#include <gtest/gtest.h>

#include "app/host/LauncherActivity.h"
#include "app/settings/SourcesSettingsStep.h"
#include "core/settingobjects/BrowseContentSetting.h"
#include "core/settingobjects/TrackChoiceSetting.h"
#include "core/settingobjects/UiLanguageSetting.h"
#include "core/settings/UserProfile.h"
#include "platform/app/Intent.h"
#include "platform/os/Culture.h"
#include "platform/widget/AlertDialog.h"
#include "SettingsPageSupport.h"

namespace Tavro::App::Tests {
namespace {

using Resources::UiTexts;
using Languages = SourcesSettingsStep;

class LanguageStepTest : public SettingsPageTest {
protected:
    std::shared_ptr<Languages> OpenLanguages() {
        OpenStep([] { return std::make_shared<Languages>(); });
        return Step<Languages>();
    }
    // A missing dialog ends only this helper, not the test. The idle run lets the work started by
    // the choice proceed, but a test that needs its result still waits for it.
    void Choose(int index) {
        auto dialog = harness.ShownDialog();
        ASSERT_TRUE(dialog);
        dialog->ClickItem(index);
        harness.RunUntilIdle();
        harness.Layout();
    }
    // A restricted profile becomes the current one, which sets the catalogue gate.
    void SetGate() {
        // The profiles are loaded before the child is added. The age limit is set before the child
        // becomes current, so the page never sees it without a restriction.
        profiles->LoadAsync().Wait();
        auto child = profiles->CreateProfileAsync("Kid", "#43A047", std::nullopt).Result();
        profiles->SetProfileAgeLimitAsync(child.Id, 6).Wait();
        profileContext->SetCurrentProfileId(child.Id);
    }
};

TEST_F(LanguageStepTest, TheRegionRowIsShownOnlyWithoutTheCatalogueGate) {
    auto open = OpenLanguages();
    ASSERT_TRUE(open);
    EXPECT_EQ(Ids(open), (std::vector<std::int64_t>{1, 2, 3, 4}));
    // The first page is closed before the gate is set, because the rows are expected to change
    // only on a newly opened page.
    harness.TopActivity()->Finish();
    harness.RunUntilIdle();

    SetGate();
    auto gated = OpenLanguages();
    ASSERT_TRUE(gated);
    // Row 4 is the region. The other rows keep their ids, so code that looks them up by id works
    // in both cases.
    EXPECT_EQ(Ids(gated), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(LanguageStepTest, RowsDescribeTheStoredValues) {
    // Two rows have a stored code and must show its name, so "en-US" becomes English and "SK"
    // becomes Slovakia. The other two have nothing stored and show their default texts.
    Core::TrackChoiceSetting(settings).SetAsync("en-US").Wait();
    Core::BrowseContentSetting(settings).SetAsync("SK").Wait();
    auto step = OpenLanguages();
    ASSERT_TRUE(step);
    EXPECT_EQ(Description(step, Languages::AppLanguageRowId), UiTexts::LanguageAppDevice());
    EXPECT_EQ(Description(step, Languages::TrackLanguageRowId), "Prefer: English");
    EXPECT_EQ(Description(step, Languages::SearchLanguageRowId), UiTexts::LanguageSearchNone());
    EXPECT_EQ(Description(step, Languages::RegionRowId), "Region: Slovakia");
}

TEST_F(LanguageStepTest, AStoredLanguageOutsideTheListSelectsTheDefault) {
    // "de-DE" is not offered, so both the row and the dialog fall back to the default entry at
    // index 0.
    Core::UiLanguageSetting(settings).SetAsync(std::string("de-DE")).Wait();
    auto step = OpenLanguages();
    ASSERT_TRUE(step);
    EXPECT_EQ(Description(step, Languages::AppLanguageRowId), "Language: Default");
    Click(Languages::AppLanguageRowId);
    auto dialog = harness.ShownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->CheckedItem(), 0);
}

TEST_F(LanguageStepTest, ChoosingTheDefaultLanguageStoresNoneAppliesTheDeviceCultureAndRestarts) {
    Core::UiLanguageSetting(settings).SetAsync(std::string("cs-CZ")).Wait();
    // Both cultures start on the stored language, so the later comparison shows that choosing the
    // default really switched them.
    Platform::Culture::SetCurrent("cs-CZ");
    Platform::Culture::SetCurrentUi("cs-CZ");
    auto step = OpenLanguages();
    ASSERT_TRUE(step);
    const auto mark = Mark();
    Click(Languages::AppLanguageRowId);
    // The default is entry 0 and "cs-CZ" is entry 1. The check proves that the choice of 0 below
    // is a change.
    EXPECT_EQ(harness.ShownDialog()->CheckedItem(), 1);
    Choose(0);
    ASSERT_TRUE(RunUntil([&] { return !StartedSince(mark).empty(); }));
    // The default is stored as no value, not as the name of the device culture, so a later change
    // of the device language still takes effect.
    EXPECT_EQ(Core::UiLanguageSetting(settings).GetAsync().Result(), std::nullopt);
    EXPECT_EQ(Platform::Culture::Current(), Platform::Culture::SystemCulture());
    EXPECT_EQ(Platform::Culture::CurrentUi(), Platform::Culture::SystemCulture());
    // The launcher comes first (and routes on by itself).
    const auto started = StartedSince(mark);
    ASSERT_GE(started.size(), 1u);
    EXPECT_EQ(started[0].GetComponent(), std::string(LauncherActivity::ClassName));
    EXPECT_EQ(started[0].GetFlags(), 0x10008000);
}

TEST_F(LanguageStepTest, ChoosingARegionChangesOnlyItsRow) {
    auto step = OpenLanguages();
    ASSERT_TRUE(step);
    std::vector<std::string> before;
    // The descriptions of rows 1 to 3 are kept at indexes 0 to 2, which is why the comparison
    // below subtracts 1 from the id.
    for (std::int64_t id = 1; id <= 3; ++id) before.push_back(Description(step, id));
    Click(Languages::RegionRowId);
    Choose(1);
    ASSERT_TRUE(RunUntil([&] { return Core::BrowseContentSetting(settings).GetAsync().Result() == "CZ"; }));
    EXPECT_EQ(Description(step, Languages::RegionRowId), "Region: Czechia");
    for (std::int64_t id = 1; id <= 3; ++id) EXPECT_EQ(Description(step, id), before[static_cast<std::size_t>(id - 1)]);
    // The same page object is still showing, so a new region does not restart the application as a
    // new language does.
    EXPECT_EQ(Step<Languages>(), step);
}

TEST_F(LanguageStepTest, AFailingStoreShowsTheErrorAndChangesNothing) {
    Platform::Culture::SetCurrent("en-US");
    Platform::Culture::SetCurrentUi("en-US");
    auto step = OpenLanguages();
    ASSERT_TRUE(step);
    const auto mark = Mark();
    Click(Languages::AppLanguageRowId);
    // The store starts failing only after the page and the dialog are open, so the failure hits
    // the write and not the reading of the rows.
    settings->FailWith("disk full");
    Choose(1);
    ASSERT_TRUE(RunUntil([&] { return !Toasts().empty(); }));
    EXPECT_EQ(LastToast(), "The choice could not be stored: disk full");
    // The choice is applied only after it has been stored. When the write fails, both cultures
    // stay as they were and no launcher is started.
    EXPECT_EQ(Platform::Culture::Current(), "en-US");
    EXPECT_EQ(Platform::Culture::CurrentUi(), "en-US");
    EXPECT_TRUE(StartedSince(mark).empty());
    EXPECT_EQ(Step<Languages>(), step);
}

TEST_F(LanguageStepTest, CultureForKnowsOnlyTheTwoLanguages) {
    EXPECT_EQ(Languages::CultureFor("cs-CZ"), "cs-CZ");
    EXPECT_EQ(Languages::CultureFor("en-US"), "en-US");
    // A code other than the two offered languages gives the culture of the device, so an old or
    // odd stored value cannot leave the application without one.
    EXPECT_EQ(Languages::CultureFor(""), Platform::Culture::SystemCulture());
    EXPECT_EQ(Languages::CultureFor("de-DE"), Platform::Culture::SystemCulture());
    // An unknown region likewise selects the first entry, the same fallback that the language
    // dialog uses.
    EXPECT_EQ(Languages::SelectedIndex(Languages::RegionChoices(), "XX"), 0);
    EXPECT_EQ(Languages::RegionLabel(""), UiTexts::LanguageDefaultLabel());
}

}  // namespace
}  // namespace Tavro::App::Tests
