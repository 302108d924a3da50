#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/leanback/Object.h"

namespace Tavro::Platform {

class Presenter;
class PresenterSelector;

// A list of items for rows, headers and grids, with the presenter(s) that make their views.
// Observers hear every change with its range, so views rebind only the items that changed.
class ObjectAdapter {
public:
    // Hears the changes of an adapter; every default passes on to OnChanged.
    class DataObserver {
    public:
        virtual ~DataObserver() = default;
        virtual void OnChanged() {}
        virtual void OnItemRangeChanged(int positionStart, int itemCount) { (void)positionStart; (void)itemCount; OnChanged(); }
        virtual void OnItemRangeInserted(int positionStart, int itemCount) { (void)positionStart; (void)itemCount; OnChanged(); }
        virtual void OnItemRangeRemoved(int positionStart, int itemCount) { (void)positionStart; (void)itemCount; OnChanged(); }
        virtual void OnItemMoved(int fromPosition, int toPosition) { (void)fromPosition; (void)toPosition; OnChanged(); }
    };

    ObjectAdapter() = default;
    explicit ObjectAdapter(std::shared_ptr<PresenterSelector> selector);
    explicit ObjectAdapter(std::shared_ptr<Presenter> presenter);
    virtual ~ObjectAdapter() = default;
    ObjectAdapter(const ObjectAdapter&) = delete;
    ObjectAdapter& operator=(const ObjectAdapter&) = delete;

    virtual int Size() const = 0;
    // ArgumentOutOfRangeException (position) outside 0 … Size() − 1.
    virtual std::shared_ptr<Object> Get(int position) const = 0;
    virtual std::int64_t GetId(int position) const { (void)position; return -1; }

    void SetPresenterSelector(std::shared_ptr<PresenterSelector> selector);
    const std::shared_ptr<PresenterSelector>& GetPresenterSelector() const { return m_selector; }
    // The presenter for an item (none without a selector).
    std::shared_ptr<Presenter> GetPresenter(const std::shared_ptr<Object>& item) const;

    // Observers are held weakly: whoever registers keeps the observer alive.
    void RegisterObserver(const std::shared_ptr<DataObserver>& observer);
    void UnregisterObserver(const DataObserver* observer);
    void UnregisterAllObservers() { m_observers.clear(); }
    bool HasObserver() const;

protected:
    void NotifyChanged();
    void NotifyItemRangeChanged(int positionStart, int itemCount);
    void NotifyItemRangeInserted(int positionStart, int itemCount);
    void NotifyItemRangeRemoved(int positionStart, int itemCount);
    void NotifyItemMoved(int fromPosition, int toPosition);

private:
    std::vector<std::shared_ptr<DataObserver>> LiveObservers();
    std::shared_ptr<PresenterSelector> m_selector;
    std::vector<std::weak_ptr<DataObserver>> m_observers;
};

// An object adapter over a list the screen edits: add, insert, remove, replace in place, move
// and clear, each announced to the observers with its range.
class ArrayObjectAdapter : public ObjectAdapter {
public:
    ArrayObjectAdapter() = default;
    explicit ArrayObjectAdapter(std::shared_ptr<PresenterSelector> selector) : ObjectAdapter(std::move(selector)) {}
    explicit ArrayObjectAdapter(std::shared_ptr<Presenter> presenter) : ObjectAdapter(std::move(presenter)) {}

    int Size() const override { return static_cast<int>(m_items.size()); }
    std::shared_ptr<Object> Get(int position) const override;
    // Position of the item (same object), −1 when absent.
    int IndexOf(const std::shared_ptr<Object>& item) const;
    int IndexOf(const Object* item) const;

    void Add(std::shared_ptr<Object> item);
    // index 0 … Size(); ArgumentOutOfRangeException (index) otherwise.
    void Add(int index, std::shared_ptr<Object> item);
    void AddAll(int index, const std::vector<std::shared_ptr<Object>>& items);
    // True when the item was there.
    bool Remove(const std::shared_ptr<Object>& item);
    // Removes up to itemCount items from position; returns how many went.
    int RemoveItems(int position, int itemCount);
    // Puts another item at the position; only that card is bound again.
    void Replace(int position, std::shared_ptr<Object> item);
    void Move(int fromPosition, int toPosition);
    void Clear();
    // Tells the observers that items changed inside (their views are bound again).
    void NotifyArrayItemRangeChanged(int positionStart, int itemCount);

    const std::vector<std::shared_ptr<Object>>& Items() const { return m_items; }

private:
    std::vector<std::shared_ptr<Object>> m_items;
};

}  // namespace Tavro::Platform
