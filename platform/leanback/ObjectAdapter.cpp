/*
 * Keeps the presenter selector, the weak observer list and the array-backed item list. An edit of
 * the array checks its arguments, changes m_items and then sends one notice with the affected
 * range, so observers that call Size or Get from a callback see the new state. Edits that change
 * nothing, such as clearing an empty list, send no notice. A new selector counts as a change of
 * everything, because any item may now get another presenter.
 */
#include "platform/leanback/ObjectAdapter.h"

#include <algorithm>

#include "core/Errors.h"
#include "platform/leanback/Presenter.h"

namespace Tavro::Platform {

ObjectAdapter::ObjectAdapter(std::shared_ptr<PresenterSelector> selector) : m_selector(std::move(selector)) {}

// The single presenter is wrapped in a selector, so GetPresenter has one path for both cases.
ObjectAdapter::ObjectAdapter(std::shared_ptr<Presenter> presenter)
    : m_selector(std::make_shared<SinglePresenterSelector>(std::move(presenter))) {}

void ObjectAdapter::SetPresenterSelector(std::shared_ptr<PresenterSelector> selector) {
    // Compared before the move, which leaves the parameter empty.
    const bool changed = selector != m_selector;
    m_selector = std::move(selector);
    if (changed) NotifyChanged();
}

std::shared_ptr<Presenter> ObjectAdapter::GetPresenter(const std::shared_ptr<Object>& item) const {
    return m_selector ? m_selector->GetPresenter(item) : nullptr;
}

void ObjectAdapter::RegisterObserver(const std::shared_ptr<DataObserver>& observer) {
    if (!observer) throw Core::ArgumentNullException("observer");
    for (const auto& weak : m_observers) {
        // Registering the same observer twice has no effect; otherwise it would hear every change
        // twice and, for example, insert an item twice.
        if (weak.lock() == observer) return;
    }
    m_observers.push_back(observer);
}

void ObjectAdapter::UnregisterObserver(const DataObserver* observer) {
    // Also sweeps out observers that have died, whichever one is asked for.
    std::erase_if(m_observers, [observer](const std::weak_ptr<DataObserver>& weak) {
        auto live = weak.lock();
        return !live || live.get() == observer;
    });
}

bool ObjectAdapter::HasObserver() const {
    return std::any_of(m_observers.begin(), m_observers.end(), [](const auto& w) { return !w.expired(); });
}

// Returns strong references in a list of its own. Callbacks can therefore register or unregister
// without disturbing the loop that notifies them, and no observer dies during its call. One that
// is unregistered halfway still gets the current notice.
std::vector<std::shared_ptr<ObjectAdapter::DataObserver>> ObjectAdapter::LiveObservers() {
    std::vector<std::shared_ptr<DataObserver>> live;
    std::erase_if(m_observers, [](const std::weak_ptr<DataObserver>& w) { return w.expired(); });
    for (const auto& weak : m_observers) {
        if (auto o = weak.lock()) live.push_back(std::move(o));
    }
    return live;
}

void ObjectAdapter::NotifyChanged() {
    for (auto& o : LiveObservers()) o->OnChanged();
}

void ObjectAdapter::NotifyItemRangeChanged(int positionStart, int itemCount) {
    if (itemCount <= 0) return;
    for (auto& o : LiveObservers()) o->OnItemRangeChanged(positionStart, itemCount);
}

void ObjectAdapter::NotifyItemRangeInserted(int positionStart, int itemCount) {
    if (itemCount <= 0) return;
    for (auto& o : LiveObservers()) o->OnItemRangeInserted(positionStart, itemCount);
}

void ObjectAdapter::NotifyItemRangeRemoved(int positionStart, int itemCount) {
    if (itemCount <= 0) return;
    for (auto& o : LiveObservers()) o->OnItemRangeRemoved(positionStart, itemCount);
}

void ObjectAdapter::NotifyItemMoved(int fromPosition, int toPosition) {
    if (fromPosition == toPosition) return;
    for (auto& o : LiveObservers()) o->OnItemMoved(fromPosition, toPosition);
}

std::shared_ptr<Object> ArrayObjectAdapter::Get(int position) const {
    if (position < 0 || position >= Size()) throw Core::ArgumentOutOfRangeException("position");
    return m_items[static_cast<std::size_t>(position)];
}

// Compares addresses, not contents. If the same object is in the list twice, the first position is
// returned.
int ArrayObjectAdapter::IndexOf(const Object* item) const {
    if (!item) return -1;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == item) return static_cast<int>(i);
    }
    return -1;
}

