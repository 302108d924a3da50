#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tavro::Platform {

class Context;
class View;
class ViewGroup;

// Supplies the rows of a list: their count, items and views (a previous row view may be handed
// back for reuse as convertView).
class Adapter {
public:
    virtual ~Adapter() = default;
    virtual int GetCount() const = 0;
    virtual std::any GetItem(int position) const = 0;
    virtual std::int64_t GetItemId(int position) const { return position; }
    virtual std::shared_ptr<View> GetView(int position, std::shared_ptr<View> convertView, ViewGroup& parent) = 0;
    virtual bool IsEnabled(int position) const { (void)position; return true; }
    bool IsEmpty() const { return GetCount() == 0; }

    // Observers hear NotifyDataSetChanged; the id removes one.
    int RegisterDataSetObserver(std::function<void()> observer);
    void UnregisterDataSetObserver(int id);
    void NotifyDataSetChanged();

private:
    std::vector<std::pair<int, std::function<void()>>> m_observers;
    int m_nextObserver = 1;
};

using BaseAdapter = Adapter;

// Rows of text, one text view each.
class ArrayAdapter : public Adapter {
public:
    ArrayAdapter(Context* context, std::vector<std::string> items);
    int GetCount() const override { return static_cast<int>(m_items.size()); }
    std::any GetItem(int position) const override;
    const std::string& GetItemText(int position) const;
    std::shared_ptr<View> GetView(int position, std::shared_ptr<View> convertView, ViewGroup& parent) override;
    void Add(std::string item);
    void Insert(std::string item, int index);
    void Remove(const std::string& item);
    void Clear();
    void SetNotifyOnChange(bool notify) { m_notifyOnChange = notify; }
    const std::vector<std::string>& Items() const { return m_items; }

private:
    void Changed();
    Context* m_context;
    std::vector<std::string> m_items;
    bool m_notifyOnChange = true;
};

}  // namespace Tavro::Platform
