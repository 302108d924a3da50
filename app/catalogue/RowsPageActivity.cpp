/*
 * Hosts the search fragment and lays a status panel over it. Start puts the query into the intent,
 * and Query reads it back for the fragment once its view exists. The fragment reports through
 * ShowStatus and HideStatus, which do nothing while no panel has been found.
 */
#include "app/catalogue/RowsPageActivity.h"

#include "app/catalogue/RowsPageFragment.h"
#include "app/uikit/StatusPanel.h"
#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/app/Fragment.h"
#include "platform/app/Intent.h"
#include "platform/content/Resources.h"
#include "platform/view/LayoutParams.h"
#include "platform/widget/FrameLayout.h"

namespace Tavro::App {

namespace {

// Empty text counts as blank too, since the search then finds no character at all.
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

}  // namespace

int RowsPageActivity::FragmentContainerId() {
    // Registered once; the container and the fragment transaction must use the same id.
    static const int id = Platform::Resources::Instance().RegisterIdentifier("rows_page_fragment", "id");
    return id;
}

void RowsPageActivity::Start(Platform::Context* context, std::optional<std::string> query) {
    if (!context) throw Core::ArgumentNullException("context");
    Platform::Intent intent(context, ClassName);
    if (query && !IsBlank(*query)) intent.PutExtra(ExtraQuery, *query);
    context->StartActivity(intent);
}

void RowsPageActivity::OnCreate(const Platform::Bundle* savedInstanceState) {
    Activity::OnCreate(savedInstanceState);
    using Platform::FrameLayoutParams;
    using Platform::LayoutParams;
    auto root = std::make_shared<Platform::FrameLayout>(this);
    auto container = std::make_shared<Platform::FrameLayout>(this);
    container->SetId(FragmentContainerId());
    root->AddView(container, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
    // Added after the container, so the panel is drawn above the fragment.
    root->AddView(StatusPanel::CreateView(*this),
                  std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
    SetContentView(root);
    // The lookup goes through the activity's views, so it has to follow SetContentView.
    m_statusPanel = StatusPanel::Find(this);
    // With saved state the fragment manager brings the old fragment back; another Replace would
    // discard it.
    if (savedInstanceState) return;
    GetSupportFragmentManager().BeginTransaction().Replace(FragmentContainerId(), std::make_shared<RowsPageFragment>()).Commit();
}

std::optional<std::string> RowsPageActivity::Query() const {
    const auto* intent = GetIntent();
    if (!intent) return std::nullopt;
    return intent->GetStringExtra(ExtraQuery);
}

void RowsPageActivity::ShowStatus(const std::string& title, const std::optional<std::string>& detail) {
    if (m_statusPanel) m_statusPanel->Show(title, detail);
}

void RowsPageActivity::HideStatus() {
    if (m_statusPanel) m_statusPanel->Hide();
}

}  // namespace Tavro::App
