/*
 * Resolves an item to its presenter by the item's exact runtime class, and rejects null views and
 * presenters where they are handed in. AddClassPresenter fills a map for lookup and a list of
 * distinct presenters; GetPresenter reads the map, GetPresenters the list, and both bring in the
 * fallback last.
 */
#include "platform/leanback/Presenter.h"

#include <algorithm>

#include "core/Errors.h"
#include "platform/view/View.h"

namespace Tavro::Platform {

Presenter::ViewHolder::ViewHolder(std::shared_ptr<View> view) : m_view(std::move(view)) {
    if (!m_view) throw Core::ArgumentNullException("view");
}

SinglePresenterSelector::SinglePresenterSelector(std::shared_ptr<Presenter> presenter) : m_presenter(std::move(presenter)) {
    if (!m_presenter) throw Core::ArgumentNullException("presenter");
}

ClassPresenterSelector& ClassPresenterSelector::AddClassPresenter(std::type_index type, std::shared_ptr<Presenter> presenter) {
    if (!presenter) throw Core::ArgumentNullException("presenter");
    m_presenters[type] = presenter;
    // A presenter shared by two classes gets two map entries but one place in this list, which
    // keeps the order of first registration.
    if (std::find(m_order.begin(), m_order.end(), presenter) == m_order.end()) m_order.push_back(std::move(presenter));
    return *this;
}

ClassPresenterSelector& ClassPresenterSelector::SetFallbackPresenter(std::shared_ptr<Presenter> presenter) {
    m_fallback = std::move(presenter);
    return *this;
}

std::shared_ptr<Presenter> ClassPresenterSelector::GetPresenter(const std::shared_ptr<Object>& item) const {
    if (!item) return m_fallback;
    const Object& ref = *item;
    // The lookup takes the dynamic class with no walk up to base classes, so an item derived from
    // a registered class gets the fallback.
    if (auto it = m_presenters.find(std::type_index(typeid(ref))); it != m_presenters.end()) return it->second;
    return m_fallback;
}

std::vector<std::shared_ptr<Presenter>> ClassPresenterSelector::GetPresenters() const {
    auto all = m_order;
    if (m_fallback && std::find(all.begin(), all.end(), m_fallback) == all.end()) all.push_back(m_fallback);
    return all;
}

}  // namespace Tavro::Platform
