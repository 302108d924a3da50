/*
 * Sets up the browse screen around its fragment and passes the fragment's requests on to the
 * overlays of the layout. OnCreate registers and inflates the layout, looks up the overlays, adds
 * the fragment and then starts the checks, which may continue after it returns. Back is handled by
 * comparing the times of two presses.
 */
#include "app/browse/MainBrowseActivity.h"

#include "app/browse/MainBrowseFragment.h"
#include "app/host/GlobalErrorHandler.h"
#include "app/catalogue/ScreenHeader.h"
#include "app/host/LauncherGates.h"
#include "app/host/MainApplication.h"
#include "app/uikit/StatusPanel.h"
#include "core/Errors.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/di/ServiceCollection.h"
#include "core/logging/Logger.h"
#include "platform/app/Context.h"
#include "platform/app/Intent.h"
#include "platform/app/LayoutInflater.h"
#include "platform/content/Resources.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/os/SystemClock.h"
#include "platform/view/Gravity.h"
#include "platform/view/LayoutParams.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

Core::Logger BrowseLogger() {
    auto services = MainApplication::Services();
    auto loggers = services ? services->GetService<Core::LoggerFactory>() : nullptr;
    return loggers ? loggers->CreateLogger("MainBrowseActivity") : Core::Logger{};
}

// The header on top, the rows below it; the status panel and the busy indicator over the rows.
std::shared_ptr<Platform::View> BuildLayout(Platform::Context& context) {
    return ScreenHeader::CreateScreenLayout(context, MainBrowseActivity::FragmentContainerId());
}

}  // namespace

// The layout builder and the fragment transaction both take the id from here, so the fragment
// lands in the container that the layout created.
int MainBrowseActivity::FragmentContainerId() {
    return Platform::Resources::Instance().RegisterIdentifier("main_browse_fragment", "id");
}

void MainBrowseActivity::Start(Platform::Context* context, bool clearTask, std::optional<std::string> text) {
    if (!context) throw Core::ArgumentNullException("context");
    Platform::Intent intent(context, ClassName);
    // Each branch is a pair of flags, since | binds tighter than the conditional operator. One
    // pair clears the task, the other returns to a screen that is already in it.
    intent.AddFlags(clearTask ? Platform::Intent::FlagActivityNewTask | Platform::Intent::FlagActivityClearTask
                              : Platform::Intent::FlagActivityClearTop | Platform::Intent::FlagActivitySingleTop);
    if (text && !text->empty()) intent.PutExtra(ExtraText, *text);
    context->StartActivity(intent);
}

void MainBrowseActivity::OnCreate(const Platform::Bundle* savedInstanceState) {
    Activity::OnCreate(savedInstanceState);
    // Registered by the first creation and reused by later ones. It has to precede SetContentView,
    // which asks for the layout by name.
    if (!Platform::LayoutInflater::Has(LayoutName)) Platform::LayoutInflater::Register(LayoutName, BuildLayout);
    SetContentView(LayoutName);
    // Must follow SetContentView, because the overlays are looked up among the views it creates.
    m_overlays = ScreenOverlays::Find(this);
    m_lastBackPress = 0;
    // After a re-creation the platform restores the fragment.
    if (!savedInstanceState) {
        // Adding one after a restore as well would put a second fragment into the same container.
        GetSupportFragmentManager().BeginTransaction().Add(FragmentContainerId(), std::make_shared<MainBrowseFragment>()).Commit();
    }
    // Started last, so the content and the overlays exist before the gate or the crash report can
    // appear. The returned task is not awaited.
    RunStartChecksAsync();
}

Core::Task<> MainBrowseActivity::RunStartChecksAsync() {
    // Holds the activity alive while the coroutine waits for the gate. It needs an activity
    // already owned by a shared_ptr.
    auto self = std::static_pointer_cast<MainBrowseActivity>(shared_from_this());
    auto gates = LauncherGates::Current();
    // The gate is an optional hook; without one, the crash report is offered at once.
    if (gates.RefreshStartGate) {
        auto refreshing = gates.RefreshStartGate(self);
        // True means that the gate took over, so no crash report is offered on top of it.
        if (co_await refreshing) co_return;
    }
    GlobalErrorHandler::ShowPendingCrashReport(self.get());
}

void MainBrowseActivity::OnBackPressed() {
    // Uptime is used because a change of the wall clock would distort the interval between
    // presses.
    const std::int64_t now = Platform::SystemClock::UptimeMillis();
    // After a press at 10000, one at 11500 leaves (1500 < 2000), while one at 12000 is exactly
    // 2000 later and only opens a new window.
    if (now - m_lastBackPress < BackExitWindowMillis) {
        // The hint is withdrawn so that it does not outlast the screen.
        if (m_backToast) m_backToast->Cancel();
        m_backToast.reset();
        Activity::OnBackPressed();
        return;
    }
    m_lastBackPress = now;
    // Replaces a hint still on show, so repeated presses do not pile up toasts.
    if (m_backToast) m_backToast->Cancel();
    m_backToast = Platform::Toast::MakeText(this, Resources::UiTexts::BrowseBackAgain(), Platform::Toast::LengthShort);
    m_backToast->Show();
}

void MainBrowseActivity::ShowStatusPanel(const std::string& title, const std::optional<std::string>& detail) {
    m_overlays.ShowStatus(title, detail);
}

void MainBrowseActivity::HideStatusPanel() { m_overlays.HideStatus(); }

std::optional<LoadingIndicatorLease> MainBrowseActivity::ShowBusy() { return m_overlays.ShowBusy(); }

void MainBrowseActivity::ShowTitleHeader(const Core::CatalogTitle* title, const std::optional<std::string>& extra) {
    m_overlays.ShowTitle(title, extra);
}

void MainBrowseActivity::ShowTextHeader(const std::string& text, const Core::MediaDetails* details) {
    // The header is used directly here, so its absence has to be checked first.
    if (!m_overlays.Header) return;
    if (!details || text.empty()) {
        m_overlays.Header->Hide();
        return;
    }
    m_overlays.Header->ShowDetail(text, details);
}

}  // namespace Tavro::App
