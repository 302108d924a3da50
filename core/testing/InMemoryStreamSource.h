#pragma once

// A scripted stream source for tests of the folders that use one. The test adds accounts, files
// and suggestions; the source signs in, searches (every word of the query must occur in the file
// name, ignoring ASCII case and the separators . _ -; results in the order the files were added),
// suggests and resolves links as an ordinary source would. Failures can be scripted per operation,
// searches can be held until released (to test cancellation of a running search), and every call
// is recorded. Thread-safe; tasks complete inline unless a search is held.

#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/IStreamSource.h"
#include "core/testing/InMemoryStreamItem.h"

namespace Tavro::Core::Testing {

class InMemoryStreamSource : public IStreamSource {
public:
    enum class Operation { SignIn, OpenSession, Search, Suggest, Resolve };

    // One file of the source. A file with a password is password-protected: its item has no Link
    // and resolves only with that password.
    struct File {
        std::string Key;
        std::string Name;
        std::int64_t SizeBytes = 0;
        std::string Address;  // the playable link it resolves to
        std::optional<std::string> Password;
    };

    struct SearchCall {
        std::string Query;
        std::int32_t Offset = 0;
        std::int32_t Limit = 0;
        std::optional<std::string> Filter;

        bool operator==(const SearchCall&) const = default;
    };

    explicit InMemoryStreamSource(std::string id = "memory");

    // ---- IStreamSource ----
    std::string Id() const override;
    Task<StreamSourceLoginResult> SignInAsync(StreamSourceLogin login, CancellationToken cancellationToken = {}) override;
    Task<std::shared_ptr<IStreamSourceSession>> OpenSessionAsync(std::optional<std::string> sessionToken,
                                                                 CancellationToken cancellationToken = {}) override;
    Task<StreamSourceSearchResult> SearchAsync(std::string query, std::int32_t offset, std::int32_t limit,
                                               std::optional<std::string> filter = std::nullopt,
                                               CancellationToken cancellationToken = {}) override;
    Task<std::vector<std::shared_ptr<const ISearchSuggestion>>> SuggestAsync(
        std::string query, CancellationToken cancellationToken = {}) override;
    Task<ResolvedLink> ResolveProtectedLinkAsync(std::shared_ptr<const IStreamItem> item,
                                                 std::optional<std::string> password,
                                                 CancellationToken cancellationToken = {}) override;

    // ---- script ----
    // An account that signs in with exactly this user name and password.
    void AddAccount(std::string userName, std::string password, bool isActive = true,
                    std::optional<std::chrono::system_clock::time_point> expiresAt = std::nullopt);
    // Adds a file and returns its item (the same object searches yield).
    std::shared_ptr<const InMemoryStreamItem> AddFile(File file);
    // Suggestions for one query (compared after trimming and ASCII lower-casing). Unscripted queries
    // suggest the names of the first five matching files.
    void SetSuggestions(std::string query, std::vector<std::string> texts);
    // Calls of the operation fail with this error until it is cleared with null.
    void SetFailure(Operation operation, std::exception_ptr error);
    // When set, SearchAsync raises InvalidOperationException until a session was opened.
    void SetRequiresSession(bool requiresSession);
    // While held, searches wait (cancellably) until ReleaseSearches.
    void HoldSearches();
    void ReleaseSearches();

    // ---- observations ----
    std::vector<SearchCall> Searches() const;
    std::vector<std::string> SuggestQueries() const;
    // Keys of the items whose links were resolved successfully, in order.
    std::vector<std::string> ResolvedKeys() const;
    std::int32_t SignInCount() const;

private:
    struct Account {
        std::string Password;
        bool IsActive = true;
        std::optional<std::chrono::system_clock::time_point> ExpiresAt;
    };
    struct Entry {
        File Data;
        std::shared_ptr<const InMemoryStreamItem> Item;
    };

    void ThrowIfFailing(Operation operation) const;
    std::vector<std::shared_ptr<const IStreamItem>> Matching(const std::string& query) const;
    std::shared_ptr<IStreamSourceSession> SessionFor(const std::string& userName) const;

    const std::string m_id;
    mutable std::mutex m_mutex;
    std::map<std::string, Account> m_accounts;
    std::map<std::string, std::string> m_tokens;  // token -> user name
    std::vector<Entry> m_files;
    std::map<std::string, std::vector<std::string>> m_suggestions;
    std::map<Operation, std::exception_ptr> m_failures;
    bool m_requiresSession = false;
    bool m_sessionOpened = false;
    std::optional<TaskCompletionSource<>> m_searchGate;
    std::int32_t m_signInCount = 0;
    std::int32_t m_nextToken = 1;
    std::vector<SearchCall> m_searches;
    std::vector<std::string> m_suggestQueries;
    std::vector<std::string> m_resolvedKeys;
};

}  // namespace Tavro::Core::Testing
