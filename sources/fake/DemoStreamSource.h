#pragma once

// The demonstration stream source: no account and no network. Any non-empty user name signs in,
// and a session is open even without a token. Searches find release-style files for the titles of
// the demonstration catalogue; every link is a file:// address of a short clip in the
// demonstration media folder (made by the build). Protected files resolve with the password
// "demo". Every file has the same preview sheet (six frames of the clip). Stateless apart from its fixed file table, so calls may come from any thread at once;
// every task completes before it is returned.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/IStreamSource.h"
#include "core/catalogue/IStreamThumbnailProvider.h"
#include "sources/fake/DemoFiles.h"
#include "sources/fake/DemoStreamItem.h"

namespace Tavro::Sources::Fake {

class DemoStreamSource final : public Core::IStreamSource, public Core::IStreamThumbnailProvider {
public:
    using CancellationToken = Core::CancellationToken;
    template <class T = void>
    using Task = Core::Task<T>;

    // Clips from the demonstration media folder (DemoMediaFolder()).
    DemoStreamSource();
    // Clips from `mediaFolder`.
    explicit DemoStreamSource(std::filesystem::path mediaFolder);

    std::string Id() const override;
    Task<Core::StreamSourceLoginResult> SignInAsync(Core::StreamSourceLogin login,
                                                    CancellationToken cancellationToken = {}) override;
    Task<std::shared_ptr<Core::IStreamSourceSession>> OpenSessionAsync(
        std::optional<std::string> sessionToken, CancellationToken cancellationToken = {}) override;
    Task<Core::StreamSourceSearchResult> SearchAsync(std::string query, std::int32_t offset, std::int32_t limit,
                                                     std::optional<std::string> filter = std::nullopt,
                                                     CancellationToken cancellationToken = {}) override;
    Task<std::vector<std::shared_ptr<const Core::ISearchSuggestion>>> SuggestAsync(
        std::string query, CancellationToken cancellationToken = {}) override;
    Task<Core::ResolvedLink> ResolveProtectedLinkAsync(std::shared_ptr<const Core::IStreamItem> item,
                                                       std::optional<std::string> password,
                                                       CancellationToken cancellationToken = {}) override;

    // None when the item is not one of this source's files or the sheet is missing.
    Task<std::optional<Core::ThumbnailSheet>> GetThumbnailAsync(std::shared_ptr<const Core::IStreamItem> item,
                                                                CancellationToken cancellationToken = {}) override;

    const std::filesystem::path& MediaFolder() const { return m_mediaFolder; }

    // Suggestions per query at most.
    static constexpr std::size_t MaxSuggestions = 10;

private:
    struct Entry {
        const DemoFile* File;
        std::vector<std::string> Words;
        std::shared_ptr<const DemoStreamItem> Item;
        std::string Address;
    };

    const Entry* Find(const std::string& key) const;

    std::filesystem::path m_mediaFolder;
    std::vector<Entry> m_entries;
    std::vector<std::pair<std::string, std::vector<std::string>>> m_titles;  // name, its words
    std::mutex m_sheetMutex;
    std::optional<Core::ThumbnailSheet> m_sheet;  // read on first use
};

}  // namespace Tavro::Sources::Fake
