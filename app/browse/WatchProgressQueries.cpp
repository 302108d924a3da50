/*
 * Turns the stored watch history into a list of in-progress titles, and can then fill the search
 * log with stream counts for some of them. The first path runs from recent history through an age
 * and count cut to metadata look-ups, whose results are paired with their entries. The second
 * takes such items, turns them into search queries and asks the stream source only about titles
 * the log does not know. The overloads without a services argument pass in the application's own.
 * No state is kept here between calls; what lasts is in the log.
 */
#include "app/browse/WatchProgressQueries.h"

#include <optional>
#include <string>

#include "app/host/MainApplication.h"
#include "core/catalogue/IMetadataLookup.h"
#include "core/catalogue/IStreamSource.h"
#include "core/di/ServiceCollection.h"
#include "core/library/ILibraryStore.h"
#include "core/library/ITitleSearchLog.h"
#include "core/logging/Logger.h"
#include "core/progress/HistoryFilter.h"
#include "core/search/TitleQueries.h"
#include "core/settings/IAppSettings.h"
#include "core/settingobjects/UiLanguageSetting.h"

namespace Tavro::App {

Core::Task<std::vector<Core::InProgressItem>> WatchProgressQueries::GetInProgressItemsAsync(
    Core::CancellationToken cancellationToken) {
    return GetInProgressItemsAsync(MainApplication::Services(), cancellationToken);
}

Core::Task<std::vector<Core::InProgressItem>> WatchProgressQueries::GetInProgressItemsAsync(
    std::shared_ptr<Core::ServiceProvider> services, Core::CancellationToken cancellationToken) {
    co_await Core::ResumeBackground();
    if (!services) co_return std::vector<Core::InProgressItem>{};
    auto lookup = services->GetService<Core::IMetadataLookup>();
    auto library = services->GetService<Core::ILibraryStore>();
    if (!lookup || !library) co_return std::vector<Core::InProgressItem>{};

    // One reading of the clock serves both the age cut and the final build, so both judge an entry
    // against the same moment.
    const auto now = std::chrono::system_clock::now();
    auto reading = library->GetRecentHistoryAsync(ProgressEntriesRead, cancellationToken);
    const auto entries = co_await reading;
    auto recent = Core::ProgressEntries::SelectRecent(entries, now - InProgressAge);
    // Cut before the look-ups, so at most 12 are issued. With 30 recent entries, the first 12 in
    // SelectRecent's order stay.
    if (recent.size() > MostTitles) recent.resize(MostTitles);
    if (recent.empty()) co_return std::vector<Core::InProgressItem>{};

    // Stays empty when there are no settings, and the look-ups then run without a language.
    std::optional<std::string> language;
    if (auto settings = services->GetService<Core::IAppSettings>()) {
        auto loading = Core::MetadataLanguage::GetAsync(settings, cancellationToken);
        language = co_await loading;
    }
    // Every look-up is issued before the first is awaited.
    std::vector<Core::Task<std::optional<Core::CatalogTitle>>> lookups;
    lookups.reserve(recent.size());
    for (const auto& entry : recent) lookups.push_back(lookup->GetTitleMediaAsync(entry.TitleId, language, cancellationToken));
    auto all = Core::Task<>::WhenAll(std::move(lookups));
    const auto titles = co_await all;

    std::vector<Core::InProgressCandidate> candidates;
    candidates.reserve(recent.size());
    // Results are matched to entries by position, so recent must not be reordered or filtered
    // between issuing the look-ups and this loop.
    for (std::size_t i = 0; i < recent.size(); ++i) {
        if (titles[i]) candidates.push_back(Core::InProgressCandidate::Create(recent[i], *titles[i]));
    }
    co_return Core::InProgressItems::Build(candidates, now);
}

Core::Task<> WatchProgressQueries::PrefetchStreamChecksAsync(std::vector<Core::InProgressItem> items,
                                                             Core::CancellationToken cancellationToken) {
    return PrefetchStreamChecksAsync(MainApplication::Services(), std::move(items), cancellationToken);
}

Core::Task<> WatchProgressQueries::PrefetchStreamChecksAsync(std::shared_ptr<Core::ServiceProvider> services,
                                                             std::vector<Core::InProgressItem> items,
                                                             Core::CancellationToken cancellationToken) {
    co_await Core::ResumeBackground();
    if (items.empty() || !services) co_return;
    auto checks = services->GetService<Core::ITitleSearchLog>();
    auto source = services->GetService<Core::IStreamSource>();
    if (!checks || !source) co_return;

    std::vector<Core::TitleSearchQuery> queries;
    for (const auto& item : items) {
        // A title that yields no query is dropped here, before counting, so it does not use up one
        // of the searches.
        if (auto query = Core::TitleSearchQuery::ForTitle(Core::InProgressItems::GetTitle(item))) {
            queries.push_back(std::move(*query));
        }
    }
    if (queries.empty()) co_return;

    try {
        std::vector<std::string> keys;
        keys.reserve(queries.size());
        for (const auto& query : queries) keys.push_back(query.TitleId);
        auto reading = checks->GetEntriesAsync(keys, cancellationToken);
        const auto known = co_await reading;
        std::int32_t searches = 0;
        for (const auto& query : queries) {
            // Only searches count towards the limit, not known titles. With seven queries of which
            // the first and third are known, the second, fourth, fifth and sixth are searched and
            // the loop stops at the seventh.
            if (searches >= MostSearches) break;
            if (known.contains(query.TitleId)) continue;
            ++searches;
            auto searching = source->SearchAsync(query.SearchText, 0, 1, std::nullopt, cancellationToken);
            // Each search is awaited and recorded before the next starts, so a later failure
            // leaves the earlier counts in the log.
            const auto result = co_await searching;
            auto recording = checks->RecordAsync(query.TitleId, std::chrono::system_clock::now(), result.TotalCount,
                                                 cancellationToken);
            co_await recording;
        }
    } catch (const Core::OperationCanceledException&) {
        // Caught ahead of the general handler so that a cancellation reaches the caller instead of
        // becoming a warning.
        throw;
    } catch (const std::exception& error) {
        if (auto loggers = services->GetService<Core::LoggerFactory>()) {
            loggers->CreateLogger("WatchProgressQueries").Warning(error, "The stream checks of the in-progress titles stopped");
        }
    }
}

}  // namespace Tavro::App
