/*
 * Mirrors an object adapter into a grid: entry i of m_entries, child i of the grid and item i of
 * the adapter stand for the same item. Adapter changes come in through Observer, which forwards
 * them to Insert, Remove, Change, Move or Rebuild, and these edit the entries and the grid's views
 * together. Create gets a holder from the item's presenter, Bind fills it and Unbind empties it,
 * with the holder's bound item as the mark that it is bound. The array adapter edits its list
 * before it notifies, so items are read here at their new positions.
 */
#include "platform/leanback/ItemBridgeAdapter.h"

#include <algorithm>

#include "platform/leanback/BaseGridView.h"
#include "platform/view/View.h"

namespace Tavro::Platform {

// A separate object because adapters hold observers weakly and lock them while notifying. It can
// therefore outlive its owner for the length of a notification, and a null m_owner turns late
// calls into no-ops.
class ItemBridgeAdapter::Observer : public ObjectAdapter::DataObserver {
public:
    explicit Observer(ItemBridgeAdapter& owner) : m_owner(&owner) {}
    void Detach() { m_owner = nullptr; }
    void OnChanged() override { if (m_owner) m_owner->Rebuild(); }
    void OnItemRangeChanged(int start, int count) override { if (m_owner) m_owner->Change(start, count); }
    void OnItemRangeInserted(int start, int count) override { if (m_owner) m_owner->Insert(start, count); }
    void OnItemRangeRemoved(int start, int count) override { if (m_owner) m_owner->Remove(start, count); }
    void OnItemMoved(int from, int to) override { if (m_owner) m_owner->Move(from, to); }

private:
    ItemBridgeAdapter* m_owner;
};

namespace {
// Stands in for an item no presenter fits, so positions stay aligned with the adapter.
class PlaceholderPresenter : public Presenter {
public:
    std::shared_ptr<ViewHolder> OnCreateViewHolder(ViewGroup* parent) override {
        return std::make_shared<ViewHolder>(std::make_shared<View>(parent ? parent->GetContext() : nullptr));
    }
    void OnBindViewHolder(ViewHolder&, const std::shared_ptr<Object>&) override {}
    void OnUnbindViewHolder(ViewHolder&) override {}
};
}  // namespace

ItemBridgeAdapter::ItemBridgeAdapter(BaseGridView& grid) : m_grid(grid), m_observer(std::make_shared<Observer>(*this)) {}

ItemBridgeAdapter::~ItemBridgeAdapter() {
    // Detached before anything is torn down: a notification in progress keeps its own reference to
    // the observer, and unregistering does not stop that one.
    m_observer->Detach();
    if (m_adapter) m_adapter->UnregisterObserver(m_observer.get());
    for (auto& entry : m_entries) Unbind(entry);
}

void ItemBridgeAdapter::SetAdapter(std::shared_ptr<ObjectAdapter> adapter) {
    if (m_adapter) m_adapter->UnregisterObserver(m_observer.get());
    Clear();
    m_adapter = std::move(adapter);
    if (!m_adapter) return;
    // Registered before the first fill, so a change made while the items are being created is
    // still heard.
    m_adapter->RegisterObserver(m_observer);
    Insert(0, m_adapter->Size());
}

ItemBridgeAdapter::Entry* ItemBridgeAdapter::At(int position) {
    if (position < 0 || position >= Size()) return nullptr;
    return &m_entries[static_cast<std::size_t>(position)];
}

int ItemBridgeAdapter::PositionOf(const Presenter::ViewHolder* holder) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].holder.get() == holder) return static_cast<int>(i);
    }
    return -1;
}

std::shared_ptr<Presenter> ItemBridgeAdapter::PresenterFor(const std::shared_ptr<Object>& item) const {
    if (m_override) return m_override;
    auto presenter = m_adapter ? m_adapter->GetPresenter(item) : nullptr;
    if (!presenter) {
        // One shared instance, because Change compares presenters by pointer. Two unmatched items
        // in a row then count as the same presenter and the holder is reused.
        static const auto placeholder = std::make_shared<PlaceholderPresenter>();
        return placeholder;
    }
    return presenter;
}

