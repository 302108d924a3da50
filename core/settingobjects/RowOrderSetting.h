#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/async/Task.h"
#include "core/lists/Callables.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// The viewer's order of the main browse rows, as row keys (MainRowKeys). The stored order comes
// first; keys of MainRowKeys::All() that it lacks follow in build order, so every row can be moved.
class RowOrderSetting {
public:
    static constexpr std::string_view Key = PreferenceKeys::RowOrderKey;

    explicit RowOrderSetting(std::shared_ptr<IAppSettings> settings);

    // The row order: the stored keys (first occurrence of each), then the missing default keys.
    Task<std::vector<std::string>> GetAsync(CancellationToken cancellationToken = {}) const;
    // Stores the order (empty and repeated keys dropped).
    Task<> SetAsync(std::vector<std::string> order, CancellationToken cancellationToken = {}) const;
    // Moves one key by a signed number of places (atomic), clamped at both ends, and yields the new
    // order. A key that is not in the order changes nothing; an empty key is an argument error.
    Task<std::vector<std::string>> MoveAsync(std::string key, std::int32_t step,
                                             CancellationToken cancellationToken = {}) const;

    // The items ordered by the position of their key in the preference order (ordinal keys; a key
    // named twice counts at its first position). Items whose key is not in the order follow all
    // others; items with equal positions keep their input order. Yields a new list.
    template <class Items, class Order, class KeySelector>
    static auto ApplyOrder(const Items& items, const Order& order, KeySelector keySelector);

    // Overload for callers holding the lists by pointer: a null list is an argument error.
    template <class T, class Order, class KeySelector>
    static std::vector<T> ApplyOrder(const std::vector<T>* items, const Order* order, KeySelector keySelector) {
        if (items == nullptr) throw ArgumentNullException("items");
        if (order == nullptr) throw ArgumentNullException("order");
        return ApplyOrder(*items, *order, std::move(keySelector));
    }

private:
    std::shared_ptr<IAppSettings> m_settings;
};

template <class Items, class Order, class KeySelector>
auto RowOrderSetting::ApplyOrder(const Items& items, const Order& order, KeySelector keySelector) {
    using Item = std::ranges::range_value_t<Items>;
    if (Callables::IsMissing(keySelector)) throw ArgumentNullException("keySelector");

    struct Entry {
        std::int32_t Position;
        std::int32_t Index;
        const Item* Value;
    };

    std::unordered_map<std::string, std::int32_t> positions;
    positions.reserve(static_cast<std::size_t>(std::ranges::size(order)));
    std::int32_t position = 0;
    for (const auto& key : order) positions.emplace(std::string(key), position++);

    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(std::ranges::size(items)));
    std::int32_t index = 0;
    for (const auto& item : items) {
        const auto found = positions.find(std::string(std::invoke(keySelector, item)));
        const std::int32_t itemPosition =
            found == positions.end() ? std::numeric_limits<std::int32_t>::max() : found->second;
        entries.push_back(Entry{itemPosition, index++, &item});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.Position != b.Position ? a.Position < b.Position : a.Index < b.Index;
    });

    std::vector<Item> result;
    result.reserve(entries.size());
    for (const auto& entry : entries) result.push_back(*entry.Value);
    return result;
}

}  // namespace Tavro::Core
