#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/Presenter.h"

namespace Tavro::Platform {

class BaseGridView;

// Keeps a grid's children in step with an object adapter: one view holder per item, made by the
// item's presenter, bound in order. A range change binds only the changed holders again (unbind,
// then bind); inserts, removals and moves touch only their items.
class ItemBridgeAdapter {
public:
    struct Entry {
        std::shared_ptr<Presenter> presenter;
        std::shared_ptr<Presenter::ViewHolder> holder;
    };
    // Hooks for the owner (clicks, row context); each gets the entry and its position.
    struct Hooks {
        std::function<void(Entry&)> onCreate;
        std::function<void(Entry&)> onBind;
        std::function<void(Entry&)> onUnbind;
        // After items came or went.
        std::function<void()> onItemsChanged;
    };

    explicit ItemBridgeAdapter(BaseGridView& grid);
    ~ItemBridgeAdapter();
    ItemBridgeAdapter(const ItemBridgeAdapter&) = delete;
    ItemBridgeAdapter& operator=(const ItemBridgeAdapter&) = delete;

    // Unbinds and drops the old items, then makes and binds the new ones.
    void SetAdapter(std::shared_ptr<ObjectAdapter> adapter);
    const std::shared_ptr<ObjectAdapter>& GetAdapter() const { return m_adapter; }
    // Every item gets this presenter instead of the adapter's (the headers column).
    void SetPresenterOverride(std::shared_ptr<Presenter> presenter) { m_override = std::move(presenter); }
    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    int Size() const { return static_cast<int>(m_entries.size()); }
    Entry* At(int position);
    // Position of the holder, −1 when it is not one of these.
    int PositionOf(const Presenter::ViewHolder* holder) const;
    // Unbinds every holder and removes the views (the adapter stays set but unobserved).
    void Clear();

private:
    class Observer;
    friend class Observer;
    std::shared_ptr<Presenter> PresenterFor(const std::shared_ptr<Object>& item) const;
    Entry Create(const std::shared_ptr<Object>& item);
    void Bind(Entry& entry, int position);
    void Unbind(Entry& entry);
    void Insert(int start, int count);
    void Remove(int start, int count);
    void Change(int start, int count);
    void Move(int from, int to);
    void Rebuild();
    void ReplaceEntry(int position, const std::shared_ptr<Object>& item);

    BaseGridView& m_grid;
    std::shared_ptr<ObjectAdapter> m_adapter;
    std::shared_ptr<Presenter> m_override;
    std::shared_ptr<Observer> m_observer;
    std::vector<Entry> m_entries;
    Hooks m_hooks;
};

}  // namespace Tavro::Platform
