/*
 * Sets up the screen that surrounds the details fragment and carries the series' id and name to
 * it. Start writes both into the intent, and TitleId and TitleName read them back whenever the
 * fragment asks, so the activity keeps no copy. OnCreate installs the layout, finds the overlay
 * elements in it and then places the fragment. From there on the fragment drives the screen
 * through the status, busy and header calls, which go to the overlays found in OnCreate.
 */
#include "app/details/DetailsActivity.h"

#include "app/catalogue/ScreenHeader.h"
#include "app/details/DetailsFragment.h"
#include "app/uikit/StatusPanel.h"
#include "core/Errors.h"
#include "core/catalogue/CatalogTitle.h"
#include "platform/app/Context.h"
#include "platform/app/Fragment.h"
#include "platform/app/Intent.h"
#include "platform/app/LayoutInflater.h"
#include "platform/content/Resources.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/view/Gravity.h"
#include "platform/view/LayoutParams.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/LinearLayout.h"

namespace Tavro::App {

namespace {

// The header on top, the rows below it; the status panel and the busy indicator over the rows.
std::shared_ptr<Platform::View> BuildLayout(Platform::Context& context) {
    return ScreenHeader::CreateScreenLayout(context, DetailsActivity::FragmentContainerId());
}

}  // namespace

int DetailsActivity::FragmentContainerId() {
    // The static registers the identifier on the first call; later calls return the same number,
    // so the layout and the fragment transaction agree on the container.
    static const int id = Platform::Resources::Instance().RegisterIdentifier("details_fragment", "id");
    return id;
}

void DetailsActivity::Start(Platform::Context* context, const std::string& titleId,
                            std::optional<std::string> titleName) {
    if (!context) throw Core::ArgumentNullException("context");
    if (titleId.empty()) throw Core::ArgumentException("The title id must not be empty.", "titleId");
    Platform::Intent intent(context, ClassName);
    intent.PutExtra(DetailsTitleIdExtra, titleId);
    // A missing name is stored as an empty string, so TitleName cannot tell it from an empty one.
    // The fragment sets its first heading only when the name is not empty.
    intent.PutExtra(DetailsTitleNameExtra, titleName.value_or(std::string()));
    context->StartActivity(intent);
}

void DetailsActivity::OnCreate(const Platform::Bundle* savedInstanceState) {
    Activity::OnCreate(savedInstanceState);
    // The layout is registered under a fixed name, so a second details screen finds it already
    // there and skips this.
    if (!Platform::LayoutInflater::Has(LayoutName)) Platform::LayoutInflater::Register(LayoutName, BuildLayout);
    SetContentView(LayoutName);
    // Must follow SetContentView, since the overlays are looked up in the content that call
    // installs.
    m_overlays = ScreenOverlays::Find(this);
    // After a re-creation the platform restores the fragment.
    if (!savedInstanceState) {
        GetSupportFragmentManager().BeginTransaction().Replace(FragmentContainerId(), std::make_shared<DetailsFragment>()).CommitNow();
    }
}

std::string DetailsActivity::TitleId() const {
    const auto* intent = GetIntent();
    if (!intent) return {};
    // The empty string for a missing extra is what DetailsFragment tests before loading; it then
    // shows the unavailable status.
    return intent->GetStringExtra(DetailsTitleIdExtra).value_or(std::string());
}

std::string DetailsActivity::TitleName() const {
    const auto* intent = GetIntent();
    if (!intent) return {};
    return intent->GetStringExtra(DetailsTitleNameExtra).value_or(std::string());
}

void DetailsActivity::ShowStatus(const std::string& title, const std::optional<std::string>& detail) {
    m_overlays.ShowStatus(title, detail);
}

void DetailsActivity::HideStatus() { m_overlays.HideStatus(); }

std::optional<LoadingIndicatorLease> DetailsActivity::ShowBusy() { return m_overlays.ShowBusy(); }

void DetailsActivity::UpdateHeader(const Core::CatalogTitle* title) {
    m_overlays.ShowTitle(title, std::nullopt);
}

}  // namespace Tavro::App
