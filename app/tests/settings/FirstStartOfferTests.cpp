/*
 * Checks what the first start of a signed-in user does with the update check, with and without an
 * offered version. StartSignedIn registers the fake update service, stores a valid session token,
 * lets the start gate pass and then starts the launcher. An offer must be set on the fake before
 * that call. The tests then watch the top screen and the stored marker that says the check is
 * done.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/host/AppService.h"
#include "app/host/LauncherGates.h"
#include "app/host/LauncherActivity.h"
#include "app/settings/SetupMarkers.h"
#include "app/settings/UpdateCheck.h"
#include "app/tests/host/HostFixture.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/PreferenceKeys.h"
#include "core/testing/FakeUpdateService.h"
#include "platform/leanback/GuidedStepSupportFragment.h"

namespace Tavro::App::Tests {
namespace {

// The real application with a signed-in session and an update service that may offer a version.
class FirstStartOfferTest : public TestSupport::HostFixture {
protected:
    void StartSignedIn() {
        // The hook must be set before StartApplication, which builds the services. The cast
        // registers the fake under the interface, while the fixture keeps the concrete type to set
        // offers on.
        moreRegistrations = [this](Core::ServiceCollection& services) {
            services.AddSingleton<Core::IUpdateService>(std::static_pointer_cast<Core::IUpdateService>(updates));
        };
        source->AddAccount("viewer", "secret");
        // The token comes from a real sign-in at the scripted source, so that source recognises it
        // at start-up and the sign-in screen is skipped.
        StoreSecret(AppService::SourceCredentialsKey, *source->SignInAsync({"viewer", "secret"}).Result().SessionToken);
        StartApplication();
        // The backend record's notice is the start gate's business; here it lets the start through.
        auto gates = LauncherGates::Current();
        // The current gates are copied and only this one is replaced, so the others, among them
        // the update check, keep their real behaviour. False means that the gate did not hold up
        // the start.
        gates.RefreshStartGate = [](LauncherGates::ActivityPtr) { return Core::Task<>::FromResult(false); };
        LauncherGates::SetCurrent(gates);
        harness->StartActivity(Platform::Intent(nullptr, LauncherActivity::ClassName));
        harness->Layout();
    }
    std::string Top() const {
        auto top = harness->TopActivity();
        return top ? top->GetComponentName() : "";
    }
    // Polls for up to 20 seconds and returns false on a timeout. It takes a condition because one
    // test waits for a screen and the other for a stored value.
    bool WaitFor(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            harness->RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        harness->RunUntilIdle();
        harness->Layout();
        return true;
    }
    // Reads the marker straight from the application's settings; an empty result means the check
    // has not been recorded as done.
    std::optional<std::string> Marker() {
        return Services()->GetRequiredService<Core::IAppSettings>()->GetAsync(std::string(Core::PreferenceKeys::UpdateCheckDoneKey)).Result();
    }

    std::shared_ptr<Core::Testing::FakeUpdateService> updates = std::make_shared<Core::Testing::FakeUpdateService>();
};

TEST_F(FirstStartOfferTest, AFirstStartWithAnOfferShowsTheOfferScreen) {
    Core::UpdateOffer offer;
    offer.Kind = Core::UpdateOffer::Available;
    offer.PackageSource = "https://updates.example/tavro.pkg";
    offer.Label = "9.9.9";
    offer.SizeBytes = 1048576;
    // The launcher asks for updates while it starts, so the offer has to be there before
    // StartSignedIn.
    updates->SetOffer(offer);
    StartSignedIn();
    ASSERT_TRUE(WaitFor([&] { return Top() == UpdateOfferActivity::ClassName; })) << Top();
    auto offerScreen = std::dynamic_pointer_cast<UpdateOfferActivity>(harness->TopActivity());
    ASSERT_TRUE(offerScreen);
    EXPECT_EQ(offerScreen->Label(), "9.9.9");
    auto step = std::dynamic_pointer_cast<UpdateOfferStep>(
        Platform::GuidedStepSupportFragment::GetCurrentGuidedStepSupportFragment(offerScreen->GetSupportFragmentManager()));
    ASSERT_TRUE(step);
    EXPECT_NE(step->GetGuidance().Description.find("9.9.9"), std::string::npos);
    // Showing an offer does not count as finishing the check. The marker stays unset here and also
    // after the user leaves with Back.
    EXPECT_FALSE(Marker());
    // The offer replaced the launcher: Back leaves the offer without going through the launcher.
    harness->PressBack();
    harness->RunUntilIdle();
    EXPECT_NE(Top(), LauncherActivity::ClassName);
    EXPECT_FALSE(Marker());
}

TEST_F(FirstStartOfferTest, AFirstStartWithoutAnOfferStoresTheMarkerAndGoesOn) {
    // No offer is set on the fake, so the start finds nothing to show and goes on.
    StartSignedIn();
    // The marker is written in the course of the start, so the test waits for it and not for a
    // particular screen.
    ASSERT_TRUE(WaitFor([&] { return Marker().has_value(); }));
    // A stored value alone proves little; this also checks that its text is one the application
    // accepts as done.
    EXPECT_TRUE(IsStoredDoneMarker(Marker()));
    EXPECT_NE(Top(), UpdateOfferActivity::ClassName);
}

}  // namespace
}  // namespace Tavro::App::Tests
