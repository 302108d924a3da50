/*
 * Drives the update rows of the settings step against a fake update service and checks row titles,
 * toasts and stored values. The registration hook hands out whatever service the fixture points to
 * when it runs, so a test that swaps the service must build the services again before it opens the
 * step. Clicks start asynchronous work, so the tests pump the harness until a title, a toast or a
 * flag changes and only then compare.
 */
#include <gtest/gtest.h>

#include "app/settings/MaintenanceInfoStep.h"
#include "core/Errors.h"
#include "core/settingobjects/UpdateSwitchSetting.h"
#include "core/testing/FakeUpdateService.h"
#include "core/updatelogic/UpdateBookkeeping.h"
#include "platform/widget/AlertDialog.h"
#include "SettingsPageSupport.h"

namespace Tavro::App::Tests {
namespace {

using Resources::UiTexts;
using Info = MaintenanceInfoStep;
using namespace std::chrono;

// An update service whose status refresh waits until the test releases it.
class HeldStatusService : public Core::Testing::FakeUpdateService {
public:
    Core::Task<Core::UpdateStatus> GetStatusAsync(std::optional<std::string>, Core::CancellationToken) override {
        // Counted before the task is handed out, so a refresh that is still waiting is already
        // visible to the test. Calls share one completion source: once it has its result, later
        // refreshes get a finished task.
        ++Refreshes;
        return Release.GetTask();
    }
    Core::TaskCompletionSource<Core::UpdateStatus> Release;
    int Refreshes = 0;
};

class UpdateStepTest : public SettingsPageTest {
protected:
    void SetUp() override {
        SettingsPageTest::SetUp();
        // The lambda captures the fixture and reads updates when it runs, not here. That is why
        // assigning updates and calling BuildServices again is enough to change the service.
        extraRegistrations = [this](Core::ServiceCollection& services) {
            services.AddSingleton<Core::IUpdateService>(updates);
        };
        BuildServices();
    }
    std::shared_ptr<Info> OpenInfo() {
        OpenStep([] { return std::make_shared<Info>(); });
        return Step<Info>();
    }
    std::string Title(std::int64_t id) {
        // A missing row yields a marker text, so a title comparison fails readably instead of
        // dereferencing null.
        auto action = Step()->FindActionById(id);
        return action ? action->GetTitle() : "<no row>";
    }
    void Confirm() {
        auto dialog = harness.ShownDialog();
        // ASSERT_TRUE returns only from this helper; the calling test continues with its own
        // waits.
        ASSERT_TRUE(dialog);
        dialog->ClickButton(Platform::AlertDialog::ButtonPositive);
        harness.RunUntilIdle();
    }

