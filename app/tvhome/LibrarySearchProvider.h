#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/catalogue/WatchHistoryEntry.h"
#include "core/di/ServiceCollection.h"
#include "core/logging/Logger.h"
#include "platform/content/ContentProvider.h"
#include "platform/content/Cursor.h"
#include "platform/search/DesktopSearch.h"

namespace Tavro::App {

// Suggestions for the system's search from the viewer's own library: items of the next, continue
// and recent lists whose title holds the typed text, each with a library link that the launcher
// opens. Read-only; each query reads the library afresh. Called on any thread except the main one
// (it waits for the library reads).
class LibrarySearchProvider final : public Platform::ContentProvider {
public:
    static constexpr const char* SuggestUriPathQuery = "search_suggest_query";
    static constexpr const char* SuggestMimeType = "vnd.android.cursor.dir/vnd.android.search.suggest";
    static constexpr const char* ColumnId = "_id";
    static constexpr const char* ColumnText1 = "suggest_text_1";
    static constexpr const char* ColumnText2 = "suggest_text_2";
    static constexpr const char* ColumnResultCardImage = "suggest_result_card_image";
    static constexpr const char* ColumnIntentAction = "suggest_intent_action";
    static constexpr const char* ColumnIntentData = "suggest_intent_data";
    static constexpr int ListCount = 50;
    static constexpr int MaxRows = 10;

    static std::vector<std::string> Columns();

    bool OnCreate() override { return true; }
    std::string GetType(const Platform::Uri& uri) override;
    std::shared_ptr<Platform::Cursor> Query(const Platform::Uri& uri, const std::vector<std::string>& projection,
                                            const std::optional<std::string>& selection,
                                            const std::vector<std::string>& selectionArgs,
                                            const std::optional<std::string>& sortOrder) override;

    static std::shared_ptr<Platform::MatrixCursor> BuildSuggestions(Core::ServiceProvider& services,
                                                                    const std::string& query, const Core::Logger& logger);
    static void AddRows(Platform::MatrixCursor& cursor, const std::vector<Core::WatchHistoryEntry>& entries,
                        const std::string& label, const std::string& query, std::set<std::string>& seen,
                        std::int64_t& count);
    static std::string BuildDeepLink(const Core::WatchHistoryEntry& entry);

    // The address of a query for the text.
    static Platform::Uri QueryUri(const std::string& text);
    // The desktop search over this provider (pool thread), the results' ids being the links.
    static std::vector<Platform::DesktopSearchResult> SearchDesktop(const std::string& text);
    // A result the viewer chose: a library link of ours opens the launcher with it; anything else
    // is ignored (logged). Main thread.
    static void ActivateDesktopResult(const std::string& id);
    // Whether the text is a library link of ours (scheme and host compared exactly).
    static bool IsOwnLink(const std::string& text);
};

}  // namespace Tavro::App
