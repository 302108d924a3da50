#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "app/browse/MainBrowseActivity.h"
#include "app/browse/MainBrowseFragment.h"
#include "app/details/DetailsActivity.h"
#include "app/details/DetailsFragment.h"
#include "app/host/LauncherGates.h"
#include "app/tests/host/HostFixture.h"
#include "app/uikit/CardObjects.h"
#include "app/uikit/LoadingIndicator.h"
#include "core/catalogue/CatalogueIdPrefix.h"
#include "platform/app/Intent.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/Row.h"
#include "platform/view/KeyEvent.h"
#include "platform/widget/AlertDialog.h"

namespace Tavro::App {
namespace {

using Platform::KeyEvent;

// The running application on the demonstration catalogue, driven by remote keys only.
class DetailsByKeysTest : public TestSupport::HostFixture {
protected:
    bool RunUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            harness->RunUntilIdle();
            harness->Layout();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        harness->RunUntilIdle();
        harness->Layout();
        return true;
    }
    void Press(int key) {
        harness->PressKey(key);
        harness->RunUntilIdle();
        harness->Layout();
    }
};

TEST_F(DetailsByKeysTest, FromASeriesCardToItsPageMarkTheSeasonAndBack) {
    MainBrowseFragment::ResetStartChecksForTesting();
    StartApplication();
    auto gates = LauncherGates::Current();
    gates.RefreshStartGate = [](LauncherGates::ActivityPtr) { return Core::Task<>::FromResult(false); };
    LauncherGates::SetCurrent(gates);
    Platform::Intent intent(Platform::Intent::ActionMain);
    intent.SetComponent(MainBrowseActivity::ClassName);
    auto browse = harness->StartActivity<MainBrowseActivity>(intent);
    harness->Layout();
    auto fragment = std::dynamic_pointer_cast<MainBrowseFragment>(
        browse->GetSupportFragmentManager().FindFragmentById(MainBrowseActivity::FragmentContainerId()));
    ASSERT_TRUE(RunUntil([&] { return fragment->RowsAdapter()->Size() > 2; }));
    // Dialogs of the start checks, if any, are closed as a viewer would.
    while (auto dialog = harness->ShownDialog()) {
        dialog->Dismiss();
        harness->RunUntilIdle();
    }
    auto first = std::static_pointer_cast<Platform::ListRow>(fragment->RowsAdapter()->Get(0));
    int seriesIndex = -1;
    for (int i = 0; i < first->GetAdapter()->Size() && seriesIndex < 0; ++i) {
        const auto card = first->GetAdapter()->Get(i);
        if (IsExactly<TitleCardObject>(card) &&
            static_cast<const TitleCardObject&>(*card).Model().Title().Id().starts_with(Core::CatalogueIdPrefix)) {
            seriesIndex = i;
        }
    }
    ASSERT_GE(seriesIndex, 0) << "the first row holds a series";

    // Into the first row, along to the series card, Enter.
    Press(KeyEvent::KeycodeDpadRight);
    for (int i = 0; i < seriesIndex; ++i) Press(KeyEvent::KeycodeDpadRight);
    Press(KeyEvent::KeycodeDpadCenter);
    ASSERT_TRUE(RunUntil([&] { return harness->TopActivity<DetailsActivity>() != nullptr; }));
    auto details = harness->TopActivity<DetailsActivity>();
    auto page = std::dynamic_pointer_cast<DetailsFragment>(
        details->GetSupportFragmentManager().FindFragmentById(DetailsActivity::FragmentContainerId()));
    ASSERT_TRUE(RunUntil([&] { return page->RowsAdapter()->Size() >= 2 && details->GetLoadingIndicator()->Holders() == 0; }));
    ASSERT_TRUE(page->Seasons().contains(1));

    // Down to season 1, into its first episode, MENU: the episode menu.
    Press(KeyEvent::KeycodeDpadDown);
    Press(KeyEvent::KeycodeDpadRight);
    Press(KeyEvent::KeycodeMenu);
    auto menu = harness->ShownDialog();
    ASSERT_TRUE(menu);
    // Mark season 1 as watched (the second entry for a first episode), then confirm. The dialogs
    // ignore a confirming key in their first moments, so the viewer waits a second.
    harness->Advance(std::chrono::milliseconds(1000));
    Press(KeyEvent::KeycodeDpadDown);
    Press(KeyEvent::KeycodeDpadCenter);
    ASSERT_TRUE(RunUntil([&] { return harness->ShownDialog() != nullptr && harness->ShownDialog() != menu; }));
    // The focus starts on cancel: Right to the mark button, then Enter.
    harness->Advance(std::chrono::milliseconds(1000));
    Press(KeyEvent::KeycodeDpadRight);
    Press(KeyEvent::KeycodeDpadCenter);
    ASSERT_TRUE(RunUntil([&] {
        if (details->GetLoadingIndicator()->Holders() != 0 || !page->Seasons().contains(1)) return false;
        for (const auto& episode : page->Seasons().at(1)) {
            if (page->WatchStateOf(episode) != Core::EpisodeProgress::Watched) return false;
        }
        return true;
    }));

    // Back to the headers, Back to the main browse screen.
    Press(KeyEvent::KeycodeBack);
    Press(KeyEvent::KeycodeBack);
    ASSERT_TRUE(RunUntil([&] { return harness->TopActivity<MainBrowseActivity>() != nullptr; }));
}

}  // namespace
}  // namespace Tavro::App
