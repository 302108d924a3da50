/*
 * Fills a grid with picture cards and reports the one that is clicked. OnCreate reads the chosen
 * key from the host activity before it calls LoadItems, which compares each key with it to mark a
 * card and note its position. OnResume then moves the grid to that position, and OnItemClicked
 * passes the key to ItemListNavigation and finishes the activity.
 */
#include "app/catalogue/ItemListFragment.h"

#include "app/catalogue/ItemListActivity.h"
#include "app/catalogue/ItemListCardPresenter.h"
#include "app/catalogue/ItemListNavigation.h"
#include "core/profiles/ProfileOptions.h"
#include "platform/app/Activity.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/VerticalGridPresenter.h"
#include "platform/view/View.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

void ItemListFragment::OnCreate(const Platform::Bundle* savedInstanceState) {
    VerticalGridSupportFragment::OnCreate(savedInstanceState);
    // Must come before LoadItems; with another kind of host the key stays none and the no-picture
    // card is marked.
    if (auto host = std::dynamic_pointer_cast<ItemListActivity>(GetActivity())) m_selectedKey = host->SelectedKey();
    SetTitle(Resources::UiTexts::ItemListTitle());
    SetGridPresenter(std::make_shared<Platform::VerticalGridPresenter>(Columns));
    m_adapter = std::make_shared<Platform::ArrayObjectAdapter>(std::make_shared<ItemListCardPresenter>());
    SetAdapter(m_adapter);
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    SetOnItemViewClickedListener([weak](Platform::Presenter::ViewHolder*, const std::shared_ptr<Platform::Object>& item,
                                        Platform::RowPresenterViewHolder*, const std::shared_ptr<Platform::Row>&) {
        if (auto self = std::static_pointer_cast<ItemListFragment>(weak.lock())) self->OnItemClicked(item);
    });
    LoadItems();
}

void ItemListFragment::LoadItems() {
    if (!m_adapter) return;
    m_adapter->Clear();
    const bool noKey = !m_selectedKey || m_selectedKey->empty();
    m_adapter->Add(std::make_shared<ItemListEntryObject>(std::nullopt, true, noKey));
    m_selectedPosition = 0;
    // Position 0 belongs to the no-picture card, so the first key gets 1 and the third gets 3.
    int position = 1;
    for (std::string_view key : Core::AvatarKeys) {
        // A key missing from AvatarKeys marks no card and leaves the position at 0.
        const bool selected = !noKey && *m_selectedKey == key;
        if (selected) m_selectedPosition = position;
        m_adapter->Add(std::make_shared<ItemListEntryObject>(std::string(key), false, selected));
        ++position;
    }
}

void ItemListFragment::OnResume() {
    VerticalGridSupportFragment::OnResume();
    auto view = GetView();
    if (m_selectedPosition <= 0 || !view) return;
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    const int position = m_selectedPosition;
    // Posted, so the move runs after the current callback; the weak handle covers a fragment that
    // is gone by then.
    view->Post([weak, position] {
        if (auto self = std::static_pointer_cast<ItemListFragment>(weak.lock())) self->SetSelectedPosition(position);
    });
}

void ItemListFragment::OnItemClicked(const std::shared_ptr<Platform::Object>& item) {
    auto* entry = dynamic_cast<const ItemListEntryObject*>(item.get());
    if (!entry) return;
    ItemListNavigation::DeliverSelection(entry->IsNone ? std::nullopt : entry->Key);
    if (auto activity = GetActivity()) activity->Finish();
}

}  // namespace Tavro::App