ItemBridgeAdapter::Entry ItemBridgeAdapter::Create(const std::shared_ptr<Object>& item) {
    Entry entry;
    entry.presenter = PresenterFor(item);
    entry.holder = entry.presenter->OnCreateViewHolder(&m_grid);
    // Bind, Insert and Remove use the holder without a null check, so an entry must not leave here
    // without one.
    if (!entry.holder) entry.holder = PlaceholderPresenter().OnCreateViewHolder(&m_grid);
    if (m_hooks.onCreate) m_hooks.onCreate(entry);
    return entry;
}

void ItemBridgeAdapter::Bind(Entry& entry, int position) {
    auto item = m_adapter ? m_adapter->Get(position) : nullptr;
    // Set before the presenter runs, so it can already read the item from the holder. A null item
    // leaves the holder counting as unbound, and Unbind will skip it.
    entry.holder->SetBoundItem(item);
    entry.presenter->OnBindViewHolder(*entry.holder, item);
    if (m_hooks.onBind) m_hooks.onBind(entry);
}

void ItemBridgeAdapter::Unbind(Entry& entry) {
    // Makes a second call harmless. The steps below run in the reverse order of Bind, and the
    // bound item goes last so that the hook and the presenter can still read it.
    if (!entry.holder || !entry.holder->GetBoundItem()) return;
    if (m_hooks.onUnbind) m_hooks.onUnbind(entry);
    entry.presenter->OnUnbindViewHolder(*entry.holder);
    entry.holder->SetBoundItem(nullptr);
}

// Adds items one by one at start + i. With 3 entries, Insert(1, 2) fills positions 1 and 2, and
// the old entry 1 ends up at 3.
void ItemBridgeAdapter::Insert(int start, int count) {
    if (!m_adapter || count <= 0) return;
    // A start beyond the end becomes an append, which keeps the insert iterator below inside the
    // vector.
    start = std::clamp(start, 0, Size());
    for (int i = 0; i < count; ++i) {
        const int position = start + i;
        if (position >= m_adapter->Size()) break;
        Entry entry = Create(m_adapter->Get(position));
        // The vector gets a copy that shares the presenter and holder, so the local entry stays
        // usable if the vector reallocates.
        m_entries.insert(m_entries.begin() + position, entry);
        // Bound before it joins the grid: a row fills its cards while it is still outside the window.
        Bind(m_entries[static_cast<std::size_t>(position)], position);
        m_grid.AddView(entry.holder->GetView(), position);
        entry.presenter->OnViewAttachedToWindow(*entry.holder);
    }
    m_grid.OnItemsInserted(start, count);
    if (m_hooks.onItemsChanged) m_hooks.onItemsChanged();
}

void ItemBridgeAdapter::Remove(int start, int count) {
    if (count <= 0 || start < 0 || start >= Size()) return;
    // Cut to what exists: with 5 entries, Remove(3, 4) takes min(4, 2) = 2.
    count = std::min(count, Size() - start);
    // Read before the views go, since afterwards the grid can no longer tell whether the focus was
    // on one of them.
    const bool hadFocus = m_grid.HasFocus();
    // The copies keep the holders alive while m_entries already has its final size, so callbacks
    // that ask for Size() or At() see the list after the removal.
    std::vector<Entry> removed(m_entries.begin() + start, m_entries.begin() + start + count);
    m_entries.erase(m_entries.begin() + start, m_entries.begin() + start + count);
    for (auto& entry : removed) {
        // Out of the window first, then unbound: a row's cards then leave a detached tree, which
        // costs each card a walk over that row only instead of over the whole window.
        entry.presenter->OnViewDetachedFromWindow(*entry.holder);
        m_grid.RemoveView(entry.holder->GetView().get());
        Unbind(entry);
    }
    m_grid.OnItemsRemoved(start, count, hadFocus);
    if (m_hooks.onItemsChanged) m_hooks.onItemsChanged();
}

