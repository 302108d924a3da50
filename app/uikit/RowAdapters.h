#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/uikit/CardObjects.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/Presenter.h"

namespace Tavro::App {

// Gives ActionItemObjects (exact class) to the action presenter and every other item, none
// included, to the card presenter.
class CardPresenterSelector : public Platform::PresenterSelector {
public:
    CardPresenterSelector(std::shared_ptr<Platform::Presenter> cardPresenter,
                          std::shared_ptr<Platform::Presenter> actionPresenter);

    std::shared_ptr<Platform::Presenter> GetPresenter(const std::shared_ptr<Platform::Object>& item) const override;
    std::vector<std::shared_ptr<Platform::Presenter>> GetPresenters() const override;

    const std::shared_ptr<Platform::Presenter>& CardPresenter() const { return m_cardPresenter; }
    const std::shared_ptr<Platform::Presenter>& ActionPresenter() const { return m_actionPresenter; }

private:
    std::shared_ptr<Platform::Presenter> m_cardPresenter;
    std::shared_ptr<Platform::Presenter> m_actionPresenter;
};

// The adapter of one content row and the row's more entry: an action item whose id is the
// more-entry prefix and the row key. No other action id may start with the prefix.
class RowAdapters {
public:
    static constexpr std::string_view MoreItemPrefix = "tavro.row-more:";

    // A new adapter over a CardPresenterSelector of the two; a missing presenter is an
    // ArgumentNullException naming it.
    static std::shared_ptr<Platform::ArrayObjectAdapter> CreateRowAdapter(
        std::shared_ptr<Platform::Presenter> cardPresenter, std::shared_ptr<Platform::Presenter> actionPresenter);
    // Appends the row's more entry (the localized more text). A missing adapter is an
    // ArgumentNullException, an empty row key an ArgumentException (both naming the parameter).
    static void AddMoreItem(Platform::ArrayObjectAdapter* adapter, const std::string& rowKey);
    // The id of the more entry of a row.
    static std::string MoreItemId(std::string_view rowKey);
    // True, with the row key, when the item's id starts with the prefix (ordinal) and something
    // follows it; otherwise false and an empty key. A missing item is an ArgumentNullException.
    static bool ParseMoreItemKey(const ActionItemObject* item, std::string& rowKey);
};

}  // namespace Tavro::App
