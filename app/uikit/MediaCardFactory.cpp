/*
 * Builds functions that give the mark of a card without further waiting. The two public methods
 * collect the keys and start a coroutine, which has FetchMarksAsync query the log and evaluate the
 * answers into one Marks table. The returned function shares ownership of that table, which is not
 * changed afterwards, so its copies read the same marks for as long as one of them lives.
 */
#include "app/uikit/MediaCardFactory.h"

#include <map>
#include <unordered_map>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "app/host/MainApplication.h"
#include "core/async/Clock.h"
#include "core/di/ServiceCollection.h"
#include "core/library/ITitleSearchLog.h"

namespace Tavro::App {

using namespace Core;

namespace {

// What a lookup holds: the mark of every entry the log answered with, evaluated once at the moment
// the lookup was made, and the mark of a key without an entry (evaluated as none, at that moment).
struct Marks {
    std::unordered_map<std::string, CardMark> byKey;
    CardMark withoutEntry = CardMarks::None;

    CardMark For(const std::string& key) const {
        // An empty key is never sent to the log, so it gets no mark at all rather than
        // withoutEntry, which is the evaluated result for a real key the log did not answer.
        if (key.empty()) return CardMarks::None;
        const auto found = byKey.find(key);
        return found == byKey.end() ? withoutEntry : found->second;
    }
};

std::shared_ptr<ITitleSearchLog> SearchLog() {
    auto services = MainApplication::Services();
    return services ? services->GetService<ITitleSearchLog>() : nullptr;
}

// One query for the keys, then the marks they give; none without a log or without keys.
Task<std::shared_ptr<const Marks>> FetchMarksAsync(std::shared_ptr<ITitleSearchLog> log, std::vector<std::string> keys,
                                                   CancellationToken cancellationToken) {
    if (!log || keys.empty()) co_return nullptr;
    auto fetch = log->GetEntriesAsync(std::move(keys), cancellationToken);
    const auto entries = co_await fetch;
    // The time is read after the query has finished, and once, so all marks of a row are judged
    // against the same moment however long the log took.
    const auto now = Clock::Current()->WallNow();
    auto marks = std::make_shared<Marks>();
    marks->withoutEntry = CardMarks::Evaluate(std::nullopt, now);
    marks->byKey.reserve(entries.size());
    for (const auto& [key, entry] : entries) marks->byKey.emplace(key, CardMarks::Evaluate(entry, now));
    co_return marks;
}

Task<MediaCardFactory::TitleBadgeLookup> TitleLookupAsync(std::shared_ptr<ITitleSearchLog> log,
                                                          std::vector<std::string> keys,
                                                          CancellationToken cancellationToken) {
    auto fetch = FetchMarksAsync(std::move(log), std::move(keys), cancellationToken);
    const auto marks = co_await fetch;
    // A null table means there was nothing to ask, and the caller still gets a callable function,
    // so it needs no special case.
    if (!marks) co_return [](const CatalogTitle&) { return CardMarks::None; };
    co_return [marks](const CatalogTitle& title) { return marks->For(title.Id()); };
}

Task<MediaCardFactory::KeyBadgeLookup> KeyLookupAsync(std::shared_ptr<ITitleSearchLog> log, std::vector<std::string> keys,
                                                      CancellationToken cancellationToken) {
    auto fetch = FetchMarksAsync(std::move(log), std::move(keys), cancellationToken);
    const auto marks = co_await fetch;
    if (!marks) co_return [](const std::string&) { return CardMarks::None; };
    co_return [marks](const std::string& key) { return marks->For(key); };
}

}  // namespace

Task<MediaCardFactory::TitleBadgeLookup> MediaCardFactory::CreateTitleBadgeLookupAsync(
    const std::vector<CatalogTitle>& titles, CancellationToken cancellationToken) {
    // This method is no coroutine itself: it reads the referenced titles before it returns and
    // passes the keys on by value, so the caller's list need not outlive the call while the task
    // is still waiting.
    auto log = SearchLog();
    std::vector<std::string> keys;
    if (log) {
        keys.reserve(titles.size());
        for (const auto& title : titles) {
            if (auto id = title.Id(); !id.empty()) keys.push_back(std::move(id));
        }
    }
    return TitleLookupAsync(std::move(log), std::move(keys), cancellationToken);
}

Task<MediaCardFactory::KeyBadgeLookup> MediaCardFactory::CreateKeyBadgeLookupAsync(const std::vector<std::string>& keys,
                                                                                     CancellationToken cancellationToken) {
    auto log = SearchLog();
    std::vector<std::string> distinct;
    if (log) {
        distinct.reserve(keys.size());
        // The views point into the caller's strings, which stay unchanged during the loop, so
        // duplicates are found without copying every key. For "a", "", "b", "a" the log is asked
        // for "a" and "b", in that order.
        std::unordered_set<std::string_view> seen;
        seen.reserve(keys.size());
        for (const auto& key : keys) {
            if (!key.empty() && seen.insert(key).second) distinct.push_back(key);
        }
    }
    return KeyLookupAsync(std::move(log), std::move(distinct), cancellationToken);
}

}  // namespace Tavro::App
