/*
 * Checks the one-time question whether a fresh installation should be updated. The first tests run
 * the check against in-memory stores and a fake update service and look at the offer and at the
 * stored done marker. The later ones start the offer screen from intent extras and click through
 * install and dismiss. The marker links the two halves: an answer without an offer stores it at
 * once, while an offer leaves it to the viewer's choice on the screen. Services must be built
 * again after a store or a registration has been replaced.
 */
#include <gtest/gtest.h>

#include "app/host/LauncherActivity.h"
#include "app/settings/SetupMarkers.h"
#include "app/settings/UpdateCheck.h"
#include "core/Errors.h"
#include "core/settings/PreferenceKeys.h"
#include "core/testing/FakeUpdateService.h"
#include "platform/app/Intent.h"
#include "platform/os/Culture.h"
#include "SettingsPageSupport.h"

namespace Tavro::App::Tests {
namespace {

using Resources::UiTexts;
using namespace std::chrono;

const std::string DoneKey(Core::PreferenceKeys::UpdateCheckDoneKey);

Core::UpdateOffer MakeOffer() {
    Core::UpdateOffer offer;
    offer.Kind = Core::UpdateOffer::Available;
    offer.PackageSource = "https://updates.example/tavro-2.0.0.pkg";
    offer.Label = "2.0.0";
    // 3 * 1048576 + 524288 = 3670016 bytes, which divided by 1048576 gives exactly 3.5, so the
    // text on the screen does not depend on rounding.
    offer.SizeBytes = 3 * 1048576LL + 524288;  // 3.5 MiB
    // A whole number of milliseconds, so nothing is lost when the time travels through the extras
    // at that precision.
    offer.PublishedAt = system_clock::time_point(milliseconds(1767268800000));
    return offer;
}

Core::WatchHistoryEntry Entry(const std::string& key) {
    Core::WatchHistoryEntry entry;
    entry.SourceId = "memory";
    entry.FileKey = key;
    entry.FileName = key + ".mkv";
    return entry;
}

class UpdateOfferTest : public SettingsPageTest {
protected:
    void SetUp() override {
        SettingsPageTest::SetUp();
        // The lambda reads withUpdates when it runs, not when it is set. A test can therefore
        // clear the flag and call BuildServices again to get a set of services without an update
        // service.
        extraRegistrations = [this](Core::ServiceCollection& services) {
            if (withUpdates) services.AddSingleton<Core::IUpdateService>(std::static_pointer_cast<Core::IUpdateService>(updates));
        };
        BuildServices();
        profiles->LoadAsync().Wait();
    }

    std::optional<Core::UpdateOffer> Check() {
        auto task = UpdateCheck::CheckAsync(MainApplication::Services());
        // EXPECT instead of ASSERT, because ASSERT can be used only in functions that return void.
        // The harness has to run the task to its end before Result is read.
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        return task.Result();
    }
    std::optional<std::string> Marker() const { return settings->GetAsync(DoneKey).Result(); }

    // The offer screen started with the extras, as the check starts it.
    std::shared_ptr<UpdateOfferActivity> OpenOffer(std::optional<Core::UpdateOffer> offer = MakeOffer()) {
        Platform::Intent intent(nullptr, UpdateOfferActivity::ClassName);
        // Without an offer the intent carries no extras at all, which lets a test see the defaults
        // of the screen.
        if (offer) {
            intent.PutExtra(UpdateOfferActivity::PackageSourceExtra, offer->PackageSource);
            // The time travels as text and not as a number, so the screen has to parse it and may
            // meet text that is no date.
            intent.PutExtra(UpdateOfferActivity::PublishedAtExtra,
                            Platform::Culture::FormatRoundTrip(time_point_cast<milliseconds>(offer->PublishedAt)));
            intent.PutExtra(UpdateOfferActivity::LabelExtra, offer->Label);
            intent.PutExtra(UpdateOfferActivity::SizeBytesExtra, offer->SizeBytes);
        }
        auto activity = harness.StartActivity(intent);
        harness.Layout();
        return std::dynamic_pointer_cast<UpdateOfferActivity>(activity);
    }

