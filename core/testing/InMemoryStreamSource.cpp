/*
 * Simulates a stream source in memory, with accounts, files, suggestions and failures that a test
 * sets up. SignInAsync turns a name and password into a token, and OpenSessionAsync turns the
 * token into a session; when a session is required, SearchAsync refuses to run until one has been
 * opened. Searches match words against file names and return shared items, whose keys
 * ResolveProtectedLinkAsync uses to find the address. Calls are recorded for later checks. m_mutex
 * guards the shared state; SessionFor and Matching expect it to be held, while ThrowIfFailing
 * takes it itself.
 */
#include "core/testing/InMemoryStreamSource.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "core/Errors.h"
#include "core/catalogue/StreamSourceException.h"

namespace Tavro::Core::Testing {

namespace {

class Session : public IStreamSourceSession {
public:
    Session(std::string userName, bool isActive, std::optional<std::chrono::system_clock::time_point> expiresAt)
        : m_userName(std::move(userName)), m_isActive(isActive), m_expiresAt(expiresAt) {}
    std::string UserName() const override { return m_userName; }
    bool IsActive() const override { return m_isActive; }
    std::optional<std::chrono::system_clock::time_point> ExpiresAt() const override { return m_expiresAt; }

private:
    std::string m_userName;
    bool m_isActive;
    std::optional<std::chrono::system_clock::time_point> m_expiresAt;
};

class Suggestion : public ISearchSuggestion {
public:
    explicit Suggestion(std::string text) : m_text(std::move(text)) {}
    std::string Text() const override { return m_text; }

private:
    std::string m_text;
};

// Lower-cased words of a text; . _ - and white space separate them.
std::vector<std::string> Words(const std::string& text) {
    std::string folded;
    folded.reserve(text.size());
    // unsigned char matters: std::tolower is undefined for negative values, which plain char can
    // give for non-ASCII bytes.
    for (unsigned char c : text) {
        folded.push_back(c == '.' || c == '_' || c == '-' ? ' ' : static_cast<char>(std::tolower(c)));
    }
    std::istringstream stream(folded);
    std::vector<std::string> words;
    // Reading with >> skips runs of blanks, so no empty words arise: "Big..Movie-2" gives big,
    // movie, 2.
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// Gives texts that differ just in case or separators the same key: "Big.Movie" and "big  movie"
// both become "big movie".
std::string NormalizedQuery(const std::string& query) {
    std::string joined;
    for (const auto& word : Words(query)) joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

bool Matches(const std::vector<std::string>& queryWords, const std::string& name) {
    // std::all_of is true for an empty range, so without this an empty query would match every
    // file.
    if (queryWords.empty()) return false;
    // Blanks between the words keep a match inside one word: in " big movie " the query word mov
    // is found, bigmovie is not. The order of the query words does not matter.
    std::string haystack = " ";
    for (const auto& word : Words(name)) haystack += word + " ";
    return std::all_of(queryWords.begin(), queryWords.end(),
                       [&](const std::string& word) { return haystack.find(word) != std::string::npos; });
}

// Completes `waiter` when the gate opens.
Task<> ForwardGate(Task<> gate, TaskCompletionSource<> waiter) {
    co_await gate.WhenCompleted();
    waiter.TrySetResult();
}

// Ends at whichever comes first, the gate opening or the token being cancelled. Both sides
// complete a copy of the same waiter with a Try call, so the later one has no effect.
Task<> WaitForGate(Task<> gate, CancellationToken token) {
    TaskCompletionSource<> waiter;
    auto registration = token.Register([waiter]() mutable { waiter.TrySetCanceled(); });
    auto forward = ForwardGate(std::move(gate), waiter);
    co_await waiter.GetTask();
}

}  // namespace

InMemoryStreamSource::InMemoryStreamSource(std::string id) : m_id(std::move(id)) {
    if (m_id.empty()) throw ArgumentException("The source id must not be empty.", "id");
}

std::string InMemoryStreamSource::Id() const { return m_id; }

// Locks m_mutex, so it must be called without the lock. A null error, as set by SetFailure with
// nullptr, counts as no failure.
void InMemoryStreamSource::ThrowIfFailing(Operation operation) const {
    std::lock_guard lock(m_mutex);
    auto found = m_failures.find(operation);
    if (found != m_failures.end() && found->second) std::rethrow_exception(found->second);
}

// The caller holds m_mutex. at() throws for an unknown name, but the names passed here come from
// m_accounts or from tokens issued for its accounts.
std::shared_ptr<IStreamSourceSession> InMemoryStreamSource::SessionFor(const std::string& userName) const {
    const Account& account = m_accounts.at(userName);
    return std::make_shared<Session>(userName, account.IsActive, account.ExpiresAt);
}

Task<StreamSourceLoginResult> InMemoryStreamSource::SignInAsync(StreamSourceLogin login,
                                                                CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    ThrowIfFailing(Operation::SignIn);
    StreamSourceLoginResult result;
    {
        std::lock_guard lock(m_mutex);
        // Counts rejected sign-ins too, but not those stopped by a scripted failure above.
        ++m_signInCount;
        auto found = m_accounts.find(login.UserName);
        if (!login.UserName.empty() && found != m_accounts.end() && found->second.Password == login.Password) {
            // A successful sign-in gets a new token and leaves older ones in place. Wrong details
            // raise no error: the result goes back without a session being put in.
            std::string token = "memory-token-" + std::to_string(m_nextToken++);
            m_tokens[token] = login.UserName;
            result.Session = SessionFor(login.UserName);
            result.SessionToken = token;
        }
    }
    co_return result;
}

Task<std::shared_ptr<IStreamSourceSession>> InMemoryStreamSource::OpenSessionAsync(
    std::optional<std::string> sessionToken, CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    ThrowIfFailing(Operation::OpenSession);
    std::shared_ptr<IStreamSourceSession> session;
    if (sessionToken) {
        std::lock_guard lock(m_mutex);
        auto found = m_tokens.find(*sessionToken);
        if (found != m_tokens.end()) {
            session = SessionFor(found->second);
            // Set here and not by SignInAsync, so a caller has to open a session with its token
            // before a search that requires one. A missing or unknown token yields a null session.
            m_sessionOpened = true;
        }
    }
    co_return session;
}

// The caller holds m_mutex. Items come in the order in which the files were added, which keeps
// paging stable.
std::vector<std::shared_ptr<const IStreamItem>> InMemoryStreamSource::Matching(const std::string& query) const {
    auto words = Words(query);
    std::vector<std::shared_ptr<const IStreamItem>> items;
    for (const auto& entry : m_files) {
        if (Matches(words, entry.Data.Name)) items.push_back(entry.Item);
    }
    return items;
}

Task<StreamSourceSearchResult> InMemoryStreamSource::SearchAsync(std::string query, std::int32_t offset,
                                                                 std::int32_t limit, std::optional<std::string> filter,
                                                                 CancellationToken cancellationToken) {
    if (offset < 0) throw ArgumentOutOfRangeException("offset", "The offset must not be negative.");
    if (limit < 1) throw ArgumentOutOfRangeException("limit", "The limit must be at least 1.");
    cancellationToken.ThrowIfCancellationRequested();
    std::optional<Task<>> gate;
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the gate, so a test can see a search that is still held. The filter is
        // recorded but does not affect the result.
        m_searches.push_back(SearchCall{query, offset, limit, filter});
        if (m_searchGate) gate = m_searchGate->GetTask();
    }
    if (gate) co_await WaitForGate(std::move(*gate), cancellationToken);
    // Checked after the wait, so a failure set while the search is held still takes effect.
    ThrowIfFailing(Operation::Search);
    StreamSourceSearchResult result;
    {
        std::lock_guard lock(m_mutex);
        if (m_requiresSession && !m_sessionOpened) throw InvalidOperationException("No session is open.");
        auto all = Matching(query);
        result.TotalCount = static_cast<std::int32_t>(all.size());
        if (static_cast<std::size_t>(offset) < all.size()) {
            auto first = all.begin() + offset;
            // Compares what is left with the limit, so first + limit cannot pass the end. With 7
            // matches and limit 3, offset 2 gives the items at 2 to 4, while offset 5 leaves 2
            // items and the page stops at the end. TotalCount is 7 in both cases.
            auto last = all.size() - offset > static_cast<std::size_t>(limit) ? first + limit : all.end();
            result.Items.assign(first, last);
        }
    }
    co_return result;
}

Task<std::vector<std::shared_ptr<const ISearchSuggestion>>> InMemoryStreamSource::SuggestAsync(
    std::string query, CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    ThrowIfFailing(Operation::Suggest);
    std::vector<std::shared_ptr<const ISearchSuggestion>> suggestions;
    {
        std::lock_guard lock(m_mutex);
        m_suggestQueries.push_back(query);
        auto scripted = m_suggestions.find(NormalizedQuery(query));
        // A scripted list wins even when it is empty; the names of matching files serve as a
        // fallback, at most 5.
        if (scripted != m_suggestions.end()) {
            for (const auto& text : scripted->second) suggestions.push_back(std::make_shared<Suggestion>(text));
        } else {
            for (const auto& item : Matching(query)) {
                if (suggestions.size() == 5) break;
                suggestions.push_back(std::make_shared<Suggestion>(item->Name()));
            }
        }
    }
    co_return suggestions;
}

Task<ResolvedLink> InMemoryStreamSource::ResolveProtectedLinkAsync(std::shared_ptr<const IStreamItem> item,
                                                                   std::optional<std::string> password,
                                                                   CancellationToken cancellationToken) {
    if (!item) throw ArgumentNullException("item");
    cancellationToken.ThrowIfCancellationRequested();
    ThrowIfFailing(Operation::Resolve);
    ResolvedLink link;
    {
        std::lock_guard lock(m_mutex);
        const std::string key = item->Key();
        auto found = std::find_if(m_files.begin(), m_files.end(),
                                  [&](const Entry& entry) { return entry.Data.Key == key; });
        if (found == m_files.end()) throw ArgumentException("The item is not a file of this source.", "item");
        if (found->Data.Password) {
            if (!password || password->empty()) throw StreamSourceException("The file needs a password.");
            if (*password != *found->Data.Password) throw StreamSourceException("The password is wrong.");
        }
        // Reached after the password checks, so refused calls are not recorded.
        m_resolvedKeys.push_back(key);
        link.Address = found->Data.Address;
    }
    co_return link;
}

void InMemoryStreamSource::AddAccount(std::string userName, std::string password, bool isActive,
                                      std::optional<std::chrono::system_clock::time_point> expiresAt) {
    if (userName.empty()) throw ArgumentException("The user name must not be empty.", "userName");
    std::lock_guard lock(m_mutex);
    // An existing name gets the new data; its tokens stay and open sessions with that data.
    m_accounts[std::move(userName)] = Account{std::move(password), isActive, expiresAt};
}

std::shared_ptr<const InMemoryStreamItem> InMemoryStreamSource::AddFile(File file) {
    if (file.Key.empty()) throw ArgumentException("The file key must not be empty.", "file");
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_files) {
        if (entry.Data.Key == file.Key) throw ArgumentException("A file with this key exists already.", "file");
    }
    const bool isProtected = file.Password.has_value();
    // A protected file's item carries no address, so the address is obtained through
    // ResolveProtectedLinkAsync. The item is built first because file is moved from below.
    auto item = std::make_shared<const InMemoryStreamItem>(
        file.Key, file.Name, file.SizeBytes, isProtected ? std::nullopt : std::optional<std::string>(file.Address),
        isProtected);
    m_files.push_back(Entry{std::move(file), item});
    return item;
}

void InMemoryStreamSource::SetSuggestions(std::string query, std::vector<std::string> texts) {
    std::lock_guard lock(m_mutex);
    m_suggestions[NormalizedQuery(query)] = std::move(texts);
}

void InMemoryStreamSource::SetFailure(Operation operation, std::exception_ptr error) {
    std::lock_guard lock(m_mutex);
    m_failures[operation] = std::move(error);
}

void InMemoryStreamSource::SetRequiresSession(bool requiresSession) {
    std::lock_guard lock(m_mutex);
    m_requiresSession = requiresSession;
}

void InMemoryStreamSource::HoldSearches() {
    std::lock_guard lock(m_mutex);
    if (!m_searchGate) m_searchGate.emplace();
}

void InMemoryStreamSource::ReleaseSearches() {
    std::optional<TaskCompletionSource<>> gate;
    {
        std::lock_guard lock(m_mutex);
        gate.swap(m_searchGate);
    }
    // Outside the lock, as resumed searches lock m_mutex themselves. The swap has already emptied
    // m_searchGate, so new searches run through.
    if (gate) gate->TrySetResult();
}

std::vector<InMemoryStreamSource::SearchCall> InMemoryStreamSource::Searches() const {
    std::lock_guard lock(m_mutex);
    return m_searches;
}

std::vector<std::string> InMemoryStreamSource::SuggestQueries() const {
    std::lock_guard lock(m_mutex);
    return m_suggestQueries;
}

std::vector<std::string> InMemoryStreamSource::ResolvedKeys() const {
    std::lock_guard lock(m_mutex);
    return m_resolvedKeys;
}

std::int32_t InMemoryStreamSource::SignInCount() const {
    std::lock_guard lock(m_mutex);
    return m_signInCount;
}

}  // namespace Tavro::Core::Testing
