#pragma once

// Subtitles from the OpenSubtitles REST API (v1).
//
// - Options: the host's configured access key, account and client name (none: the provider
//   offers nothing, logs that the service is not set up, and a download fails with
//   OpenSubtitlesException). The viewer's own account in the credential store
//   (SubtitleApiKeySetting, SubtitleUserNameSetting, SubtitlePasswordSetting) is read on every
//   call and wins over the configured one: a stored access key over the configured key, a stored
//   user name and password (both present) over the configured pair.
// - Session: one log-in per account, its token kept until five minutes before it expires (the
//   token's "exp", else twelve hours); later requests go to the server the log-in names (a host
//   of opensubtitles.com only) with the token. Log-ins are at least a second apart; a refused
//   log-in (401) is never sent again with the same account. A 401 on a later call logs in once
//   more and retries once.
// - Search: by IMDb id, else TMDb id, else the title text, with season and episode, the wanted
//   languages and the file hash (see detail/SearchQuery.h); without an account it searches with
//   the access key alone. Results are ranked (hash match, wanted language, trusted, human
//   translation, downloads). Download asks the service for a temporary link to the file in SRT
//   form; the player fetches it into its cache under SubtitleFiles' name (the service's file name
//   never reaches a path). A download needs an account.
// - Limits: 429 answers block every request for the time the service asks (Retry-After, else
//   ratelimit-reset) and 406 "quota used up" blocks downloads of that account until the quota's
//   reset time; both fail at once with OpenSubtitlesException whose message says how long.
//   Other failed answers raise OpenSubtitlesException with the service's message; transport
//   failures raise HttpRequestException. The key, the password and tokens are never logged or put
//   into a message.
// - Thread-safe; tasks complete on the HTTP client's threads.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/http/IHttpClient.h"
#include "core/settings/ISettingsStore.h"
#include "core/subtitles/ISubtitleProvider.h"
#include "core/subtitles/SubtitleSearchResult.h"
#include "subtitles/opensubtitles/OpenSubtitlesAccountSettings.h"
#include "subtitles/opensubtitles/OpenSubtitlesCandidate.h"
#include "subtitles/opensubtitles/OpenSubtitlesException.h"
#include "subtitles/opensubtitles/OpenSubtitlesOptions.h"

namespace Tavro::Subtitles::OpenSubtitles {

namespace detail {
struct ProviderState;
}

class OpenSubtitlesProvider final : public Core::ISubtitleProvider {
public:
    using CancellationToken = Core::CancellationToken;
    template <class T = void>
    using Task = Core::Task<T>;
    using Candidates = std::vector<std::shared_ptr<const Core::ISubtitleCandidate>>;

    // Outcomes of TestSubtitleAccountAsync.
    static constexpr std::int32_t AccountAccepted = 0;    // the service logged the account in
    static constexpr std::int32_t AccountRefused = 1;     // a value is blank, or the service refused the key or account
    static constexpr std::int32_t AccountNotChecked = 2;  // the service could not be asked (network, its failure, limits)

    // `settingsStore` holds the viewer's account; `options` come from the configuration (none: not
    // set up); `httpClient` is the application's shared client. Registers the client (weakly:
    // while it lives) for TestSubtitleAccountAsync.
    OpenSubtitlesProvider(std::shared_ptr<Core::ISettingsStore> settingsStore, std::optional<OpenSubtitlesOptions> options,
                          std::shared_ptr<Core::IHttpClient> httpClient);
    ~OpenSubtitlesProvider() override;
    OpenSubtitlesProvider(const OpenSubtitlesProvider&) = delete;
    OpenSubtitlesProvider& operator=(const OpenSubtitlesProvider&) = delete;

    // "OpenSubtitles".
    std::string Name() const override;
    // False when the provider was made without options and offers nothing.
    bool IsConfigured() const noexcept;

    // Candidates (OpenSubtitlesCandidate) best first; empty when nothing matches, the request holds
    // nothing to search by, or the provider is not set up.
    Task<Candidates> SearchAsync(Core::SubtitleSearchRequest request, CancellationToken cancellationToken = {}) override;
    // The temporary link of the candidate's file. A candidate of another provider whose Id is not a
    // file id is an argument error ("candidate").
    Task<Core::SubtitleDownload> DownloadAsync(std::shared_ptr<const Core::ISubtitleCandidate> candidate,
                                               CancellationToken cancellationToken = {}) override;

    // The player's list entries for the candidates: in SubtitleRanking order for the duration,
    // each with its display name, language, match figure and candidate.
    static std::vector<Core::SubtitleSearchResult> ToSearchResults(const Candidates& candidates,
                                                                   std::optional<std::chrono::milliseconds> duration);

    // The account step's test: logs in with the options' key and account through the client
    // registered last (by a provider or UseAccountTestClient) and yields AccountAccepted,
    // AccountRefused or AccountNotChecked. Stores nothing; the password is never logged. Without
    // a registered client: InvalidOperationException.
    static Task<std::int32_t> TestSubtitleAccountAsync(OpenSubtitlesOptions options,
                                                       CancellationToken cancellationToken = {});
    // The same through the given client.
    static Task<std::int32_t> TestSubtitleAccountAsync(OpenSubtitlesOptions options,
                                                       std::shared_ptr<Core::IHttpClient> httpClient,
                                                       CancellationToken cancellationToken = {});
    // Registers the client (kept alive) that TestSubtitleAccountAsync(options) uses.
    static void UseAccountTestClient(std::shared_ptr<Core::IHttpClient> httpClient);

private:
    std::shared_ptr<detail::ProviderState> m_state;
};

}  // namespace Tavro::Subtitles::OpenSubtitles