    bool withUpdates = true;
    std::shared_ptr<Core::Testing::FakeUpdateService> updates = std::make_shared<Core::Testing::FakeUpdateService>();
};

TEST_F(UpdateOfferTest, OnlyAnUnusedInstallationIsChecked) {
    struct Case {
        bool progress, saved, secondProfile, checked;
    };
    // Only the first case, with no progress, nothing saved and a single profile, may lead to a
    // query. The next three each change one thing, and the last changes all of them.
    const std::vector<Case> cases = {
        {false, false, false, true}, {true, false, false, false}, {false, true, false, false},
        {false, false, true, false}, {true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.progress << c.saved << c.secondProfile);
        // Every round gets new stores, and the services are built again on them. Otherwise the
        // marker stored by the first round would keep the later ones from asking, whatever their
        // case says.
        library = std::make_shared<Core::InMemoryLibraryStore>(profileContext);
        profiles = std::make_shared<Core::InMemoryUserPreferences>();
        profiles->LoadAsync().Wait();
        settings = std::make_shared<Core::InMemoryAppSettings>();
        BuildServices();
        if (c.progress) {
            auto watched = Entry("a");
            watched.Position = std::chrono::milliseconds(60000);
            library->SaveWatchHistoryEntryAsync(watched).Wait();
        }
        if (c.saved) library->AddToSavedListAsync(Entry("b")).Wait();
        if (c.secondProfile) profiles->CreateProfileAsync("Second", "#43A047", std::nullopt).Wait();
        // The fake service is shared by all rounds, so its count is compared with the value before
        // the check.
        const int before = updates->CheckCount();
        // With no offer to make, a finished query stores the marker, so the marker tells whether
        // the installation was asked about.
        updates->SetOffer(std::nullopt);
        EXPECT_EQ(Check(), std::nullopt);
        EXPECT_EQ(updates->CheckCount() - before, c.checked ? 1 : 0);
        // Only an answer without an offer stores the marker.
        EXPECT_EQ(Marker().has_value(), c.checked);
    }
}

TEST_F(UpdateOfferTest, AMarkerInAnotherLetterCaseCountsAsDone) {
    // The odd spelling shows that the stored value is compared without regard to letter case. An
    // offer is waiting, so a missed marker would show up as a result and as a counted query.
    settings->SetAsync(DoneKey, std::string("DoNe")).Wait();
    updates->SetOffer(MakeOffer());
    EXPECT_EQ(Check(), std::nullopt);
    EXPECT_EQ(updates->CheckCount(), 0);
}

TEST_F(UpdateOfferTest, WithoutAnUpdateServiceNothingIsOffered) {
    withUpdates = false;
    BuildServices();
    EXPECT_EQ(Check(), std::nullopt);
    EXPECT_FALSE(Marker());
}

TEST_F(UpdateOfferTest, AQueryPastTenSecondsGivesNoOfferAndNoMarker) {
    updates->HoldChecksUntilCancelled(true);
    auto task = UpdateCheck::CheckAsync(MainApplication::Services());
    // Lets the check get as far as the held query before the clock moves, so that the time limit
    // is already running.
    harness.RunUntilIdle();
    // The limit is pinned to the millisecond: after 9999 ms the check is still waiting, and one
    // more brings it to 10000 and ends it.
    harness.Advance(milliseconds(9999));
    EXPECT_FALSE(task.IsCompleted());
    harness.Advance(milliseconds(1));
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    EXPECT_EQ(task.Result(), std::nullopt);
    // A query that was cut off has answered nothing, so no marker is left and a later start can
    // ask again.
    EXPECT_FALSE(Marker());
}

TEST_F(UpdateOfferTest, AFailingQueryGivesNoOfferAndNoMarker) {
    updates->SetCheckFailure(std::make_exception_ptr(Core::HttpRequestException("offline")));
    EXPECT_EQ(Check(), std::nullopt);
    EXPECT_FALSE(Marker());
}

TEST_F(UpdateOfferTest, AnOfferOpensTheOfferScreenWithItsExtras) {
    updates->SetOffer(MakeOffer());
    auto launcher = Open(StepHostActivity::ClassName);
    auto task = UpdateCheck::CheckAndOfferAsync(launcher);
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    EXPECT_TRUE(task.Result());
    // An offer that has merely been shown does not count as done; the marker waits until the
    // viewer installs or dismisses.
    EXPECT_FALSE(Marker());
    auto offer = std::dynamic_pointer_cast<UpdateOfferActivity>(harness.TopActivity());
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->PackageSource(), MakeOffer().PackageSource);
    EXPECT_EQ(offer->Label(), "2.0.0");
    EXPECT_EQ(offer->SizeBytes(), MakeOffer().SizeBytes);
    // Compared in milliseconds, the precision at which the time was written into the extras.
    EXPECT_EQ(offer->PublishedAt(), time_point_cast<milliseconds>(MakeOffer().PublishedAt));
    auto step = Step<UpdateOfferStep>();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->GetGuidance().Title, UiTexts::UpdateOfferStepTitle());
    EXPECT_NE(step->GetGuidance().Description.find("2.0.0"), std::string::npos);
    EXPECT_NE(step->GetGuidance().Description.find("3.5 MiB"), std::string::npos) << step->GetGuidance().Description;
    EXPECT_EQ(Ids(step), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(UpdateOfferTest, MissingOrBadExtrasReadAsEmptyMinimumAndZero) {
    auto bare = OpenOffer(std::nullopt);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->PackageSource(), "");
    EXPECT_EQ(bare->Label(), "");
    EXPECT_EQ(bare->SizeBytes(), 0);
    EXPECT_EQ(bare->PublishedAt(), UpdateOfferActivity::MinimumDate);
    // A missing size reads as 0 bytes and is shown as "0.0 MiB", so the description is still built
    // without any extras.
    EXPECT_NE(Step<UpdateOfferStep>()->GetGuidance().Description.find("0.0 MiB"), std::string::npos);
    bare->Finish();
    harness.RunUntilIdle();

    Platform::Intent intent(nullptr, UpdateOfferActivity::ClassName);
    // Text that is no date must give the same minimum date as a missing extra, and must not keep
    // the screen from opening.
    intent.PutExtra(UpdateOfferActivity::PublishedAtExtra, std::string("yesterday"));
    auto bad = std::dynamic_pointer_cast<UpdateOfferActivity>(harness.StartActivity(intent));
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->PublishedAt(), UpdateOfferActivity::MinimumDate);
}

