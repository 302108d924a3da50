#include <gtest/gtest.h>

#include "app/settings/HomeScreenPublishers.h"
#include "app/settings/OptionTableStep.h"
#include "app/settings/PlaybackChoiceStep.h"
#include "core/settingobjects/HomeScreenSetting.h"
#include "core/settingobjects/PlaybackChoiceSetting.h"
#include "core/settings/PreferenceKeys.h"
#include "SettingsPageSupport.h"

namespace Tavro::App::Tests {
namespace {

using Resources::UiTexts;
using Core::PlaybackChoice;

class ChoiceStepTest : public SettingsPageTest {
protected:
    // The registration reads publishers each time the services are built. It is null at this first
    // build, so the pages start out without publishers unless a test installs them.
    void SetUp() override {
        SettingsPageTest::SetUp();
        extraRegistrations = [this](Core::ServiceCollection& services) {
            if (publishers) services.AddSingleton<HomeScreenPublishers>(publishers);
        };
        BuildServices();
    }
    // The check states in row order, without ids, so a test compares the whole page at once.
    std::vector<bool> Checks() {
        std::vector<bool> checks;
        for (const auto& action : Step()->GetActions()) checks.push_back(action->IsChecked());
        return checks;
    }
    // Reads back through the setting and not from the page, so it shows what was really saved.
    std::set<PlaybackChoice> StoredChoices() { return Core::PlaybackChoiceSetting(settings).GetAsync().Result(); }

    // Publishers that count their runs.
    void InstallPublishers() {
        publishers = std::make_shared<HomeScreenPublishers>();
        publishers->PublishWatchNext = [this](Core::CancellationToken) {
            ++watchNextRuns;
            return Core::Task<>::CompletedTask();
        };
        publishers->PublishChannels = [this](Core::CancellationToken) {
            ++channelRuns;
            return Core::Task<>::CompletedTask();
        };
        // The services from SetUp were built while publishers was null, so they have to be built
        // again to contain it.
        BuildServices();
    }

    std::shared_ptr<HomeScreenPublishers> publishers;
    int watchNextRuns = 0;
    int channelRuns = 0;
};

TEST_F(ChoiceStepTest, TheStoredChoicesAreChecked) {
    // A row's id is the choice's number plus one: Choice1 and Choice4 are rows 2 and 5, the second
    // and fifth check below.
    Core::PlaybackChoiceSetting(settings).SetAsync({PlaybackChoice::Choice1, PlaybackChoice::Choice4}).Wait();
    OpenStep([] { return std::make_shared<PlaybackChoiceStep>(); });
    EXPECT_EQ(Ids(Step()), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false, false, true}));
    // A number without a row still gets a readable title and an empty description, so it can't
    // break the page.
    EXPECT_EQ(PlaybackChoiceStep::ValueTitle(static_cast<PlaybackChoice>(7)), "Choice7");
    EXPECT_EQ(PlaybackChoiceStep::ValueDescription(static_cast<PlaybackChoice>(7)), "");
}

TEST_F(ChoiceStepTest, UncheckingTheLastStoresAnEmptySetAndAStrayValueIsDropped) {
    // Written as raw text, because the typed setting might not let 7 through. The 2 checks the
    // third row, and the 7 has no row to show.
    settings->SetAsync(std::string(Core::PlaybackChoiceSetting::Key), std::string("[2,7]")).Wait();
    OpenStep([] { return std::make_shared<PlaybackChoiceStep>(); });
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false, true, false, false}));
    Click(3);
    ASSERT_TRUE(RunUntil([&] { return StoredChoices().empty(); }));
    // Searches the raw text, since reading through the setting could hide a 7 that is still
    // stored.
    EXPECT_EQ(settings->GetAsync(std::string(Core::PlaybackChoiceSetting::Key)).Result().value_or("").find('7'),
              std::string::npos);
}

