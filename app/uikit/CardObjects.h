#pragma once

// The items of the kit's rows: one platform object per card model, carrying that model into an
// array object adapter. Presenters and click handlers recognise them by their exact class
// (typeid(*item) == typeid(TitleCardObject)), so each derives from Platform::Object directly.
// Every wrapper holds exactly its model, shared and read-only; a missing model is an
// ArgumentNullException.

#include <memory>
#include <typeinfo>

#include "app/catalogue/CategoryEntry.h"
#include "app/uikit/CardItems.h"
#include "app/uikit/DetailCardModel.h"
#include "app/uikit/JobCardModel.h"
#include "app/uikit/MediaCardInfo.h"
#include "app/uikit/TitleCardModel.h"
#include "core/Errors.h"
#include "platform/leanback/Object.h"

namespace Tavro::App {

// The wrapper of one model type. Each instantiation is its own class, derived from Platform::Object
// directly.
template <class M>
class CardObject : public Platform::Object {
public:
    using ModelType = M;

    explicit CardObject(std::shared_ptr<const M> model) : m_model(std::move(model)) {
        if (!m_model) throw Core::ArgumentNullException("model");
    }
    explicit CardObject(M model) : m_model(std::make_shared<const M>(std::move(model))) {}

    const M& Model() const { return *m_model; }
    const std::shared_ptr<const M>& ModelPtr() const { return m_model; }

private:
    std::shared_ptr<const M> m_model;
};

// An action or a row's more entry (ActionCardPresenter).
using ActionItemObject = CardObject<ActionItem>;
// A catalogue title (TitleCardPresenter).
using TitleCardObject = CardObject<TitleCardModel>;
// A viewing-history entry (BrowseCardPresenter).
using BrowseCardObject = CardObject<MediaCardInfo>;
// An episode of the details screen (DetailCardPresenter).
using DetailCardObject = CardObject<DetailCardModel>;
// A background job (JobCardPresenter).
using JobCardObject = CardObject<JobCardModel>;
// An entry of a category list (ListEntryPresenter).
using ListEntryObject = CardObject<CategoryEntry>;
// A stored text with its mark (LabeledEntryPresenter).
using LabeledEntryObject = CardObject<LabeledEntry>;
// A category option (CategoryCardPresenter).
using CategoryCardObject = CardObject<CategoryCard>;

// The placeholder of a core-list row without entries (EmptyRowPresenter).
class EmptyRowItem : public Platform::Object {};
// The placeholder of a labelled-entry row without entries (EmptyLabeledRowPresenter).
class EmptyLabeledRowItem : public Platform::Object {};

// True when the item is exactly of class T (never a class derived from it).
template <class T>
bool IsExactly(const Platform::Object* item) {
    return item != nullptr && typeid(*item) == typeid(T);
}
template <class T>
bool IsExactly(const std::shared_ptr<Platform::Object>& item) {
    return IsExactly<T>(item.get());
}

}  // namespace Tavro::App