int ArrayObjectAdapter::IndexOf(const std::shared_ptr<Object>& item) const { return IndexOf(item.get()); }

void ArrayObjectAdapter::Add(std::shared_ptr<Object> item) { Add(Size(), std::move(item)); }

void ArrayObjectAdapter::Add(int index, std::shared_ptr<Object> item) {
    if (!item) throw Core::ArgumentNullException("item");
    // An index equal to Size() is valid and appends.
    if (index < 0 || index > Size()) throw Core::ArgumentOutOfRangeException("index");
    m_items.insert(m_items.begin() + index, std::move(item));
    NotifyItemRangeInserted(index, 1);
}

void ArrayObjectAdapter::AddAll(int index, const std::vector<std::shared_ptr<Object>>& items) {
    if (index < 0 || index > Size()) throw Core::ArgumentOutOfRangeException("index");
    // Checked in full before the insert, so a null in the middle leaves the list untouched and no
    // notice goes out.
    for (const auto& item : items) {
        if (!item) throw Core::ArgumentNullException("items");
    }
    if (items.empty()) return;
    m_items.insert(m_items.begin() + index, items.begin(), items.end());
    NotifyItemRangeInserted(index, static_cast<int>(items.size()));
}

// Takes out one occurrence, the first; a duplicate further on stays.
bool ArrayObjectAdapter::Remove(const std::shared_ptr<Object>& item) {
    const int index = IndexOf(item);
    if (index < 0) return false;
    m_items.erase(m_items.begin() + index);
    NotifyItemRangeRemoved(index, 1);
    return true;
}

int ArrayObjectAdapter::RemoveItems(int position, int itemCount) {
    if (position < 0 || position > Size()) throw Core::ArgumentOutOfRangeException("position");
    if (itemCount < 0) throw Core::ArgumentOutOfRangeException("itemCount");
    // With 5 items, RemoveItems(3, 10) removes min(10, 2) = 2. A position equal to Size() gives 0
    // and returns without a notice.
    const int count = std::min(itemCount, Size() - position);
    if (count == 0) return 0;
    m_items.erase(m_items.begin() + position, m_items.begin() + position + count);
    NotifyItemRangeRemoved(position, count);
    return count;
}

void ArrayObjectAdapter::Replace(int position, std::shared_ptr<Object> item) {
    if (!item) throw Core::ArgumentNullException("item");
    if (position < 0 || position >= Size()) throw Core::ArgumentOutOfRangeException("position");
    m_items[static_cast<std::size_t>(position)] = std::move(item);
    NotifyItemRangeChanged(position, 1);
}

// toPosition is the item's index once the move is done: A B C D with Move(3, 1) becomes A D B C.
// ItemBridgeAdapter::Move erases and inserts in the same way, and the two must agree for entries
// and items to stay aligned.
void ArrayObjectAdapter::Move(int fromPosition, int toPosition) {
    if (fromPosition < 0 || fromPosition >= Size()) throw Core::ArgumentOutOfRangeException("fromPosition");
    if (toPosition < 0 || toPosition >= Size()) throw Core::ArgumentOutOfRangeException("toPosition");
    if (fromPosition == toPosition) return;
    auto item = m_items[static_cast<std::size_t>(fromPosition)];
    m_items.erase(m_items.begin() + fromPosition);
    m_items.insert(m_items.begin() + toPosition, std::move(item));
    NotifyItemMoved(fromPosition, toPosition);
}

void ArrayObjectAdapter::Clear() {
    // Taken before the list is emptied, as the notice needs the old size.
    const int count = Size();
    if (count == 0) return;
    m_items.clear();
    NotifyItemRangeRemoved(0, count);
}

void ArrayObjectAdapter::NotifyArrayItemRangeChanged(int positionStart, int itemCount) {
    if (positionStart < 0 || positionStart > Size()) throw Core::ArgumentOutOfRangeException("positionStart");
    if (itemCount < 0) throw Core::ArgumentOutOfRangeException("itemCount");
    // Cut to the end of the list: with 4 items, a start of 3 and a count of 5 announce one item. A
    // count of 0 is dropped by NotifyItemRangeChanged.
    const int count = std::min(itemCount, Size() - positionStart);
    NotifyItemRangeChanged(positionStart, count);
}

}  // namespace Tavro::Platform