    // Keeps the concrete type for the setup and recording calls, while updates is the pointer that
    // gets registered. It must be declared first, because updates is initialised from it.
    std::shared_ptr<Core::Testing::FakeUpdateService> fake = std::make_shared<Core::Testing::FakeUpdateService>();
    std::shared_ptr<Core::IUpdateService> updates = fake;
};

TEST_F(UpdateStepTest, NeverCheckedShowsItsTextAndTheDeviceLine) {
    auto step = OpenInfo();
    ASSERT_TRUE(step);
    EXPECT_EQ(Ids(step), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Title(Info::SwitchRowId), UiTexts::UpdateSwitchOn());
    EXPECT_EQ(Title(Info::LastCheckRowId), UiTexts::UpdateNeverChecked());
    EXPECT_EQ(Title(Info::DeviceRowId), UiTexts::UpdateDeviceServiceAbsent());
    EXPECT_FALSE(step->FindActionById(Info::LastCheckRowId)->IsEnabled());
}

TEST_F(UpdateStepTest, ACheckShowsAndStoresTheStatusTime) {
    const system_clock::time_point at{milliseconds(1767268800000)};
    fake->SetStatus(Core::UpdateStatus{at});
    OpenInfo();
    Click(Info::CheckRowId);
    ASSERT_TRUE(RunUntil([&] { return Title(Info::LastCheckRowId) != UiTexts::UpdateNeverChecked(); }));
    EXPECT_EQ(Title(Info::LastCheckRowId), Info::LastCheckText(at));
    // The stored value must equal the time the service reported, not the moment of the click.
    EXPECT_EQ(Core::UpdateBookkeeping::GetLastCheckAsync(settings).Result(), at);
    EXPECT_EQ(LastToast(), UiTexts::UpdateCheckFinished());
    EXPECT_EQ(Title(Info::CheckRowId), UiTexts::UpdateCheckNow());
}

TEST_F(UpdateStepTest, AFailedCheckLeavesTheTimeUnchanged) {
    OpenInfo();
    // Set after the step is open, so the failure hits the check and not the opening.
    settings->FailWith("disk full");
    Click(Info::CheckRowId);
    ASSERT_TRUE(RunUntil([&] { return !Toasts().empty(); }));
    EXPECT_EQ(LastToast(), "The check failed: disk full");
    // Lifted before the stored time is read below, since that read uses the same settings object.
    settings->FailWith(std::nullopt);
    EXPECT_EQ(Title(Info::LastCheckRowId), UiTexts::UpdateNeverChecked());
    EXPECT_EQ(Core::UpdateBookkeeping::GetLastCheckAsync(settings).Result(), std::nullopt);
    EXPECT_EQ(Title(Info::CheckRowId), UiTexts::UpdateCheckNow());
}

TEST_F(UpdateStepTest, ASecondCheckClickWhileOneRunsIsIgnored) {
    auto held = std::make_shared<HeldStatusService>();
    updates = held;
    BuildServices();
    auto step = OpenInfo();
    Click(Info::CheckRowId);
    Click(Info::CheckRowId);
    EXPECT_EQ(held->Refreshes, 1);
    EXPECT_EQ(Title(Info::CheckRowId), UiTexts::UpdateChecking());
    held->Release.SetResult(Core::UpdateStatus{system_clock::time_point{milliseconds(1767268800000)}});
    // A click is ignored while a check runs, so the third one has to wait for the flag to drop.
    ASSERT_TRUE(RunUntil([&] { return !step->IsChecking(); }));
    Click(Info::CheckRowId);
    EXPECT_EQ(held->Refreshes, 2);
}

TEST_F(UpdateStepTest, InstallWithNothingOfferedToldAndTitleBack) {
    OpenInfo();
    Click(Info::InstallRowId);
    Confirm();
    ASSERT_TRUE(RunUntil([&] { return !Toasts().empty(); }));
    EXPECT_EQ(LastToast(), UiTexts::UpdateNoneOffered());
    EXPECT_EQ(Title(Info::InstallRowId), UiTexts::UpdateInstallNow());
    // The confirmed install ends at the missing offer, before any download is asked for.
    EXPECT_TRUE(fake->Downloads().empty());
}

TEST_F(UpdateStepTest, InstallDownloadsTheOfferedPackage) {
    Core::UpdateOffer offer;
    offer.Kind = Core::UpdateOffer::Available;
    offer.PackageSource = "https://updates.example/p.pkg";
    fake->SetOffer(offer);
    OpenInfo();
    Click(Info::InstallRowId);
    Confirm();
    ASSERT_TRUE(RunUntil([&] { return !Toasts().empty(); }));
    EXPECT_EQ(LastToast(), UiTexts::UpdateInstallStarted());
    EXPECT_EQ(fake->Downloads(), (std::vector<std::string>{"https://updates.example/p.pkg"}));
    EXPECT_EQ(Title(Info::InstallRowId), UiTexts::UpdateInstallNow());
}

TEST_F(UpdateStepTest, WithoutAnUpdateServiceACheckIsToldAsFailed) {
    updates = nullptr;
    // Clearing the hook as well leaves the service unregistered; with only updates set to null, a
    // null pointer would be registered.
    extraRegistrations = nullptr;
    BuildServices();
    OpenInfo();
    Click(Info::CheckRowId);
    ASSERT_TRUE(RunUntil([&] { return !Toasts().empty(); }));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the reason after it open.
    EXPECT_EQ(LastToast().rfind("The check failed: ", 0), 0u) << LastToast();
    EXPECT_EQ(Title(Info::CheckRowId), UiTexts::UpdateCheckNow());
}

TEST_F(UpdateStepTest, TogglingTwiceReturnsToTheStart) {
    OpenInfo();
    Click(Info::SwitchRowId);
    ASSERT_TRUE(RunUntil([&] { return Title(Info::SwitchRowId) == UiTexts::UpdateSwitchOff(); }));
    // Read through a new setting object, so the result comes from the store and not from the
    // step's title.
    EXPECT_FALSE(Core::UpdateSwitchSetting(settings).GetAsync().Result());
    Click(Info::SwitchRowId);
    ASSERT_TRUE(RunUntil([&] { return Title(Info::SwitchRowId) == UiTexts::UpdateSwitchOn(); }));
    EXPECT_TRUE(Core::UpdateSwitchSetting(settings).GetAsync().Result());
}

}  // namespace
}  // namespace Tavro::App::Tests
