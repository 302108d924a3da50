/*
 * Builds the adapter of a content row and gives the row's more entry an id from which the row can
 * be recovered. The selector set on each new adapter keeps cards and action items apart.
 * AddMoreItem and ParseMoreItemKey are a pair around the same prefix: one writes the row key into
 * the id, the other reads it back.
 */
#include "app/uikit/RowAdapters.h"

#include "core/Errors.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using namespace Platform;

CardPresenterSelector::CardPresenterSelector(std::shared_ptr<Presenter> cardPresenter,
                                             std::shared_ptr<Presenter> actionPresenter)
    : m_cardPresenter(std::move(cardPresenter)), m_actionPresenter(std::move(actionPresenter)) {}

std::shared_ptr<Presenter> CardPresenterSelector::GetPresenter(const std::shared_ptr<Object>& item) const {
    return IsExactly<ActionItemObject>(item) ? m_actionPresenter : m_cardPresenter;
}

std::vector<std::shared_ptr<Presenter>> CardPresenterSelector::GetPresenters() const {
    // This list has to name every presenter that GetPresenter can return, so a new kind of item
    // needs a change in both.
    return {m_cardPresenter, m_actionPresenter};
}

std::shared_ptr<ArrayObjectAdapter> RowAdapters::CreateRowAdapter(std::shared_ptr<Presenter> cardPresenter,
                                                                  std::shared_ptr<Presenter> actionPresenter) {
    if (!cardPresenter) throw Core::ArgumentNullException("cardPresenter");
    if (!actionPresenter) throw Core::ArgumentNullException("actionPresenter");
    return std::make_shared<ArrayObjectAdapter>(
        std::make_shared<CardPresenterSelector>(std::move(cardPresenter), std::move(actionPresenter)));
}

std::string RowAdapters::MoreItemId(std::string_view rowKey) {
    std::string id(MoreItemPrefix);
    id += rowKey;
    return id;
}

void RowAdapters::AddMoreItem(ArrayObjectAdapter* adapter, const std::string& rowKey) {
    if (!adapter) throw Core::ArgumentNullException("adapter");
    // An empty key would produce an id that is the bare prefix, which ParseMoreItemKey does not
    // accept.
    if (rowKey.empty()) throw Core::ArgumentException("The row key is empty.", "rowKey");
    adapter->Add(std::make_shared<ActionItemObject>(ActionItem{MoreItemId(rowKey), Resources::UiTexts::RowMoreEntry()}));
}

bool RowAdapters::ParseMoreItemKey(const ActionItemObject* item, std::string& rowKey) {
    if (!item) throw Core::ArgumentNullException("item");
    const std::string& id = item->Model().Id;
    if (!id.starts_with(MoreItemPrefix)) {
        rowKey.clear();
        return false;
    }
    // The id "tavro.row-more:recent" loses the 15 characters of the prefix and leaves "recent".
    // The bare prefix leaves an empty key and so returns false.
    rowKey = id.substr(MoreItemPrefix.size());
    return !rowKey.empty();
}

}  // namespace Tavro::App
