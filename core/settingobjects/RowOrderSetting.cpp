/*
 * Keeps a list of row keys as a JSON text list and fills it up from the built-in list whenever it
 * is read. Reading, writing and moving are free coroutines that the class methods start with a
 * copy of the service pointer. A move is a read, a change and a write done under the shared update
 * lock, while plain reads and writes do not take that lock.
 */
#include "core/settingobjects/RowOrderSetting.h"

#include <set>

#include "core/settingobjects/MainRowKeys.h"
#include "core/settingobjects/SettingText.h"

namespace Tavro::Core {

namespace {

// The set only remembers what was seen; the vector keeps the input order, so A, "", B, A becomes
// A, B.
std::vector<std::string> WithoutRepeats(const std::vector<std::string>& keys) {
    std::vector<std::string> result;
    std::set<std::string> seen;
    for (const auto& key : keys) {
        if (!key.empty() && seen.insert(key).second) result.push_back(key);
    }
    return result;
}

Task<std::vector<std::string>> ReadOrderAsync(std::shared_ptr<IAppSettings> settings,
                                              CancellationToken cancellationToken) {
    auto read = SettingText::ReadAsync(std::move(settings), std::string(RowOrderSetting::Key), cancellationToken);
    const auto text = co_await SettingText::OnAnyThread(read);
    std::vector<std::string> stored;
    // Unreadable text counts as an empty list, so the result is then exactly the built-in order.
    if (text) stored = SettingText::ParseTextList(*text).value_or(std::vector<std::string>());
    std::vector<std::string> order = WithoutRepeats(stored);
    // Stored keys that the built-in list does not know stay in the order; only absent built-in
    // keys are appended.
    const std::set<std::string> present(order.begin(), order.end());
    for (const auto& key : MainRowKeys::All()) {
        if (!present.contains(key)) order.push_back(key);
    }
    co_return order;
}

// Takes no lock itself, because MoveKeyAsync calls it while holding the single slot and a second
// wait here would never end.
Task<> WriteOrderAsync(std::shared_ptr<IAppSettings> settings, std::vector<std::string> order,
                       CancellationToken cancellationToken) {
    auto write = SettingText::WriteAsync(std::move(settings), std::string(RowOrderSetting::Key),
                                         SettingText::FormatTextList(WithoutRepeats(order)), cancellationToken);
    co_await SettingText::OnAnyThread(write);
}

Task<std::vector<std::string>> MoveKeyAsync(std::shared_ptr<IAppSettings> settings, std::string key, std::int32_t step,
                                            CancellationToken cancellationToken) {
    auto lock = SettingText::AcquireUpdateLockAsync(cancellationToken);
    co_await SettingText::OnAnyThread(lock);
    // Created only after the wait has succeeded, so a failed wait releases nothing; from here on
    // every exit, including an exception, frees the lock.
    const SettingText::UpdateLockHold hold;
    auto read2 = ReadOrderAsync(settings, cancellationToken);
    auto order = co_await SettingText::OnAnyThread(read2);
    const auto found = std::find(order.begin(), order.end(), key);
    // Nothing is written when there is nothing to move, but the caller still gets the completed
    // order.
    if (found == order.end() || step == 0) co_return order;
    const auto from = static_cast<std::int64_t>(found - order.begin());
    const auto last = static_cast<std::int64_t>(order.size()) - 1;
    // The sum is made in 64 bits so that an extreme step cannot overflow. The order holds at least
    // the found key here, so last is never below 0, as clamp requires.
    const std::int64_t to = std::clamp<std::int64_t>(from + step, 0, last);
    if (to == from) co_return order;
    // The key is taken out before the erase shifts its neighbours. The target is the final index:
    // in A, B, C, D, moving B by 2 gives from 1 and to 3, the erase leaves A, C, D, and inserting
    // at 3 gives A, C, D, B.
    std::string moving = std::move(order[static_cast<std::size_t>(from)]);
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, std::move(moving));
    // Stores the whole completed order, so built-in keys that were only filled in by the read
    // become stored keys.
    auto write2 = WriteOrderAsync(settings, order, cancellationToken);
    co_await SettingText::OnAnyThread(write2);
    co_return order;
}

}  // namespace

// Built once on first use and shared by reference. Its sequence decides where keys missing from a
// stored order appear, so rearranging it changes what viewers without a stored order see.
const std::vector<std::string>& MainRowKeys::All() {
    static const std::vector<std::string> keys{
        std::string(SavedList),     std::string(History),      std::string(ContinueWatching),
        std::string(RecentStreams), std::string(Jobs),         std::string(CatalogueA),
        std::string(CatalogueB),    std::string(CatalogueC),   std::string(CatalogueLanguage),
        std::string(CatalogueE),    std::string(CatalogueF),   std::string(CatalogueG),
        std::string(CatalogueH),    std::string(CatalogueI),   std::string(CatalogueJ),
        std::string(Related),       std::string(SearchHistory)};
    return keys;
}

RowOrderSetting::RowOrderSetting(std::shared_ptr<IAppSettings> settings)
    : m_settings(SettingText::Require(std::move(settings))) {}

Task<std::vector<std::string>> RowOrderSetting::GetAsync(CancellationToken cancellationToken) const {
    return ReadOrderAsync(m_settings, cancellationToken);
}

Task<> RowOrderSetting::SetAsync(std::vector<std::string> order, CancellationToken cancellationToken) const {
    return WriteOrderAsync(m_settings, std::move(order), cancellationToken);
}

Task<std::vector<std::string>> RowOrderSetting::MoveAsync(std::string key, std::int32_t step,
                                                          CancellationToken cancellationToken) const {
    // Checked outside the coroutine, so an empty key throws straight from the call and not through
    // the task.
    if (key.empty()) throw ArgumentNullException("key");
    return MoveKeyAsync(m_settings, std::move(key), step, cancellationToken);
}

}  // namespace Tavro::Core