// Swaps the holder when the new item has another presenter, as a holder belongs to the presenter
// that made it. The position must be valid. The count stays the same, so the grid gets no inserted
// or removed notice.
void ItemBridgeAdapter::ReplaceEntry(int position, const std::shared_ptr<Object>& item) {
    const bool hadFocus = m_grid.HasFocus();
    // A reference into the slot, so everything that needs the old holder has to happen before the
    // slot is overwritten.
    Entry& old = m_entries[static_cast<std::size_t>(position)];
    Unbind(old);
    old.presenter->OnViewDetachedFromWindow(*old.holder);
    m_grid.RemoveView(old.holder->GetView().get());
    Entry fresh = Create(item);
    m_entries[static_cast<std::size_t>(position)] = fresh;
    m_grid.AddView(fresh.holder->GetView(), position);
    Bind(m_entries[static_cast<std::size_t>(position)], position);
    fresh.presenter->OnViewAttachedToWindow(*fresh.holder);
    if (hadFocus && !m_grid.HasFocus()) m_grid.RequestFocus(View::FocusDown);
}

void ItemBridgeAdapter::Change(int start, int count) {
    if (!m_adapter) return;
    // Bounded by both sizes, because entries and adapter can differ in length while a change is
    // being applied.
    for (int position = start; position < start + count && position < Size() && position < m_adapter->Size(); ++position) {
        if (position < 0) continue;
        auto item = m_adapter->Get(position);
        Entry& entry = m_entries[static_cast<std::size_t>(position)];
        if (PresenterFor(item) == entry.presenter) {
            Unbind(entry);
            Bind(entry, position);
        } else {
            ReplaceEntry(position, item);
        }
    }
    m_grid.RequestLayout();
}

// The target is the index after the item has been taken out: A B C D with Move(0, 2) becomes B C A
// D. The holder stays bound, and just its view is taken out and put back.
void ItemBridgeAdapter::Move(int from, int to) {
    if (from < 0 || from >= Size() || to < 0 || to >= Size() || from == to) return;
    const bool hadFocus = m_grid.HasFocus();
    Entry entry = m_entries[static_cast<std::size_t>(from)];
    m_entries.erase(m_entries.begin() + from);
    m_entries.insert(m_entries.begin() + to, entry);
    m_grid.RemoveView(entry.holder->GetView().get());
    m_grid.AddView(entry.holder->GetView(), to);
    m_grid.OnItemMoved(from, to);
    // Taking out the focused view can leave the grid without focus, so it is asked for again.
    if (hadFocus && !m_grid.HasFocus()) m_grid.RequestFocus(View::FocusDown);
}

// Handles a change without a range by fitting the length and binding the common part again. Going
// from 5 entries to 3 runs Remove(3, 2) and Change(0, 3); going from 3 to 5 runs Change(0, 3) and
// Insert(3, 2).
void ItemBridgeAdapter::Rebuild() {
    if (!m_adapter) {
        Clear();
        return;
    }
    const int target = m_adapter->Size();
    if (Size() > target) Remove(target, Size() - target);
    const int common = Size();
    Change(0, common);
    if (target > common) Insert(common, target - common);
}

void ItemBridgeAdapter::Clear() {
    if (m_entries.empty()) return;
    const bool hadFocus = m_grid.HasFocus();
    const int count = Size();
    // Moved out first, so that callbacks during the loop find an empty bridge and not half-removed
    // entries.
    auto entries = std::move(m_entries);
    m_entries.clear();
    for (auto& entry : entries) {
        Unbind(entry);
        entry.presenter->OnViewDetachedFromWindow(*entry.holder);
        m_grid.RemoveView(entry.holder->GetView().get());
    }
    m_grid.OnItemsRemoved(0, count, hadFocus);
}

}  // namespace Tavro::Platform
