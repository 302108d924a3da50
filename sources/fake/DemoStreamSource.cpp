/*
 * Serves the demonstration file list as a stream source. The constructor turns each file into an
 * entry holding its search words, a ready item and the address of its clip, and searching, link
 * resolving and thumbnails look files up there. Names and queries go through the same Words
 * function, so Matches compares like with like. Protected items go out without a link, and
 * ResolveProtectedLinkAsync gives the address once the password fits. The thumbnail sheet is read
 * on demand and cached under a mutex.
 */
#include "sources/fake/DemoStreamSource.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "core/Errors.h"
#include "core/catalogue/StreamSourceException.h"
#include "sources/fake/DemoMediaLocation.h"

namespace Tavro::Sources::Fake {

namespace {

constexpr const char* kSourceId = "demo";
// Written by SignInAsync and expected by OpenSessionAsync; the text after it is the user name.
constexpr const char* kTokenPrefix = "demo-session:";

// Never expires and is always active, so it holds nothing but the name.
class DemoSession final : public Core::IStreamSourceSession {
public:
    explicit DemoSession(std::string userName) : m_userName(std::move(userName)) {}
    std::string UserName() const override { return m_userName; }
    bool IsActive() const override { return true; }
    std::optional<std::chrono::system_clock::time_point> ExpiresAt() const override { return std::nullopt; }

private:
    std::string m_userName;
};

class DemoSuggestion final : public Core::ISearchSuggestion {
public:
    explicit DemoSuggestion(std::string text) : m_text(std::move(text)) {}
    std::string Text() const override { return m_text; }

private:
    std::string m_text;
};

// Lower-case ASCII words; the Czech and Slovak letters fold to their base letters.
std::vector<std::string> Words(const std::string& text) {
    static const std::vector<std::pair<std::string, char>> folds = {
        {"á", 'a'}, {"ä", 'a'}, {"č", 'c'}, {"ď", 'd'}, {"é", 'e'}, {"ě", 'e'}, {"í", 'i'}, {"ĺ", 'l'},
        {"ľ", 'l'}, {"ň", 'n'}, {"ó", 'o'}, {"ô", 'o'}, {"ř", 'r'}, {"ŕ", 'r'}, {"š", 's'}, {"ť", 't'},
        {"ú", 'u'}, {"ů", 'u'}, {"ý", 'y'}, {"ž", 'z'}, {"Á", 'a'}, {"Č", 'c'}, {"Ď", 'd'}, {"É", 'e'},
        {"Ě", 'e'}, {"Í", 'i'}, {"Ň", 'n'}, {"Ó", 'o'}, {"Ř", 'r'}, {"Š", 's'}, {"Ť", 't'}, {"Ú", 'u'},
        {"Ů", 'u'}, {"Ý", 'y'}, {"Ž", 'z'}};
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        // A moved-from string has an unspecified value, so it is cleared before the next word.
        word.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (std::isalnum(c)) {
                word.push_back(static_cast<char>(std::tolower(c)));
            } else {
                // Any other ASCII character ends a word: "The.Ember.Road.2008" gives "the",
                // "ember", "road" and "2008".
                flush();
            }
            ++i;
            continue;
        }
        auto fold = std::find_if(folds.begin(), folds.end(),
                                 [&](const auto& entry) { return text.compare(i, entry.first.size(), entry.first) == 0; });
        if (fold != folds.end()) {
            word.push_back(fold->second);
            i += fold->first.size();
        } else {
            // A byte outside the table is dropped without ending the word, so "Müller" becomes
            // "mller" in names and queries alike.
            ++i;
        }
    }
    flush();
    return words;
}

// Every query word starts a word of the name.
bool Matches(const std::vector<std::string>& query, const std::vector<std::string>& name) {
    // Without this, all_of would be true for no words, and a blank query would match every file.
    if (query.empty()) return false;
    return std::all_of(query.begin(), query.end(), [&](const std::string& q) {
        // rfind from position 0 tests for a prefix only. The query "emb ro" finds "The Ember Road"
        // in either word order, but "oad" does not.
        return std::any_of(name.begin(), name.end(), [&](const std::string& n) { return n.rfind(q, 0) == 0; });
    });
}

}  // namespace

DemoStreamSource::DemoStreamSource() : DemoStreamSource(DemoMediaFolder()) {}

DemoStreamSource::DemoStreamSource(std::filesystem::path mediaFolder) : m_mediaFolder(std::move(mediaFolder)) {
    // The entries point into the shared list, which lives as long as the program.
    for (const auto& file : DemoFiles()) {
        std::string address = FileAddress(m_mediaFolder / file.Clip);
        // The item of a protected file has no link, while the entry below keeps the address for
        // resolving.
        auto link = file.IsProtected ? std::nullopt : std::optional<std::string>(address);
        auto item = std::make_shared<const DemoStreamItem>(file.Key, file.Name, file.SizeBytes, link, file.IsProtected);
        m_entries.push_back(Entry{&file, Words(file.Name), std::move(item), std::move(address)});
    }
    for (const auto& name : DemoTitleNames()) m_titles.emplace_back(name, Words(name));
}

std::string DemoStreamSource::Id() const { return kSourceId; }

const DemoStreamSource::Entry* DemoStreamSource::Find(const std::string& key) const {
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const Entry& entry) { return entry.File->Key == key; });
    return found == m_entries.end() ? nullptr : &*found;
}

