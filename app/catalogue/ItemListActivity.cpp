/*
 * Opens the picture chooser and hosts its fragment; the key of the current picture travels in the
 * intent from Start to SelectedKey.
 */
#include "app/catalogue/ItemListActivity.h"

#include "app/catalogue/ItemListFragment.h"
#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/app/Fragment.h"
#include "platform/app/Intent.h"
#include "platform/content/Resources.h"
#include "platform/view/LayoutParams.h"
#include "platform/widget/FrameLayout.h"

namespace Tavro::App {

int ItemListActivity::FragmentContainerId() {
    static const int id = Platform::Resources::Instance().RegisterIdentifier("item_list_fragment", "id");
    return id;
}

void ItemListActivity::Start(Platform::Context* context, const std::optional<std::string>& currentKey) {
    if (!context) throw Core::ArgumentNullException("context");
    Platform::Intent intent(context, ClassName);
    // An empty key is left out like a missing one, so SelectedKey has no empty string from Start
    // to deal with.
    if (currentKey && !currentKey->empty()) intent.PutExtra(ItemListSelectionExtra, *currentKey);
    context->StartActivity(intent);
}

void ItemListActivity::OnCreate(const Platform::Bundle* savedInstanceState) {
    Activity::OnCreate(savedInstanceState);
    auto container = std::make_shared<Platform::FrameLayout>(this);
    // The id must be set before the transaction, which finds the container by it.
    container->SetId(FragmentContainerId());
    SetContentView(container);
    // On a restore the base class has already recreated the fragment, so only a first start adds
    // one.
    if (savedInstanceState) return;
    GetSupportFragmentManager().BeginTransaction().Replace(FragmentContainerId(), std::make_shared<ItemListFragment>()).Commit();
}

std::optional<std::string> ItemListActivity::SelectedKey() const {
    const auto* intent = GetIntent();
    if (!intent) return std::nullopt;
    return intent->GetStringExtra(ItemListSelectionExtra);
}

}  // namespace Tavro::App
