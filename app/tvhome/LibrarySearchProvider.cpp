/*
 * Answers search queries from three library lists and turns a chosen result into a launch. A query
 * address passes through Query to BuildSuggestions, which fills one cursor by calling AddRows per
 * list with a shared set of seen entries and a shared row count. The desktop search takes the same
 * road through the content resolver and reshapes the rows, using each row's link as the result id.
 * That link comes back to ActivateDesktopResult, so BuildDeepLink and IsOwnLink have to agree on
 * scheme and host.
 */
#include "app/tvhome/LibrarySearchProvider.h"

#include <algorithm>
#include <filesystem>

#include "app/host/HostNames.h"
#include "app/host/LauncherActivity.h"
#include "app/host/MainApplication.h"
#include "app/tvhome/HomeScreenNames.h"
#include "core/Errors.h"
#include "core/library/ILibraryStore.h"
#include "platform/Platform.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/Intent.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;

namespace {

// Text of nothing but blanks gives an empty string, which BuildSuggestions answers with no rows.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Ordinal comparison ignoring the case of ASCII letters.
bool ContainsIgnoringCase(const std::string& text, const std::string& part) {
    auto lower = [](std::string value) {
        // Bytes outside A to Z pass unchanged, so "STAR" finds "star" but "É" does not find "é".
        std::transform(value.begin(), value.end(), value.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
        return value;
    };
    // An empty part is found in every text. BuildSuggestions returns before that can list the
    // whole library.
    return lower(text).find(lower(part)) != std::string::npos;
}

// Falls back to the null logger, so callers can log without checking.
Core::Logger LoggerOf(Core::ServiceProvider& services) {
    auto factory = services.GetService<Core::LoggerFactory>();
    return factory ? factory->CreateLogger("LibrarySearchProvider") : Core::Logger::Null();
}

}  // namespace

std::vector<std::string> LibrarySearchProvider::Columns() {
    // AddRow in AddRows gives its values in this order; the two must change together.
    return {ColumnId, ColumnText1, ColumnText2, ColumnResultCardImage, ColumnIntentAction, ColumnIntentData};
}

std::string LibrarySearchProvider::GetType(const Platform::Uri&) { return SuggestMimeType; }

// Projection, selection and sort order are ignored: the cursor holds the full set of columns
// whatever the caller asks for. Only an empty address throws; an unknown path or absent services
// give an empty cursor.
std::shared_ptr<Platform::Cursor> LibrarySearchProvider::Query(const Platform::Uri& uri, const std::vector<std::string>&,
                                                               const std::optional<std::string>&,
                                                               const std::vector<std::string>&,
                                                               const std::optional<std::string>&) {
    if (uri.IsEmpty()) throw Core::ArgumentNullException("uri");
    auto empty = std::make_shared<Platform::MatrixCursor>(Columns());
    const auto segments = uri.GetPathSegments();
    if (segments.empty() || segments[0] != SuggestUriPathQuery) return empty;
    // The typed text is the second path segment, so ".../search_suggest_query/star" asks for
    // "star". With no second segment the query is empty.
    const std::string query = segments.size() > 1 ? Trim(segments[1]) : std::string();
    auto services = MainApplication::Services();
    if (!services) return empty;
    const auto logger = LoggerOf(*services);
    // A failed library read becomes an empty result here, so the searching side sees no
    // suggestions instead of an exception.
    try {
        return BuildSuggestions(*services, query, logger);
    } catch (const std::exception& error) {
        logger.Warning(error, "The library suggestions for {Query} failed", query);
        return empty;
    }
}

std::shared_ptr<Platform::MatrixCursor> LibrarySearchProvider::BuildSuggestions(Core::ServiceProvider& services,
                                                                                const std::string& query,
                                                                                const Core::Logger& logger) {
    auto cursor = std::make_shared<Platform::MatrixCursor>(Columns());
    if (query.empty()) return cursor;
    auto library = services.GetService<Core::ILibraryStore>();
    if (!library) return cursor;
    // Each list is read on a worker thread while this thread waits.
    auto next = Core::Task<>::Run([library] { return library->GetSavedListAsync(ListCount); }).Result();
    auto resume = Core::Task<>::Run([library] { return library->GetEntryListAAsync(ListCount); }).Result();
    auto recent = Core::Task<>::Run([library] { return library->GetEntryListBAsync(ListCount); }).Result();
    // Shared by the three calls below, so their order decides the label: an entry in both the next
    // and the recent list appears once, under the label of the next list.
    std::set<std::string> seen;
    std::int64_t count = 0;
    AddRows(*cursor, next, std::string(UiTexts::SearchListNext()), query, seen, count);
    // A full cursor ends the work here, which also skips the summary in the log. That line is
    // written only when the first two lists left room.
    if (count >= MaxRows) return cursor;
    AddRows(*cursor, resume, std::string(UiTexts::SearchListContinue()), query, seen, count);
    if (count >= MaxRows) return cursor;
    AddRows(*cursor, recent, std::string(UiTexts::SearchListRecent()), query, seen, count);
    logger.Information("Library suggestions for {Query}: {Next}, {Continue} and {Recent} entries, {Rows} rows", query,
                       next.size(), resume.size(), recent.size(), count);
    return cursor;
}

void LibrarySearchProvider::AddRows(Platform::MatrixCursor& cursor, const std::vector<Core::WatchHistoryEntry>& entries,
                                    const std::string& label, const std::string& query, std::set<std::string>& seen,
                                    std::int64_t& count) {
    for (const auto& entry : entries) {
        if (count >= MaxRows) return;
        // Tested before the entry is marked as seen, so one that does not match here can still
        // match in a later list.
        if (!ContainsIgnoringCase(entry.FileName, query)) continue;
        // The separator keeps source "a" with key "bc" apart from source "ab" with key "c".
        const std::string key = entry.SourceId + HomeScreenNames::InternalIdSeparator + entry.FileKey;
        if (!seen.insert(key).second) continue;
        // The running count doubles as the row id. As it carries over from list to list, ids run
        // from 0 to at most 9 without repeats.
        cursor.AddRow({count, entry.FileName, label, entry.ArtworkUri().value_or(std::string()),
                       std::string(Platform::Intent::ActionView), BuildDeepLink(entry)});
        ++count;
    }
}

std::string LibrarySearchProvider::BuildDeepLink(const Core::WatchHistoryEntry& entry) {
    Platform::Uri::Builder builder;
    builder.Scheme(HostNames::LinkScheme)
        .Authority(HostNames::LibraryLinkHost)
        .AppendQueryParameter(HostNames::LinkSourceParameter, entry.SourceId)
        .AppendQueryParameter(HostNames::LinkKeyParameter, entry.FileKey)
        .AppendQueryParameter(HostNames::LinkNameParameter, entry.FileName);
    // The title id is left out when empty, so the link has no blank parameter.
    if (!entry.TitleId.empty()) builder.AppendQueryParameter(HostNames::LinkDetailParameter, entry.TitleId);
    return builder.Build().ToString();
}

Platform::Uri LibrarySearchProvider::QueryUri(const std::string& text) {
    // Encoding keeps the text in one path segment. A raw "AC/DC" would split in two, and Query
    // would search for "AC" only.
    return Platform::Uri::Parse(std::string("content://") + HomeScreenNames::SearchAuthority + "/" + SuggestUriPathQuery +
                                "/" + Platform::Uri::Encode(text));
}

std::vector<Platform::DesktopSearchResult> LibrarySearchProvider::SearchDesktop(const std::string& text) {
    std::vector<Platform::DesktopSearchResult> results;
    auto cursor = Platform::ContentResolver::Instance().Query(QueryUri(text), Columns());
    if (!cursor) return results;
    const int text1 = cursor->GetColumnIndex(ColumnText1);
    const int text2 = cursor->GetColumnIndex(ColumnText2);
    const int image = cursor->GetColumnIndex(ColumnResultCardImage);
    const int data = cursor->GetColumnIndex(ColumnIntentData);
    while (cursor->MoveToNext()) {
        Platform::DesktopSearchResult result;
        result.Id = cursor->GetString(data).value_or(std::string());
        // The link is what a chosen result is opened by, so a row without one is of no use and is
        // dropped.
        if (result.Id.empty()) continue;
        result.Name = cursor->GetString(text1).value_or(std::string());
        result.Description = cursor->GetString(text2).value_or(std::string());
        // Only a picture on this machine can be shown by the desktop.
        std::string picture = cursor->GetString(image).value_or(std::string());
        if (picture.rfind("file://", 0) == 0) picture = Platform::Uri::Decode(picture.substr(7));
        std::error_code error;
        // A web address does not begin with "/", so that result stays in the list without an icon.
        // The error code overload reports a failed file check as false instead of throwing.
        if (!picture.empty() && picture.front() == '/' && std::filesystem::is_regular_file(picture, error)) {
            result.IconFile = picture;
        }
        results.push_back(std::move(result));
    }
    cursor->Close();
    return results;
}

bool LibrarySearchProvider::IsOwnLink(const std::string& text) {
    const auto address = Platform::Uri::Parse(text);
    // Scheme and host are optional values, so each is tested before it is read. Text lacking
    // either is not a library link.
    return address.GetScheme() && *address.GetScheme() == HostNames::LinkScheme && address.GetHost() &&
           *address.GetHost() == HostNames::LibraryLinkHost;
}

void LibrarySearchProvider::ActivateDesktopResult(const std::string& id) {
    auto logger = Core::LoggerFactory::Default()->CreateLogger("LibrarySearchProvider");
    // Checked before any intent is built, because the id comes back from the desktop as plain
    // text.
    if (!IsOwnLink(id)) {
        logger.Warning("A desktop search result that is not a library link was ignored");
        return;
    }
    auto* platform = Platform::Platform::TryCurrent();
    if (!platform) return;
    Platform::Intent intent(nullptr, LauncherActivity::ClassName);
    intent.SetAction(Platform::Intent::ActionView);
    intent.SetData(Platform::Uri::Parse(id));
    // The start is made from the application and not from an activity, for which Android requires
    // this flag.
    intent.AddFlags(Platform::Intent::FlagActivityNewTask);
    platform->Activities().StartActivity(platform->GetApplication(), intent);
}

}  // namespace Tavro::App