Core::Task<Core::StreamSourceLoginResult> DemoStreamSource::SignInAsync(Core::StreamSourceLogin login,
                                                                        CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    Core::StreamSourceLoginResult result;
    // An empty name counts as blank too, as all_of is true for no characters. The result then
    // carries neither session nor token.
    const bool blank = std::all_of(login.UserName.begin(), login.UserName.end(),
                                   [](unsigned char c) { return std::isspace(c); });
    if (!blank) {
        // Any account and password will do: the demonstration has nothing to protect.
        result.Session = std::make_shared<DemoSession>(login.UserName);
        // The name goes in untrimmed, so opening a session from this token gives back exactly the
        // same name.
        result.SessionToken = kTokenPrefix + login.UserName;
    }
    co_return result;
}

Core::Task<std::shared_ptr<Core::IStreamSourceSession>> DemoStreamSource::OpenSessionAsync(
    std::optional<std::string> sessionToken, CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    std::shared_ptr<Core::IStreamSourceSession> session;
    const std::string prefix = kTokenPrefix;
    if (!sessionToken || sessionToken->empty()) {
        session = std::make_shared<DemoSession>("");  // usable without an account
    } else if (sessionToken->size() > prefix.size() && sessionToken->rfind(prefix, 0) == 0) {
        session = std::make_shared<DemoSession>(sessionToken->substr(prefix.size()));
    }
    co_return session;
}

Core::Task<Core::StreamSourceSearchResult> DemoStreamSource::SearchAsync(std::string query, std::int32_t offset,
                                                                         std::int32_t limit,
                                                                         std::optional<std::string>,
                                                                         CancellationToken cancellationToken) {
    if (offset < 0) throw Core::ArgumentOutOfRangeException("offset", "The offset must not be negative.");
    if (limit < 1) throw Core::ArgumentOutOfRangeException("limit", "The limit must be at least 1.");
    cancellationToken.ThrowIfCancellationRequested();
    const auto words = Words(query);
    Core::StreamSourceSearchResult result;
    std::int32_t matched = 0;
    for (const auto& entry : m_entries) {
        if (!Matches(words, entry.Words)) continue;
        // With offset 10 and limit 5, the matches numbered 10 to 14 from zero are returned. The
        // loop still runs to the end, because TotalCount covers the matches outside the page too.
        if (matched >= offset && static_cast<std::int32_t>(result.Items.size()) < limit) {
            result.Items.push_back(entry.Item);
        }
        ++matched;
    }
    result.TotalCount = matched;
    co_return result;
}

Core::Task<std::vector<std::shared_ptr<const Core::ISearchSuggestion>>> DemoStreamSource::SuggestAsync(
    std::string query, CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    const auto words = Words(query);
    std::vector<std::shared_ptr<const Core::ISearchSuggestion>> suggestions;
    for (const auto& [name, nameWords] : m_titles) {
        // Stops at the limit in table order, so film titles take the places before series.
        if (suggestions.size() == MaxSuggestions) break;
        if (Matches(words, nameWords)) suggestions.push_back(std::make_shared<DemoSuggestion>(name));
    }
    co_return suggestions;
}

Core::Task<Core::ResolvedLink> DemoStreamSource::ResolveProtectedLinkAsync(
    std::shared_ptr<const Core::IStreamItem> item, std::optional<std::string> password,
    CancellationToken cancellationToken) {
    if (!item) throw Core::ArgumentNullException("item");
    cancellationToken.ThrowIfCancellationRequested();
    // Only the key of the given item is used; protection and address come from this source's own
    // entry.
    const Entry* entry = Find(item->Key());
    if (!entry) throw Core::ArgumentException("The item is not a file of the demonstration source.", "item");
    // For an unprotected file a password is ignored. For a protected one, a missing and a wrong
    // password give different messages.
    if (entry->File->IsProtected) {
        if (!password || password->empty()) throw Core::StreamSourceException("This file is protected by a password.");
        if (*password != DemoFilePassword) throw Core::StreamSourceException("The password is not right.");
    }
    Core::ResolvedLink link;
    link.Address = entry->Address;
    co_return link;
}

Core::Task<std::optional<Core::ThumbnailSheet>> DemoStreamSource::GetThumbnailAsync(
    std::shared_ptr<const Core::IStreamItem> item, CancellationToken cancellationToken) {
    if (!item) throw Core::ArgumentNullException("item");
    cancellationToken.ThrowIfCancellationRequested();
    std::optional<Core::ThumbnailSheet> sheet;
    // An unknown item gets no sheet, and this is not an error. Every known item shares the same
    // sheet.
    if (!Find(item->Key())) co_return sheet;
    {
        // The lock ends with this block, before the co_await: a mutex must be released by the
        // thread that took it, and the coroutine may resume on another.
        std::lock_guard lock(m_sheetMutex);
        sheet = m_sheet;
    }
    if (sheet) co_return sheet;

    // Beyond this point the coroutine still uses members, so the source must outlive the task.
    co_await Core::ResumeBackground();
    std::ifstream file(m_mediaFolder / DemoThumbnailSheet, std::ios::binary);
    // Failures are not cached, so a later call tries the file again.
    if (!file) co_return sheet;
    Core::ThumbnailSheet read;
    read.Image.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    read.Count = DemoThumbnailFrames;
    if (read.Image.empty()) co_return sheet;
    {
        std::lock_guard lock(m_sheetMutex);
        // Copied, because the original is moved into the result below. Two first calls may both
        // read the file; the later one then replaces the cached sheet.
        m_sheet = read;
    }
    sheet = std::move(read);
    co_return sheet;
}

}  // namespace Tavro::Sources::Fake
