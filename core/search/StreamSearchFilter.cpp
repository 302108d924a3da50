/*
 * Builds one page of stream results by asking the source repeatedly until enough groups of
 * near-duplicates are gathered, the source runs out or the request limit is reached. The public
 * call checks the arguments and passes the work to a coroutine, which collects files, groups them,
 * cuts off any overflow and then orders the entries. The count of consumed source results is what
 * ties pages together, so it must match exactly the files the page accounts for.
 */
#include "core/search/StreamSearchFilter.h"

#include <algorithm>
#include <string>

#include "core/Errors.h"
#include "core/lists/NearDuplicateGrouping.h"
#include "core/lists/QueryMatchOrdering.h"
#include "core/lists/RelevanceOrdering.h"
#include "core/search/FileNameFacts.h"

namespace Tavro::Core {

namespace {

using Item = std::shared_ptr<const IStreamItem>;

std::string NameOfEntry(const SearchEntry& entry) { return entry.Item->Name(); }

Task<SearchPage> RunSearchAsync(std::shared_ptr<IStreamSource> source, StreamSearchRequest request,
                                CancellationToken cancellationToken) {
    SearchPage page;
    // Set before the early returns, so an empty page still reports the total known from earlier
    // pages.
    page.TotalCount = request.KnownTotal;
    if (request.Query.find_first_not_of(" \t\r\n") == std::string::npos) co_return page;
    // A KnownTotal of 0 means nothing is known yet, so it must not stop the first request.
    if (request.KnownTotal > 0 && request.Offset >= request.KnownTotal) co_return page;

    // A PageLimit of 0 or less still allows one request.
    const std::int32_t requests = std::max(1, request.PageLimit);
    const auto groupItems = [](const std::vector<Item>& list) {
        return NearDuplicateGrouping::GroupNearDuplicates(
            list, [](const Item& item) { return item->Name(); }, [](const Item& item) { return item->SizeBytes(); },
            StreamSearchFilter::SizeTolerance);
    };
    std::vector<Item> items;
    // Null results take up a place at the source but are not kept, so an index in items can be
    // lower than the source position the next page needs.
    std::vector<std::int32_t> positions;  // each item's place among the results consumed
    std::vector<NearDuplicateGroup<Item>> groups;
    std::int32_t consumed = 0;
    for (std::int32_t made = 0; made < requests; ++made) {
        cancellationToken.ThrowIfCancellationRequested();
        auto search = source->SearchAsync(request.Query, request.Offset + consumed, request.PageSize, std::nullopt,
                                          cancellationToken);
        const StreamSourceSearchResult result = co_await search;
        page.TotalCount = std::max<std::int32_t>(0, result.TotalCount);
        const auto received = static_cast<std::int32_t>(result.Items.size());
        for (std::int32_t i = 0; i < received; ++i) {
            const auto& item = result.Items[static_cast<std::size_t>(i)];
            if (!item) continue;
            items.push_back(item);
            positions.push_back(consumed + i);
        }
        consumed += received;
        // All files are grouped afresh after each request, because a new file may be a
        // near-duplicate of one received earlier.
        groups = groupItems(items);
        if (static_cast<std::int32_t>(groups.size()) > request.PageSize) {
            // A further request overfilled the page: it ends before the first group that does not
            // fit, and the next page starts with that group's first file. Later near-duplicates of
            // the groups kept are shown on the next page instead of being dropped.
            const Item firstLeftOut = groups[static_cast<std::size_t>(request.PageSize)].Representative;
            // With PageSize 2 and files A, A2, B, C, where A2 duplicates A, the groups are A, B
            // and C. C is left out at index 3, so 3 results count as consumed and the next page
            // starts at C.
            const auto cut =
                static_cast<std::size_t>(std::find(items.begin(), items.end(), firstLeftOut) - items.begin());
            consumed = positions[cut];
            items.resize(cut);
            groups = groupItems(items);
        }
        const bool full = static_cast<std::int32_t>(groups.size()) >= request.PageSize;
        // A short answer means the source has no more. A reported total of 0 is not taken as an
        // end, so the size of the answer decides then.
        const bool exhausted =
            received < request.PageSize || (page.TotalCount > 0 && request.Offset + consumed >= page.TotalCount);
        if (full || exhausted) break;
    }

    page.Entries.reserve(groups.size());
    for (auto& group : groups) {
        page.Entries.push_back(SearchEntry{std::move(group.Representative), std::move(group.Duplicates)});
    }
    // The ordering steps run one after another on the same list, so a later one can override an
    // earlier one. Moving the unwanted kind comes last, which keeps those files at the end.
    if (request.Switch) RelevanceOrdering::SortByRelevance(request.Query, "", page.Entries, &NameOfEntry);
    if (request.LanguagePreference) {
        const std::string language = FileNameFacts::NormalizeLanguage(request.LanguagePreference);
        if (!language.empty()) {
            QueryMatchOrdering::SortByMatchAndLanguage(page.Entries, request.Query, &NameOfEntry, language);
        }
    }
    if (request.Kind != 0) RelevanceOrdering::MoveKindToEnd(page.Entries, &NameOfEntry, request.Kind);

    page.SourceCount = consumed;
    page.EntryCount = static_cast<std::int32_t>(page.Entries.size());
    // Files kept minus entries shown: 33 files in 30 entries give 3. Null results are not in items
    // and so do not count.
    page.GroupedCount = static_cast<std::int32_t>(items.size()) - page.EntryCount;
    co_return page;
}

}  // namespace

StreamSearchFilter::StreamSearchFilter(std::shared_ptr<IStreamSource> source) : m_source(std::move(source)) {
    if (!m_source) throw ArgumentNullException("source");
}

Task<SearchPage> StreamSearchFilter::RunAsync(StreamSearchRequest request, CancellationToken cancellationToken) const {
    // This method is not a coroutine, so argument errors are thrown at the call itself and not
    // when the task is awaited.
    if (request.PageSize < 1) throw ArgumentOutOfRangeException("request", "The page size must be at least 1.");
    if (request.Offset < 0) throw ArgumentOutOfRangeException("request", "The offset must not be negative.");
    return RunSearchAsync(m_source, std::move(request), cancellationToken);
}

}  // namespace Tavro::Core
