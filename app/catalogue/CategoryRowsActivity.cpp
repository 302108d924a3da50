/*
 * Builds the category rows screen and passes state between its header and status overlays and the
 * one CategoryRowsFragment in its container. Start puts the kind into the intent, where
 * IsSecondary reads it back. The mode lives in this activity and is written to the saved state. A
 * click on a mode card reaches SetMode, which stores the mode and has the fragment load again; the
 * fragment in turn reports through ShowStatus, ShowLoading and ShowHeaderFor.
 */
#include "app/catalogue/CategoryRowsActivity.h"

#include "app/catalogue/CategoryRowsFragment.h"
#include "app/catalogue/CategoryTable.h"
#include "app/catalogue/ScreenHeader.h"
#include "app/uikit/StatusPanel.h"
#include "core/Errors.h"
#include "platform/app/Bundle.h"
#include "platform/app/Context.h"
#include "platform/app/Fragment.h"
#include "platform/app/Intent.h"
#include "platform/content/Resources.h"
#include "platform/view/Gravity.h"
#include "platform/view/LayoutParams.h"
#include "platform/widget/FrameLayout.h"

namespace Tavro::App {

// The identifier is registered on the first call and kept, so the layout, the transaction and the
// lookup in SetMode name the same container.
int CategoryRowsActivity::FragmentContainerId() {
    static const int id = Platform::Resources::Instance().RegisterIdentifier("category_rows_fragment", "id");
    return id;
}

// A mode outside 0 to 2, say 7, would mark none of the mode cards and still go to the provider
// with the title requests.
std::int32_t CategoryRowsActivity::ReadMode(std::int32_t stored) { return stored == 1 || stored == 2 ? stored : 0; }

void CategoryRowsActivity::Start(Platform::Context* context, std::int32_t kind) {
    if (!context) throw Core::ArgumentNullException("context");
    Platform::Intent intent(context, ClassName);
    intent.PutExtra(CategoryRowsKindExtra, kind);
    context->StartActivity(intent);
}

std::shared_ptr<Platform::View> CategoryRowsActivity::CreateLayout() {
    using Platform::FrameLayoutParams;
    using Platform::LayoutParams;
    auto root = std::make_shared<Platform::FrameLayout>(this);
    auto container = std::make_shared<Platform::FrameLayout>(this);
    container->SetId(FragmentContainerId());
    root->AddView(container, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
    ScreenHeader::AddOverlays(*root, *this);
    return root;
}

void CategoryRowsActivity::OnCreate(const Platform::Bundle* savedInstanceState) {
    Activity::OnCreate(savedInstanceState);
    SetContentView(CreateLayout());
    // The lookup follows SetContentView because CreateLayout is what adds the overlays.
    m_overlays = ScreenOverlays::Find(this);
    m_mode = savedInstanceState ? ReadMode(savedInstanceState->GetInt(CategoryRowsModeState, 0)) : 0;
    // After a restore the base class has already brought the fragment back, so a second one would
    // replace it. The mode is read before this return, ready for the fragment's load at resume.
    if (savedInstanceState) return;
    GetSupportFragmentManager().BeginTransaction().Replace(FragmentContainerId(), std::make_shared<CategoryRowsFragment>()).Commit();
}

void CategoryRowsActivity::OnSaveInstanceState(Platform::Bundle& outState) {
    outState.PutInt(CategoryRowsModeState, m_mode);
    Activity::OnSaveInstanceState(outState);
}

bool CategoryRowsActivity::IsSecondary() const {
    const auto* intent = GetIntent();
    // A missing intent or extra counts as primary, as does a kind other than 1.
    return intent && intent->GetIntExtra(CategoryRowsKindExtra, CatalogueKind::Primary) == CatalogueKind::Secondary;
}

void CategoryRowsActivity::SetMode(std::int32_t mode) {
    if (mode == m_mode) return;
    // The mode is stored before Reload because the fragment's load reads it back through Mode().
    // When no fragment is found, the stored mode waits for the next load.
    m_mode = mode;
    if (auto fragment = std::dynamic_pointer_cast<CategoryRowsFragment>(
            GetSupportFragmentManager().FindFragmentById(FragmentContainerId()))) {
        fragment->Reload();
    }
}

void CategoryRowsActivity::ShowStatus(const std::string& title, const std::optional<std::string>& detail) {
    m_overlays.ShowStatus(title, detail);
}

void CategoryRowsActivity::HideStatus() { m_overlays.HideStatus(); }

std::optional<LoadingIndicatorLease> CategoryRowsActivity::ShowLoading() { return m_overlays.ShowBusy(); }

void CategoryRowsActivity::ShowHeaderFor(const Core::CatalogTitle* title) {
    m_overlays.ShowTitle(title, std::nullopt);
}

}  // namespace Tavro::App