TEST_F(ChoiceStepTest, TwoClicksOnAHeldStoreKeepTheLastClicksSet) {
    OpenStep([] { return std::make_shared<PlaybackChoiceStep>(); });
    // With writes held, the second click falls while the first save is still pending. Each save
    // has to carry the full set, so the last one must contain both choices.
    settings->HoldWrites();
    Click(1);
    Click(2);
    settings->ReleaseWrites();
    ASSERT_TRUE(RunUntil([&] { return StoredChoices().size() == 2; }));
    // A further release lets any write still waiting finish; the set stays the last click's.
    settings->ReleaseWrites();
    harness.RunUntilIdle();
    EXPECT_EQ(StoredChoices(), (std::set<PlaybackChoice>{PlaybackChoice::Choice0, PlaybackChoice::Choice1}));
}

TEST_F(ChoiceStepTest, AFailingChoiceSaveIsToldAndTheBoxStays) {
    OpenStep([] { return std::make_shared<PlaybackChoiceStep>(); });
    settings->FailWith("disk full");
    // The box keeps the new state although nothing was saved, so the toast is the only sign that
    // page and store differ.
    Click(2);
    ASSERT_TRUE(RunUntil([&] { return !Toasts().empty(); }));
    EXPECT_EQ(LastToast(), "The row could not be stored: disk full");
    EXPECT_TRUE(Step()->FindActionById(2)->IsChecked());
}

TEST_F(ChoiceStepTest, HomeOptionsShowTheSwitchedOffKeys) {
    // The setting lists what is switched off, so naming the second channel clears the third row.
    // The unknown key matches no row and must not disturb the others.
    Core::HomeScreenSetting(settings).SetAsync({std::string(Core::SecondChannelSettingKey), "not.an.option"}).Wait();
    OpenStep([] { return std::make_shared<OptionTableStep>(); });
    EXPECT_EQ(Checks(), (std::vector<bool>{true, true, false}));
    for (const auto& option : OptionTableStep::Options()) {
        // A lookup that hands back the name itself would mean that the option has no text.
        EXPECT_NE(OptionTableStep::TextByName(option.TitleTextName), option.TitleTextName);
        EXPECT_NE(OptionTableStep::TextByName(option.DescriptionTextName), option.DescriptionTextName);
    }
}

TEST_F(ChoiceStepTest, SwitchingAnOptionStoresItAndStartsItsPublisher) {
    InstallPublishers();
    OpenStep([] { return std::make_shared<OptionTableStep>(); });
    // Options start switched on, so this click turns one off. The publisher must run for that too,
    // since the home screen has to drop what it showed.
    Click(1);
    ASSERT_TRUE(RunUntil([&] { return watchNextRuns == 1; }));
    EXPECT_FALSE(Core::HomeScreenSetting(settings).IsEnabledAsync(std::string(Core::WatchNextSettingKey)).Result());
    EXPECT_EQ(channelRuns, 0);
    Click(3);
    ASSERT_TRUE(RunUntil([&] { return channelRuns == 1; }));
    EXPECT_FALSE(Core::HomeScreenSetting(settings).IsEnabledAsync(std::string(Core::SecondChannelSettingKey)).Result());
    // The count from the first click is unchanged, so a channel option starts only the channel
    // publisher.
    EXPECT_EQ(watchNextRuns, 1);
}

TEST_F(ChoiceStepTest, AFailingOptionSaveIsToldAndPublishesNothing) {
    InstallPublishers();
    OpenStep([] { return std::make_shared<OptionTableStep>(); });
    settings->FailWith("disk full");
    Click(2);
    ASSERT_TRUE(RunUntil([&] { return !Toasts().empty(); }));
    EXPECT_EQ(LastToast(), "The row could not be stored: disk full");
    // Publishing follows a successful save, so a failed one must start neither publisher.
    EXPECT_EQ(channelRuns + watchNextRuns, 0);
    EXPECT_FALSE(Step()->FindActionById(2)->IsChecked());
}

TEST_F(ChoiceStepTest, WithoutPublishersAChangeIsStillStored) {
    OpenStep([] { return std::make_shared<OptionTableStep>(); });
    Click(2);
    ASSERT_TRUE(RunUntil(
        [&] { return !Core::HomeScreenSetting(settings).IsEnabledAsync(std::string(Core::FirstChannelSettingKey)).Result(); }));
}

}  // namespace
}  // namespace Tavro::App::Tests