TEST_F(UpdateOfferTest, InstallingTwiceDownloadsOnceAndRestarts) {
    auto activity = OpenOffer();
    ASSERT_TRUE(activity);
    auto step = Step<UpdateOfferStep>();
    // Held writes keep the first install from finishing, so the second click and the dismiss
    // arrive while the step is busy. Without the hold, the test might click on a step that is
    // already done.
    settings->HoldWrites();
    const auto mark = Mark();
    Click(UpdateOfferStep::InstallActionId);
    Click(UpdateOfferStep::InstallActionId);
    Click(UpdateOfferStep::DismissActionId);
    EXPECT_TRUE(step->IsBusy());
    EXPECT_EQ(step->FindActionById(UpdateOfferStep::InstallActionId)->GetTitle(), UiTexts::UpdateInstalling());
    settings->ReleaseWrites();
    ASSERT_TRUE(RunUntil([&] { return !StartedSince(mark).empty(); }));
    // A single entry proves that the second click was ignored and did not wait its turn.
    EXPECT_EQ(updates->Downloads(), (std::vector<std::string>{MakeOffer().PackageSource}));
    EXPECT_TRUE(IsStoredDoneMarker(Marker()));
    EXPECT_EQ(LastToast(), UiTexts::UpdateInstallStarted());
    // The launcher comes first (and routes on by itself).
    const auto started = StartedSince(mark);
    // At least one and not exactly one, because the launcher may start further screens of its own.
    // The launcher has to be the first.
    ASSERT_GE(started.size(), 1u);
    EXPECT_EQ(started[0].GetComponent(), std::string(LauncherActivity::ClassName));
    EXPECT_EQ(started[0].GetFlags(), 0x10008000);
}

TEST_F(UpdateOfferTest, AFailedInstallIsToldAndCanBeTriedAgain) {
    updates->SetDownloadFailure(std::make_exception_ptr(Core::HttpRequestException("checksum differs")));
    OpenOffer();
    auto step = Step<UpdateOfferStep>();
    const auto mark = Mark();
    Click(UpdateOfferStep::InstallActionId);
    // Here the end is seen by the step no longer being busy, since a failed install starts nothing
    // that could be waited for.
    ASSERT_TRUE(RunUntil([&] { return !step->IsBusy(); }));
    EXPECT_EQ(LastToast(), "The update could not be installed: checksum differs");
    EXPECT_EQ(step->FindActionById(UpdateOfferStep::InstallActionId)->GetTitle(), UiTexts::UpdateOfferInstall());
    // Neither a marker nor a restart may follow a failure, so the offer stays open on the same
    // screen.
    EXPECT_FALSE(Marker());
    EXPECT_TRUE(StartedSince(mark).empty());
    // A null failure switches the fake back to success, and the same button is then used again.
    updates->SetDownloadFailure(nullptr);
    Click(UpdateOfferStep::InstallActionId);
    ASSERT_TRUE(RunUntil([&] { return !StartedSince(mark).empty(); }));
    // The fake lists attempts, so the failed download and the successful one make two.
    EXPECT_EQ(updates->Downloads().size(), 2u);
}

TEST_F(UpdateOfferTest, DismissStoresTheMarkerAndRestarts) {
    OpenOffer();
    const auto mark = Mark();
    Click(UpdateOfferStep::DismissActionId);
    ASSERT_TRUE(RunUntil([&] { return !StartedSince(mark).empty(); }));
    EXPECT_TRUE(IsStoredDoneMarker(Marker()));
    // Dismissing ends in the same marker and restart as installing, but nothing may be downloaded
    // on the way.
    EXPECT_TRUE(updates->Downloads().empty());
    EXPECT_EQ(StartedSince(mark)[0].GetFlags(), 0x10008000);
}

TEST_F(UpdateOfferTest, AStoredMarkerThatFailsAfterTheHandOverStillRestarts) {
    OpenOffer();
    const auto mark = Mark();
    // Set after the screen is open, so it hits the marker written after the download. By then the
    // package has been handed over, so the restart must not hang on the marker.
    settings->FailWith("read-only");
    Click(UpdateOfferStep::InstallActionId);
    ASSERT_TRUE(RunUntil([&] { return !StartedSince(mark).empty(); }));
    EXPECT_EQ(updates->Downloads().size(), 1u);
}

TEST_F(UpdateOfferTest, TheCheckNeedsAContext) {
    // Wait is part of the checked expression, so the exception is caught whether the call throws
    // it directly or the returned task carries it.
    EXPECT_THROW(UpdateCheck::CheckAndOfferAsync(nullptr).Wait(), Core::ArgumentNullException);
}

}  // namespace
}  // namespace Tavro::App::Tests
