/*
 * Searches the subtitle service, obtains download links and checks typed accounts. A search or
 * download reads the account from the settings store, obtains a session through a one-at-a-time
 * log-in gate, sends its request through a common exchange and turns the parsed answer into
 * candidates or a link. A 401 on a session's token leads to one renewal and one repeat. Refused
 * accounts, used-up quotas and busy periods are kept in a shared state, so later calls fail or
 * fall back without asking the service again. The account test runs the same log-in on a state of
 * its own.
 */
#include "subtitles/opensubtitles/OpenSubtitlesProvider.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/Errors.h"
#include "core/async/AsyncSemaphore.h"
#include "core/subtitlelogic/Sha256.h"
#include "core/subtitlelogic/SubtitleRanking.h"
#include "subtitles/opensubtitles/detail/Answers.h"
#include "subtitles/opensubtitles/detail/SearchQuery.h"

#ifndef TAVRO_OPENSUBTITLES_CLIENT_VERSION
// Stands in when the build passes no version; it ends up in the User-Agent header after " v".
#define TAVRO_OPENSUBTITLES_CLIENT_VERSION "0.0.0"
#endif

namespace Tavro::Subtitles::OpenSubtitles {
namespace detail {

using Core::CancellationToken;
using Core::HttpRequest;
using Core::HttpResponse;
using Core::Task;
using SteadyTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;
using std::chrono::milliseconds;

// A log-in that names this host keeps the configured base address, so a client pointed at a local
// server stays there.
constexpr std::string_view DefaultHost = "api.opensubtitles.com";
constexpr std::chrono::seconds LoginSpacing{1};
// Used only when no expiry can be read from the token itself.
constexpr std::chrono::hours AssumedTokenLifetime{12};
// Renewing ahead of the expiry keeps a request from setting out with a token that lapses on the
// way.
constexpr std::chrono::minutes RenewBeforeExpiry{5};

// A download fails with this text both when there are no options at all and when no access key is
// found.
const char* const NotSetUpMessage = "The subtitle service is not set up.";
const char* const RefusedAccountMessage = "The subtitle service refused the account; check the user name and password.";
const char* const RefusedKeyMessage = "The subtitle service refused the access key.";

// Strips spaces, tabs and line ends only; text made of nothing else becomes empty, which IsBlank
// builds on.
std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

bool IsBlank(const std::string& text) { return Trim(text).empty(); }

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithIgnoreCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // The cast matters: tolower is undefined for the negative values a plain char can hold.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// An absolute http(s) address with a host.
bool IsHttpAddress(const std::string& address) {
    // The length of the matched scheme, which is where the host has to begin.
    std::size_t rest = 0;
    if (StartsWithIgnoreCase(address, "https://")) rest = 8;
    else if (StartsWithIgnoreCase(address, "http://")) rest = 7;
    else return false;
    return address.size() > rest && address[rest] != '/' &&
           std::none_of(address.begin(), address.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

std::string NormalizeBaseAddress(std::string address, const char* paramName) {
    address = Trim(address);
    while (!address.empty() && address.back() == '/') address.pop_back();
    if (!IsHttpAddress(address)) throw Core::ArgumentException("The base address must be an absolute http(s) address.", paramName);
    return address;
}

// The credentials of one operation. Coroutines take it by value, so a change in the settings store
// does not reach a call already under way.
struct Account {
    std::string ApiKey;
    std::string UserName;
    std::string Password;

    // The access key is not part of this test; callers check it on their own, since a search can
    // run on the key alone.
    bool CanLogIn() const { return !IsBlank(UserName) && !IsBlank(Password); }
    // Identifies the account in the session bookkeeping without keeping its secrets in clear.
    std::string Fingerprint() const {
        // The zero bytes keep the fields apart: without them user "ab" with password "c" would
        // give the same digest as "a" with "bc". Changing any of the three values gives a new
        // fingerprint, and with it a clean slate for refusals and quota blocks.
        std::string material = ApiKey;
        material += '\0';
        material += UserName;
        material += '\0';
        material += Password;
        return Core::Sha256::HexDigest(material);
    }
};

// Token and address belong together, because a log-in may name another server for the account's
// requests.
struct Session {
    std::string Token;
    std::string BaseAddress;
};

// Keeps log-ins at least LoginSpacing apart: each log-in reserves the next free moment.
struct LoginPacer {
    std::mutex Mutex;
    std::optional<SteadyTime> Last;

    // Returns how long the caller has to wait for its slot. Three calls at the same moment get 0,
    // 1000 and 2000 ms, as each moves Last on by one second. A slot stays used even if the caller
    // is cancelled while waiting.
    milliseconds Reserve(const Core::IClock& clock) {
        std::lock_guard lock(Mutex);
        const SteadyTime now = clock.SteadyNow();
        const SteadyTime slot = Last ? std::max(now, *Last + LoginSpacing) : now;
        Last = slot;
        return std::chrono::duration_cast<milliseconds>(slot - now);
    }
};

// Until is wall time, unlike the other deadlines here, because the service states the reset as a
// calendar moment.
struct QuotaBlock {
    WallTime Until;
    std::string Message;
};

}  // namespace detail

// Everything the calls of one provider share. Each coroutine holds its own shared_ptr to it, so a
// running call can outlast the provider. The members before the mutex are set up before the first
// request; the ones after it change during use and are touched only under the lock.
struct detail::ProviderState {
    std::shared_ptr<Core::ISettingsStore> Store;
    std::optional<OpenSubtitlesOptions> Options;
    std::shared_ptr<Core::IHttpClient> Http;
    Core::Logger Log;
    std::shared_ptr<Core::IClock> Clock;
    std::string UserAgent;
    std::shared_ptr<LoginPacer> Pacer = std::make_shared<LoginPacer>();
    // One permit, held across the awaited log-in. The mutex below cannot do this job, since it
    // must not be held over a co_await.
    Core::AsyncSemaphore LoginGate{1};

    // Guards the members that follow. It is held for short blocks without a co_await, and
    // LoginGate is entered before it, not while it is held.
    std::mutex Mutex;
    std::string SessionAccount;  // fingerprint of the account the session belongs to
    std::optional<Session> Current;
    // Has a meaning only while Current is set; from this moment on the session counts as used up.
    SteadyTime RenewAt{};
    // Fingerprints answered with 401 at log-in. Entries stay as long as this state does, so the
    // way out is a changed key, user name or password.
    std::set<std::string> RefusedAccounts;
    // Applies to every request of this state, whichever account it carries.
    std::optional<SteadyTime> BusyUntil;
    // Keyed by account fingerprint, so switching to another account lifts the block at once.
    std::map<std::string, QuotaBlock> QuotaBlocks;
    // Keeps the warning about a refused account from being logged on each search.
    bool ReportedAnonymousSearch = false;
};

namespace detail {
namespace {

// Builds the state from raw options and throws an ArgumentException when a base address is
// unusable. The store may be null as long as ReadAccountAsync is not called on the result, which
// is how the account test uses it.
std::shared_ptr<ProviderState> MakeState(std::shared_ptr<Core::ISettingsStore> store,
                                         std::optional<OpenSubtitlesOptions> options,
                                         std::shared_ptr<Core::IHttpClient> http) {
    auto state = std::make_shared<ProviderState>();
    std::shared_ptr<Core::LoggerFactory> loggers =
        options && options->LoggerFactory ? options->LoggerFactory : Core::LoggerFactory::Default();
    state->Log = loggers ? loggers->CreateLogger("OpenSubtitlesProvider") : Core::Logger::Null();
    state->Clock = options && options->Clock ? options->Clock : Core::Clock::Current();
    if (options) {
        options->BaseAddress = NormalizeBaseAddress(options->BaseAddress, "options");
        // Host names are trimmed and lowercased into a new map. If two of them become equal that
        // way, the later one in map order wins.
        std::map<std::string, std::string> hosts;
        for (const auto& [host, address] : options->HostAddresses) {
            std::string name = Trim(host);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            hosts[name] = NormalizeBaseAddress(address, "options");
        }
        options->HostAddresses = std::move(hosts);
        const std::string client = Trim(options->ClientText);
        // The literals around the version macro join at compile time, so a blank client text with
        // the fallback version gives "Tavro v0.0.0".
        state->UserAgent = (client.empty() ? std::string("Tavro") : client) + " v" TAVRO_OPENSUBTITLES_CLIENT_VERSION;
    }
    state->Store = std::move(store);
    state->Options = std::move(options);
    state->Http = std::move(http);
    return state;
}

// Replaces any secret of the account, and the session token, that an answer or a transport
// message echoes.
std::string Scrub(std::string text, const Account& account, const std::string& token) {
    for (const std::string* secret : {&account.ApiKey, &account.Password, &token}) {
        // An empty token, as during a log-in, would match at every position, and very short values
        // would blank out ordinary words.
        if (secret->size() < 4) continue;
        // The search goes on behind the three asterisks just written, so a replacement is not
        // scanned again. With the token "abcd", the text "x abcd y" is hit at 2, becomes "x *** y"
        // and is searched on from 5.
        for (std::size_t at = text.find(*secret); at != std::string::npos; at = text.find(*secret, at + 3)) {
            text.replace(at, secret->size(), "***");
        }
    }
    return text;
}

// Waits on the given clock, so tests with their own clock need no real time. A zero or negative
// delay returns at once, but only after the cancellation check.
Task<> DelayAsync(std::shared_ptr<Core::IClock> clock, milliseconds delay, CancellationToken token) {
    token.ThrowIfCancellationRequested();
    if (delay <= milliseconds::zero()) co_return;
    Core::TaskCompletionSource<> source;
    const auto timer = clock->Schedule(clock->SteadyNow() + delay, [source]() mutable { source.TrySetResult(); });
    // Timer and cancellation race for the same source. Cancellation ends the wait only when the
    // clock reports that it took the timer back; otherwise the timer's own result stands. The
    // registration is a named local so that it lives across the wait.
    Core::CancellationRegistration registration = token.Register([source, clock, timer]() mutable {
        if (clock->Cancel(timer)) source.TrySetCanceled();
    });
    Task<> waiting = source.GetTask();
    co_await waiting;
}

// Takes the first usable header, Retry-After before ratelimit-reset, and limits it to between one
// second and one hour. "0" gives 1 s, "30" gives 30 s and "7200" gives one hour; with no usable
// header the wait is 1 s.
milliseconds RetryWait(const HttpResponse& response) {
    for (const char* header : {"Retry-After", "ratelimit-reset"}) {
        const auto value = response.Headers.Get(header);
        if (!value) continue;
        const std::string text = Trim(*value);
        // Only whole seconds of up to six digits count, which keeps stoll in range. The date form
        // of Retry-After fails this test and the next header is tried.
        if (text.empty() || text.size() > 6 ||
            !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
            continue;
        }
        return std::clamp<milliseconds>(std::chrono::seconds(std::stoll(text)), std::chrono::seconds(1),
                                        std::chrono::hours(1));
    }
    return std::chrono::seconds(1);
}

std::string BusyMessage(milliseconds wait) {
    // Rounds up, so the viewer is not told to come back too early: 1500 ms gives 2 seconds and
    // 1000 ms gives 1. A remainder of 0 ms still reads as 1 second.
    const auto seconds = std::max<long long>(1, (wait.count() + 999) / 1000);
    return "The subtitle service is receiving too many requests; try again in " + std::to_string(seconds) +
           (seconds == 1 ? " second." : " seconds.");
}

// Fails with status 429 without touching the network while the wait lasts, and clears the deadline
// once it has passed.
void ThrowIfBusy(ProviderState& s) {
    std::lock_guard lock(s.Mutex);
    if (!s.BusyUntil) return;
    const SteadyTime now = s.Clock->SteadyNow();
    if (now >= *s.BusyUntil) {
        s.BusyUntil.reset();
        return;
    }
    throw OpenSubtitlesException(BusyMessage(std::chrono::duration_cast<milliseconds>(*s.BusyUntil - now)), 429);
}

// Needs s.Options to be set. Without a session the request carries the access key alone, which is
// how log-ins and anonymous searches go out.
HttpRequest BuildRequest(const ProviderState& s, std::string method, std::string url, const Account& account,
                         const std::optional<Session>& session, std::optional<std::string> json) {
    HttpRequest request;
    request.Method = std::move(method);
    request.Url = std::move(url);
    request.Headers.Set("Api-Key", account.ApiKey);
    request.Headers.Set("User-Agent", s.UserAgent);
    request.Headers.Set("Accept", "application/json");
    if (session) request.Headers.Set("Authorization", "Bearer " + session->Token);
    if (json) {
        request.Content = Core::HttpContent::Json(std::move(*json));
        request.Headers.Set("Content-Type", "application/json");
    }
    request.Timeout = s.Options->RequestTimeout;
    request.MaxResponseBodyBytes = s.Options->MaxAnswerBytes;
    // The key, the password and the token go only where the base-address rules allow: a redirect
    // to another host is not followed but taken as the answer (a failed one).
    request.MaxRedirects = 0;
    return request;
}

// One exchange; a 429 answer blocks every request for the time the service asks and fails.
Task<HttpResponse> ExchangeAsync(std::shared_ptr<ProviderState> s, HttpRequest request, std::string operation,
                                 Account account, std::string sessionToken, CancellationToken token) {
    // Checked before each send, so a repeat after a 401 or a log-in also stops here while the
    // service is busy.
    ThrowIfBusy(*s);
    HttpResponse response;
    // The error is copied out of the handler and thrown anew, because its text may echo a secret.
    // Status and kind are kept; exceptions of other types pass through unchanged.
    std::optional<std::string> failure;
    std::optional<int> failureStatus;
    Core::HttpRequestError failureKind = Core::HttpRequestError::Unknown;
    try {
        Task<HttpResponse> sending = s->Http->SendAsync(std::move(request), token);
        response = co_await sending;
    } catch (const Core::HttpRequestException& error) {
        failure = Scrub(error.what(), account, sessionToken);
        failureStatus = error.StatusCode();
        failureKind = error.RequestError();
    }
    if (failure) {
        s->Log.Warning("Subtitle service {Operation} failed: {Reason}", operation, *failure);
        throw Core::HttpRequestException(*failure, failureStatus, failureKind);
    }
    s->Log.Debug("Subtitle service {Operation} answered {Status}", operation, response.StatusCode);
    // The one status handled here. All others, 401 included, go back to the caller, since their
    // meaning depends on the operation.
    if (response.StatusCode == 429) {
        const milliseconds wait = RetryWait(response);
        {
            std::lock_guard lock(s->Mutex);
            // The latest answer replaces an earlier deadline. A Retry-After of 30 makes the calls
            // of the next 30 seconds fail in ThrowIfBusy.
            s->BusyUntil = s->Clock->SteadyNow() + wait;
        }
        s->Log.Warning("Subtitle service asks to wait {Wait} ms after {Operation}", wait.count(), operation);
        throw OpenSubtitlesException(BusyMessage(wait), 429);
    }
    co_return response;
}

// The exception for a failed answer that no rule of its own covers.
OpenSubtitlesException ServiceError(const HttpResponse& response, const std::string& operation, const Account& account,
                                    const std::string& sessionToken) {
    // Builds the message from a fixed sentence for the kind of status and appends the service's
    // own words, scrubbed, if it sent any. A 403 is blamed on the access key, 500 and above on the
    // service, and the rest name the operation and the status.
    const ServiceFailure failure = ParseFailure(response.Body);
    const std::string detail = Scrub(failure.Message, account, sessionToken);
    std::string message;
    if (response.StatusCode == 403) {
        message = RefusedKeyMessage;
    } else if (response.StatusCode >= 500) {
        message = "The subtitle service is not available at the moment (status " + std::to_string(response.StatusCode) + ").";
    } else {
        message = "The subtitle service could not complete the " + operation + " (status " +
                  std::to_string(response.StatusCode) + ").";
    }
    if (!detail.empty()) message += " " + detail;
    return OpenSubtitlesException(message, response.StatusCode);
}

// The base address for the host a log-in names: the configured address for the default host or
// none, a listed address, https://<host>/api/v1 for another host of opensubtitles.com; any other
// host is not followed.
std::string BaseAddressFor(const ProviderState& s, const std::string& host) {
    const OpenSubtitlesOptions& options = *s.Options;
    if (host.empty() || host == DefaultHost) return options.BaseAddress;
    // Listed hosts come before the pattern check, so a configured address may lie outside the
    // service's own domain.
    if (const auto listed = options.HostAddresses.find(host); listed != options.HostAddresses.end()) return listed->second;
    // Allowing only these characters keeps a slash, colon or at sign out, so the name cannot bring
    // a path, port or user part into the address built from it.
    const bool wellFormed = std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
    // The leading dot matters: a name that merely ends in the same letters, without the dot before
    // them, is not taken as a subdomain.
    const std::string suffix = ".opensubtitles.com";
    const bool ours = host == "opensubtitles.com" ||
                      (host.size() > suffix.size() && host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0);
    if (wellFormed && ours) return "https://" + host + "/api/v1";
    s.Log.Warning("Subtitle service named an unknown server {Host}; staying with the configured one",
                  CleanMessage(host));
    return options.BaseAddress;
}

// Logs in; none when the service refused the account (401).
Task<std::optional<Session>> LogInAsync(std::shared_ptr<ProviderState> s, Account account, CancellationToken token) {
    // Each log-in takes its slot before anything is sent, whatever its outcome.
    const milliseconds wait = s->Pacer->Reserve(*s->Clock);
    if (wait > milliseconds::zero()) {
        Task<> pacing = DelayAsync(s->Clock, wait, token);
        co_await pacing;
    }
    nlohmann::json body = nlohmann::json::object();
    // The name is trimmed, but the password goes out exactly as given, because spaces may belong
    // to it.
    body["username"] = Trim(account.UserName);
    body["password"] = account.Password;
    // Log-ins go to the configured address, not to the server an earlier log-in named, and carry
    // no session.
    HttpRequest request =
        BuildRequest(*s, "POST", s->Options->BaseAddress + "/login", account, std::nullopt, body.dump());
    Task<HttpResponse> exchange = ExchangeAsync(s, std::move(request), "log-in", account, std::string(), token);
    const HttpResponse response = co_await exchange;
    // A refusal is a result and not an exception, so the caller can remember it. The other
    // failures throw and leave the account free to be tried again.
    if (response.StatusCode == 401) co_return std::nullopt;
    if (!response.IsSuccessStatusCode()) throw ServiceError(response, "log-in", account, std::string());
    const auto answer = ParseLogin(response.Body);
    if (!answer) throw OpenSubtitlesException("The subtitle service's log-in answer could not be read.", response.StatusCode);
    Session session;
    session.Token = answer->Token;
    session.BaseAddress = BaseAddressFor(*s, answer->BaseHost);
    co_return session;
}

// Has three states: a session, a refusal, or neither. Neither means the account lacks a user name
// or password, so no log-in was tried.
struct SessionResult {
    std::optional<Session> Value;
    bool Refused = false;
};

// Leaves the log-in gate on every path. Call Release before co_return: the awaiting coroutine may
// resume inside the co_return, before this frame's locals are gone.
struct GateRelease {
    // Not owning; the coroutine's shared_ptr to the state keeps the gate alive.
    Core::AsyncSemaphore* Gate;
    bool Held = true;
    void Release() {
        if (!Held) return;
        Held = false;
        Gate->Release();
    }
    // Covers the paths that leave by exception, such as a failed or cancelled log-in. After an
    // explicit Release it does nothing.
    ~GateRelease() { Release(); }
};

// The account's session: the kept one while it is fresh (and is not `staleToken`, which the
// service just refused), else a new log-in. Log-ins are one at a time; a refused account is never
// sent again.
Task<SessionResult> EnsureSessionAsync(std::shared_ptr<ProviderState> s, Account account,
                                       std::optional<std::string> staleToken, CancellationToken token) {
    // A search then goes on with the access key alone; a download has already refused such an
    // account before it gets here.
    if (!account.CanLogIn()) co_return SessionResult();
    const std::string fingerprint = account.Fingerprint();
    // Looks up what is already known about the account, under the lock: a refusal, a usable
    // session, or nothing. A kept token that differs from `staleToken` means another call has
    // renewed it in the meantime, so it can be used without a further log-in.
    const auto kept = [&]() -> std::optional<SessionResult> {
        std::lock_guard lock(s->Mutex);
        if (s->RefusedAccounts.count(fingerprint) != 0) return SessionResult{std::nullopt, true};
        if (s->SessionAccount == fingerprint && s->Current && s->Clock->SteadyNow() < s->RenewAt &&
            (!staleToken || s->Current->Token != *staleToken)) {
            return SessionResult{s->Current, false};
        }
        return std::nullopt;
    };
    // The first look avoids the gate, so calls with a fresh session do not queue behind a log-in.
    if (auto result = kept()) co_return *result;

    Task<> entering = s->LoginGate.WaitAsync(token);
    co_await entering;
    GateRelease release{&s->LoginGate};
    // Looks again, since the state may have changed while waiting at the gate. If two searches
    // start without a session, both miss the first look; one logs in, and the other finds that
    // session here.
    if (auto result = kept()) {
        release.Release();
        co_return *result;
    }

    // If this throws, the kept state is unchanged and the gate is left by the destructor of
    // `release`.
    Task<std::optional<Session>> login = LogInAsync(s, account, token);
    std::optional<Session> session = co_await login;
    SessionResult result;
    {
        std::lock_guard lock(s->Mutex);
        if (!session) {
            s->RefusedAccounts.insert(fingerprint);
            // Drops the session only if it belongs to this account; one kept for another account
            // stays.
            if (s->SessionAccount == fingerprint) s->Current.reset();
            result.Refused = true;
        } else {
            // An expiry 24 hours ahead gives a renewal after 23 h 55 min, and a token without one
            // is renewed after 11 h 55 min. An expiry 3 minutes ahead would give minus 2 minutes
            // and is raised to one minute, so that not every call logs in anew.
            const auto expiry = TokenExpiry(session->Token);
            auto lifetime = expiry ? std::chrono::duration_cast<milliseconds>(*expiry - s->Clock->WallNow())
                                   : std::chrono::duration_cast<milliseconds>(AssumedTokenLifetime);
            lifetime = std::max<milliseconds>(lifetime - RenewBeforeExpiry, std::chrono::minutes(1));
            s->SessionAccount = fingerprint;
            s->Current = session;
            // The wall-clock lifetime becomes a steady-clock deadline, so later changes of the
            // system time do not move it.
            s->RenewAt = s->Clock->SteadyNow() + lifetime;
            result.Value = session;
        }
    }
    release.Release();
    if (result.Refused) s->Log.Warning("Subtitle service refused the account; it is not sent again until it changes");
    else s->Log.Information("Logged in to the subtitle service");
    co_return result;
}

// Merges the stored account over the configured one. The store is read on each call, so a newly
// saved account takes effect without restarting. Callers must have checked that Options is set.
Task<Account> ReadAccountAsync(std::shared_ptr<ProviderState> s, CancellationToken token) {
    Account account;
    account.ApiKey = Trim(s->Options->ApiKey);
    account.UserName = Trim(s->Options->UserName);
    account.Password = s->Options->Password;

    Task<std::optional<std::string>> readingKey = s->Store->GetValueAsync(std::string(SubtitleApiKeySetting), token);
    const std::optional<std::string> key = co_await readingKey;
    Task<std::optional<std::string>> readingUser = s->Store->GetValueAsync(std::string(SubtitleUserNameSetting), token);
    const std::optional<std::string> user = co_await readingUser;
    Task<std::optional<std::string>> readingPassword =
        s->Store->GetValueAsync(std::string(SubtitlePasswordSetting), token);
    const std::optional<std::string> password = co_await readingPassword;

    // The stored key replaces the configured one on its own, whether or not a user name is stored.
    if (key && !IsBlank(*key)) account.ApiKey = Trim(*key);
    // User name and password are taken only as a pair. With a stored name but no stored password,
    // both come from the options, so the name of one account is not sent with the password of
    // another.
    if (user && password && !IsBlank(*user) && !IsBlank(*password)) {
        account.UserName = Trim(*user);
        account.Password = *password;
    }
    co_return account;
}

// Repeats the remembered quota message with status 406 without asking the service, and forgets the
// block once its reset time has come.
void ThrowIfQuotaUsedUp(ProviderState& s, const std::string& fingerprint) {
    std::lock_guard lock(s.Mutex);
    const auto block = s.QuotaBlocks.find(fingerprint);
    if (block == s.QuotaBlocks.end()) return;
    if (s.Clock->WallNow() >= block->second.Until) {
        s.QuotaBlocks.erase(block);
        return;
    }
    throw OpenSubtitlesException(block->second.Message, 406);
}

std::string QuotaMessage(const ServiceFailure& failure) {
    std::string message = failure.Message.empty() ? "The subtitle download quota of the account is used up."
                                                  : failure.Message;
    // Adds the reset time only if the text does not already hold it: "Limit reached." with "3
    // hours" becomes "Limit reached. It resets in 3 hours."
    if (!failure.ResetText.empty() && message.find(failure.ResetText) == std::string::npos) {
        message += " It resets in " + failure.ResetText + ".";
    }
    return message;
}

// Sends the query once, to the session's server or, without a session, to the configured address.
// A 401 comes back as an ordinary response, so the caller can decide about a repeat.
Task<HttpResponse> SearchOnceAsync(std::shared_ptr<ProviderState> s, Account account, std::optional<Session> session,
                                   std::string query, CancellationToken token) {
    const std::string base = session ? session->BaseAddress : s->Options->BaseAddress;
    HttpRequest request = BuildRequest(*s, "GET", base + "/subtitles?" + query, account, session, std::nullopt);
    Task<HttpResponse> exchange = ExchangeAsync(s, std::move(request), "search", account, session ? session->Token : std::string(), token);
    co_return co_await exchange;
}

Task<OpenSubtitlesProvider::Candidates> SearchCoreAsync(std::shared_ptr<ProviderState> s,
                                                        Core::SubtitleSearchRequest request, CancellationToken token) {
    token.ThrowIfCancellationRequested();
    // Search treats a missing setup as nothing found, whereas a download throws for it.
    if (!s->Options) {
        s->Log.Warning("The subtitle service is not set up; no subtitles are offered");
        co_return OpenSubtitlesProvider::Candidates();
    }
    // Checked before the account is read, so a request with nothing to search for costs neither
    // store reads nor a log-in.
    const auto fields = BuildSearchFields(request);
    if (!fields) {
        s->Log.Debug("Subtitle search without a title, id or file hash; nothing asked");
        co_return OpenSubtitlesProvider::Candidates();
    }
    Task<Account> reading = ReadAccountAsync(s, token);
    const Account account = co_await reading;
    if (account.ApiKey.empty()) {
        s->Log.Warning("The subtitle service has no access key; no subtitles are offered");
        co_return OpenSubtitlesProvider::Candidates();
    }
    const std::string query = EncodeQuery(*fields);

    Task<SessionResult> ensuring = EnsureSessionAsync(s, account, std::nullopt, token);
    SessionResult session = co_await ensuring;
    // A refused account does not stop the search: session.Value is empty and the request goes out
    // with the key alone.
    if (session.Refused) {
        std::lock_guard lock(s->Mutex);
        if (!s->ReportedAnonymousSearch) {
            s->Log.Warning("Subtitle search goes on with the access key alone: the account was refused");
            s->ReportedAnonymousSearch = true;
        }
    }
    Task<HttpResponse> searching = SearchOnceAsync(s, account, session.Value, query, token);
    HttpResponse response = co_await searching;
    // Only worth repeating with a session, since a 401 without one cannot be mended by a new
    // log-in.
    if (response.StatusCode == 401 && session.Value) {
        Task<SessionResult> renewing = EnsureSessionAsync(s, account, session.Value->Token, token);
        // The renewal may itself be refused; then session.Value is empty and the repeat runs with
        // the key alone.
        session = co_await renewing;
        Task<HttpResponse> again = SearchOnceAsync(s, account, session.Value, query, token);
        response = co_await again;
    }
    if (response.StatusCode == 401) {
        // Tells the two causes apart by the last request sent: with a session the account is
        // blamed, without one the key.
        throw OpenSubtitlesException(session.Value ? RefusedAccountMessage : RefusedKeyMessage, 401);
    }
    if (!response.IsSuccessStatusCode()) {
        throw ServiceError(response, "search", account, session.Value ? session.Value->Token : std::string());
    }
    auto subtitles = ParseSearch(response.Body);
    if (!subtitles) throw OpenSubtitlesException("The subtitle service's search answer could not be read.", response.StatusCode);
    // Ranked while the entries are still plain data; the candidates below keep the resulting
    // order.
    RankSubtitles(*subtitles, NormalizeLanguages(request.Languages));
    s->Log.Information("Subtitle search found {Count} subtitles", static_cast<std::int64_t>(subtitles->size()));

    OpenSubtitlesProvider::Candidates candidates;
    candidates.reserve(subtitles->size());
    // Moves each entry out, so the parsed list must not be read after this loop.
    for (auto& subtitle : *subtitles) candidates.push_back(std::make_shared<OpenSubtitlesCandidate>(std::move(subtitle)));
    co_return candidates;
}

// Unlike a search, this needs a session, and the request goes to the server that session names.
Task<HttpResponse> DownloadOnceAsync(std::shared_ptr<ProviderState> s, Account account, Session session,
                                     std::int64_t fileId, CancellationToken token) {
    nlohmann::json body = nlohmann::json::object();
    body["file_id"] = fileId;
    body["sub_format"] = "srt";
    HttpRequest request = BuildRequest(*s, "POST", session.BaseAddress + "/download", account, session, body.dump());
    Task<HttpResponse> exchange = ExchangeAsync(s, std::move(request), "download", account, session.Token, token);
    co_return co_await exchange;
}

// Accepts its own candidates directly and otherwise any candidate whose Id is a plain number, so
// "12345" stands for file 12345. This lets a candidate of another type be downloaded by its id
// alone.
std::int64_t FileIdOf(const std::shared_ptr<const Core::ISubtitleCandidate>& candidate) {
    if (!candidate) throw Core::ArgumentNullException("candidate");
    if (const auto* own = dynamic_cast<const OpenSubtitlesCandidate*>(candidate.get())) return own->Subtitle().FileId;
    if (const auto digits = PlainNumber(candidate->Id())) return std::stoll(*digits);
    throw Core::ArgumentException("The candidate is not a subtitle of the subtitle service.", "candidate");
}

Task<Core::SubtitleDownload> DownloadCoreAsync(std::shared_ptr<ProviderState> s,
                                               std::shared_ptr<const Core::ISubtitleCandidate> candidate,
                                               CancellationToken token) {
    // Comes first, so an unsuitable candidate is reported even when the call is already cancelled
    // or the service is not set up.
    const std::int64_t fileId = FileIdOf(candidate);
    token.ThrowIfCancellationRequested();
    if (!s->Options) throw OpenSubtitlesException(NotSetUpMessage);
    Task<Account> reading = ReadAccountAsync(s, token);
    const Account account = co_await reading;
    if (account.ApiKey.empty()) throw OpenSubtitlesException(NotSetUpMessage);
    if (!account.CanLogIn()) throw OpenSubtitlesException("Downloading subtitles needs an account of the subtitle service.");
    const std::string fingerprint = account.Fingerprint();
    // Comes before the log-in, so a used-up quota costs no request at all.
    ThrowIfQuotaUsedUp(*s, fingerprint);

    Task<SessionResult> ensuring = EnsureSessionAsync(s, account, std::nullopt, token);
    SessionResult session = co_await ensuring;
    // Having no session can only mean a refusal here, because CanLogIn was checked above.
    if (!session.Value) throw OpenSubtitlesException(RefusedAccountMessage, 401);
    Task<HttpResponse> downloading = DownloadOnceAsync(s, account, *session.Value, fileId, token);
    HttpResponse response = co_await downloading;
    // One renewal and one repeat, as in the search, but without a fallback to the key alone. A
    // second 401 ends the call and does not mark the account as refused.
    if (response.StatusCode == 401) {
        Task<SessionResult> renewing = EnsureSessionAsync(s, account, session.Value->Token, token);
        session = co_await renewing;
        if (!session.Value) throw OpenSubtitlesException(RefusedAccountMessage, 401);
        Task<HttpResponse> again = DownloadOnceAsync(s, account, *session.Value, fileId, token);
        response = co_await again;
        if (response.StatusCode == 401) throw OpenSubtitlesException(RefusedAccountMessage, 401);
    }
    if (response.StatusCode == 406) {
        const ServiceFailure failure = ParseFailure(response.Body);
        // The service uses 406 for two cases. A reset time or exactly zero remaining downloads
        // means the quota; a missing count does not equal zero, so it is read as a missing file.
        const bool quota = failure.ResetAt.has_value() || failure.Remaining == std::int64_t{0};
        if (!quota) {
            const std::string detail = Scrub(failure.Message, account, session.Value->Token);
            throw OpenSubtitlesException(detail.empty() ? "The subtitle service has no such subtitle file." : detail, 406);
        }
        const std::string message = Scrub(QuotaMessage(failure), account, session.Value->Token);
        // Only a known reset time can end a block. Without one nothing is remembered, and the next
        // download asks the service again.
        if (failure.ResetAt) {
            std::lock_guard lock(s->Mutex);
            s->QuotaBlocks[fingerprint] = QuotaBlock{*failure.ResetAt, message};
        }
        s->Log.Warning("Subtitle download quota is used up: {Message}", message);
        throw OpenSubtitlesException(message, 406);
    }
    if (!response.IsSuccessStatusCode()) throw ServiceError(response, "download", account, session.Value->Token);
    const auto answer = ParseDownload(response.Body);
    // The result is only a link for the caller to fetch, so anything but an absolute http(s)
    // address is refused here.
    if (!answer || !IsHttpAddress(answer->Link)) {
        throw OpenSubtitlesException("The subtitle service gave no usable download link.", response.StatusCode);
    }
    s->Log.Information("Subtitle file {FileId} may be fetched; {Remaining} downloads left", fileId,
                       answer->Remaining ? std::to_string(*answer->Remaining) : std::string("?"));
    Core::SubtitleDownload download;
    download.Link = answer->Link;
    co_return download;
}

// ---- the account test's client ----

std::mutex g_testClientMutex;
// The client of the most recently built provider, held weakly so that the account test does not
// prolong its life.
std::weak_ptr<Core::IHttpClient> g_testClientWeak;
// A client set through UseAccountTestClient. It is held strongly and goes before the weak one
// until a new provider is built.
std::shared_ptr<Core::IHttpClient> g_testClientKept;
// Each account test has a state of its own, so log-ins of successive tests can only be spaced
// through a pacer outside it.
const std::shared_ptr<LoginPacer> g_testPacer = std::make_shared<LoginPacer>();

// Makes a real log-in and reduces it to one of three outcomes. The token is not kept, and the
// settings store is not touched.
Task<std::int32_t> TestCoreAsync(OpenSubtitlesOptions options, std::shared_ptr<Core::IHttpClient> http,
                                 CancellationToken token) {
    // An incomplete account counts as refused without sending anything.
    if (IsBlank(options.ApiKey) || IsBlank(options.UserName) || IsBlank(options.Password)) {
        co_return OpenSubtitlesProvider::AccountRefused;
    }
    // Tests pace their own clocks; the system clock's log-ins share one pacer.
    const bool ownClock = options.Clock != nullptr;
    // A new state carries no earlier refusal, session or busy period, so an account can be tested
    // again after a 401. The clock had to be looked at before this line moves the options away.
    auto s = MakeState(nullptr, std::move(options), std::move(http));
    if (!ownClock) s->Pacer = g_testPacer;
    Account account;
    account.ApiKey = Trim(s->Options->ApiKey);
    account.UserName = Trim(s->Options->UserName);
    account.Password = s->Options->Password;

    // Stays in place when the service cannot be reached, because that says nothing about the
    // account.
    std::int32_t outcome = OpenSubtitlesProvider::AccountNotChecked;
    try {
        Task<std::optional<Session>> login = LogInAsync(s, account, token);
        const std::optional<Session> session = co_await login;
        outcome = session ? OpenSubtitlesProvider::AccountAccepted : OpenSubtitlesProvider::AccountRefused;
    } catch (const OpenSubtitlesException& error) {
        // Only a 403, the refused access key, counts against the account here. A 429, a server
        // error or an unreadable answer leaves it unchecked.
        outcome = error.StatusCode() == 403 ? OpenSubtitlesProvider::AccountRefused : OpenSubtitlesProvider::AccountNotChecked;
        s->Log.Warning("Subtitle account test could not log in: {Reason}", std::string(error.what()));
    } catch (const Core::HttpRequestException& error) {
        s->Log.Warning("Subtitle account test could not reach the service: {Reason}", std::string(error.what()));
    }
    s->Log.Information("Subtitle account test outcome {Outcome}", outcome);
    co_return outcome;
}

}  // namespace
}  // namespace detail

// ---- OpenSubtitlesProvider ----

OpenSubtitlesProvider::OpenSubtitlesProvider(std::shared_ptr<Core::ISettingsStore> settingsStore,
                                             std::optional<OpenSubtitlesOptions> options,
                                             std::shared_ptr<Core::IHttpClient> httpClient) {
    if (!settingsStore) throw Core::ArgumentNullException("settingsStore");
    if (!httpClient) throw Core::ArgumentNullException("httpClient");
    {
        // The newest provider's client becomes the one for account tests and replaces a client set
        // earlier by UseAccountTestClient.
        std::lock_guard lock(detail::g_testClientMutex);
        detail::g_testClientWeak = httpClient;
        detail::g_testClientKept.reset();
    }
    const bool configured = options.has_value();
    m_state = detail::MakeState(std::move(settingsStore), std::move(options), std::move(httpClient));
    if (!configured) m_state->Log.Information("The subtitle service is not set up; the provider offers no subtitles");
}

OpenSubtitlesProvider::~OpenSubtitlesProvider() = default;

std::string OpenSubtitlesProvider::Name() const { return "OpenSubtitles"; }

// Looks only at whether options were given; with an empty access key this is still true, although
// searches then find nothing.
bool OpenSubtitlesProvider::IsConfigured() const noexcept { return m_state->Options.has_value(); }

Core::Task<OpenSubtitlesProvider::Candidates> OpenSubtitlesProvider::SearchAsync(Core::SubtitleSearchRequest request,
                                                                                 CancellationToken cancellationToken) {
    return detail::SearchCoreAsync(m_state, std::move(request), cancellationToken);
}

Core::Task<Core::SubtitleDownload> OpenSubtitlesProvider::DownloadAsync(
    std::shared_ptr<const Core::ISubtitleCandidate> candidate, CancellationToken cancellationToken) {
    return detail::DownloadCoreAsync(m_state, std::move(candidate), cancellationToken);
}

// Orders the candidates for a video of the given length and pairs each with its match figure. Null
// entries are left out, so the result can be shorter than the input.
std::vector<Core::SubtitleSearchResult> OpenSubtitlesProvider::ToSearchResults(
    const Candidates& candidates, std::optional<std::chrono::milliseconds> duration) {
    std::vector<Core::SubtitleSearchResult> results;
    for (const auto& candidate : Core::SubtitleRanking::Order(candidates, duration)) {
        if (!candidate) continue;
        Core::SubtitleSearchResult result;
        result.DisplayName = candidate->DisplayName();
        result.Language = candidate->Language();
        result.MatchFigure = Core::SubtitleRanking::GetMatchFigure(candidate, duration);
        result.Candidate = candidate;
        results.push_back(std::move(result));
    }
    return results;
}

Core::Task<std::int32_t> OpenSubtitlesProvider::TestSubtitleAccountAsync(OpenSubtitlesOptions options,
                                                                         CancellationToken cancellationToken) {
    // Not a coroutine, so a missing client is thrown at the call itself and not through the
    // returned task. The strong reference taken under the lock is handed on and keeps the client
    // alive for the test.
    std::shared_ptr<Core::IHttpClient> client;
    {
        std::lock_guard lock(detail::g_testClientMutex);
        client = detail::g_testClientKept ? detail::g_testClientKept : detail::g_testClientWeak.lock();
    }
    if (!client) throw Core::InvalidOperationException("No HTTP client is registered for the subtitle account test.");
    return detail::TestCoreAsync(std::move(options), std::move(client), cancellationToken);
}

Core::Task<std::int32_t> OpenSubtitlesProvider::TestSubtitleAccountAsync(OpenSubtitlesOptions options,
                                                                         std::shared_ptr<Core::IHttpClient> httpClient,
                                                                         CancellationToken cancellationToken) {
    if (!httpClient) throw Core::ArgumentNullException("httpClient");
    return detail::TestCoreAsync(std::move(options), std::move(httpClient), cancellationToken);
}

// Lets account tests run before any provider exists. The client stays alive until another one is
// set or a provider is built.
void OpenSubtitlesProvider::UseAccountTestClient(std::shared_ptr<Core::IHttpClient> httpClient) {
    if (!httpClient) throw Core::ArgumentNullException("httpClient");
    std::lock_guard lock(detail::g_testClientMutex);
    detail::g_testClientWeak = httpClient;
    detail::g_testClientKept = std::move(httpClient);
}

}  // namespace Tavro::Subtitles::OpenSubtitles
