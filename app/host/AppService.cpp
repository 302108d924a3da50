/*
 * Fetches the backend's notices, remembers which revisions were seen, and looks after the
 * stream-source account. Notices go from the HTTP answer through a per-notice lookup in the
 * settings, and only unseen ones come out. For the account, sign-in stores a token,
 * GetSourceSessionAsync turns the stored token into a session and puts it in the process-wide
 * cache, and the reminder reads that cache alone. A session must therefore have been opened or set
 * before a reminder can appear; signing in does not fill the cache by itself.
 */
#include "app/host/AppService.h"

#include <mutex>

#include "app/host/ConfigurationValues.h"
#include "app/host/ContextRef.h"
#include "app/host/HostNames.h"
#include "app/host/MainApplication.h"
#include "backend/contracts/JsonFormatException.h"
#include "core/Errors.h"
#include "core/catalogue/IStreamSource.h"
#include "core/catalogue/IStreamSourceSession.h"
#include "core/di/ServiceCollection.h"
#include "core/http/IHttpClient.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/ISettingsStore.h"
#include "core/settings/PreferenceKeys.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextFormat.h"
#include "core/async/Clock.h"
#include "core/logging/Logger.h"
#include "core/settingobjects/AccountReminder.h"
#include "platform/app/Activity.h"
#include "platform/os/Culture.h"
#include "resources/UiTexts.h"
#include "sources/webshare/WebshareCredentials.h"
#include "sources/webshare/WebshareLoginHelper.h"

namespace Tavro::App {

namespace {
// Guards g_session. Readers get their own shared_ptr, so a session already handed out stays alive
// when another replaces it.
std::mutex g_sessionMutex;
std::shared_ptr<Core::IStreamSourceSession> g_session;
}  // namespace

std::shared_ptr<Core::IStreamSourceSession> AppServiceCache::Session() {
    std::lock_guard lock(g_sessionMutex);
    return g_session;
}

void AppServiceCache::SetSession(std::shared_ptr<Core::IStreamSourceSession> session) {
    std::lock_guard lock(g_sessionMutex);
    g_session = std::move(session);
}

// Sign-in writes and GetSourceSessionAsync reads under this one key; if it changed, tokens already
// stored would no longer be found.
const std::string AppService::SourceCredentialsKey = Sources::Webshare::WebshareCredentials::DefaultSessionTokenKey;

AppService::AppService(std::shared_ptr<Core::IAppSettings> settings, std::shared_ptr<Core::IHttpClient> httpClient,
                       std::optional<std::string> baseAddress, Core::Logger logger,
                       std::chrono::milliseconds noticeTimeout)
    : m_settings(std::move(settings)),
      m_http(std::move(httpClient)),
      m_baseAddress(std::move(baseAddress)),
      m_logger(std::move(logger)),
      m_noticeTimeout(noticeTimeout) {
    // The members are tested because the parameters have been moved from by now. A missing base
    // address is allowed and only turns fetching off.
    if (!m_settings) throw Core::ArgumentNullException("settings");
    if (!m_http) throw Core::ArgumentNullException("httpClient");
}

Core::Task<std::vector<AppService::BackendNotice>> AppService::FetchNoticesAsync(
    Core::CancellationToken cancellationToken) {
    if (!m_baseAddress) co_return std::vector<BackendNotice>{};
    // Either the caller's token or the time-out can end the request through this linked source.
    auto linked = Core::CancellationTokenSource::CreateLinkedTokenSource(cancellationToken, Core::CancellationToken());
    linked.CancelAfter(m_noticeTimeout);
    auto request = Core::HttpRequest::Get(*m_baseAddress + HostNames::NoticesPath);
    request.Timeout = m_noticeTimeout;
    // No redirect is followed, so the notices are taken only from the configured base address.
    request.MaxRedirects = 0;
    try {
        auto sending = m_http->SendAsync(std::move(request), linked.Token());
        auto response = co_await sending;
        response.EnsureSuccessStatusCode();
        co_return BackendNotice::ParseList(response.Body);
    } catch (const Core::HttpRequestException& error) {
        m_logger.Information("The notices could not be fetched: {Reason}", std::string(error.what()));
    } catch (const Core::OperationCanceledException& error) {
        // The caller's own cancellation also ends here, so an empty list does not tell whether
        // there were no notices or the call was cancelled; a caller that cares must check its
        // token.
        m_logger.Information("The notices did not come in time: {Reason}", std::string(error.what()));
    } catch (const Core::TimeoutException& error) {
        m_logger.Information("The notices did not come in time: {Reason}", std::string(error.what()));
    } catch (const BackendServices::Contracts::JsonFormatException& error) {
        m_logger.Information("The notices could not be read: {Reason}", std::string(error.what()));
    }
    co_return std::vector<BackendNotice>{};
}

// Checks the notices one after another. Fetch failures of the handled kinds give an empty result,
// but a failure or cancellation while reading the settings reaches the caller.
Core::Task<std::vector<AppService::BackendNotice>> AppService::GetUnseenNoticesAsync(
    Core::CancellationToken cancellationToken) {
    auto fetching = FetchNoticesAsync(cancellationToken);
    auto notices = co_await fetching;
    std::vector<BackendNotice> unseen;
    for (auto& notice : notices) {
        auto checking = IsNoticeSeenAsync(notice, cancellationToken);
        // The check received its own copy of the notice, so moving the original afterwards is
        // allowed.
        if (!co_await checking) unseen.push_back(std::move(notice));
    }
    co_return unseen;
}

// The key holds only the id and the revision is the stored value: notice 42 has one entry, ending
// in 42, and marking a newer revision overwrites the older one.
std::string AppService::SeenKeyFor(const BackendNotice& notice) {
    return std::string(Core::PreferenceKeys::NoticeSeenKeyPrefix) + std::to_string(notice.Id);
}

Core::Task<bool> AppService::IsNoticeSeenAsync(BackendNotice notice, Core::CancellationToken cancellationToken) {
    const std::string key = SeenKeyFor(notice);
    auto reading = m_settings->GetAsync(key, cancellationToken);
    const auto stored = co_await reading;
    // Only an exact match counts as seen. With revision A stored, a notice at revision B is
    // unseen, and so is one that was never marked.
    co_return stored && *stored == notice.Revision;
}

Core::Task<> AppService::MarkNoticeSeenAsync(BackendNotice notice, Core::CancellationToken cancellationToken) {
    const std::string key = SeenKeyFor(notice);
    auto writing = m_settings->SetAsync(key, notice.Revision, cancellationToken);
    co_await writing;
}

// Both credentials are moved into the login helper, and only the token from the result is written.
// Since the write is awaited before the result is returned, a failing store makes the whole call
// fail even though the source accepted the sign-in.
Core::Task<Core::StreamSourceLoginResult> AppService::SignInToSourceAsync(
    std::shared_ptr<Core::IStreamSource> source, std::shared_ptr<Core::ISettingsStore> settings, std::string userName,
    std::string password, Core::CancellationToken cancellationToken) {
    if (!source) throw Core::ArgumentNullException("source");
    if (!settings) throw Core::ArgumentNullException("settings");
    if (ConfigurationValues::IsBlank(userName)) throw Core::ArgumentException("A user name is required.", "userName");
    if (ConfigurationValues::IsBlank(password)) throw Core::ArgumentException("A password is required.", "password");
    Sources::Webshare::WebshareLoginHelper login(std::move(userName), std::move(password));
    auto signingIn = source->SignInAsync(std::move(login), cancellationToken);
    auto result = co_await signingIn;
    // An empty token is refused as well, because GetSourceSessionAsync treats a stored empty token
    // as none.
    if (!result.SessionToken || result.SessionToken->empty()) {
        throw Core::InvalidOperationException("The sign-in gave no session.");
    }
    auto storing = settings->SetValueAsync(SourceCredentialsKey, *result.SessionToken, cancellationToken);
    co_await storing;
    co_return result;
}

// Opens a session anew on each call that finds a token; the cache is a fallback, not a shortcut.
// When opening yields null the cached session stays in place, while an exception from the store or
// the source reaches the caller.
Core::Task<std::shared_ptr<Core::IStreamSourceSession>> AppService::GetSourceSessionAsync(
    Core::CancellationToken cancellationToken) {
    auto services = MainApplication::Services();
    if (!services) throw Core::InvalidOperationException("The services are not built yet.");
    auto settings = services->GetRequiredService<Core::ISettingsStore>();
    auto reading = settings->GetValueAsync(SourceCredentialsKey, cancellationToken);
    const auto token = co_await reading;
    if (!token || token->empty()) co_return AppServiceCache::Session();
    auto source = services->GetRequiredService<Core::IStreamSource>();
    auto opening = source->OpenSessionAsync(*token, cancellationToken);
    auto session = co_await opening;
    if (!session) co_return AppServiceCache::Session();
    AppServiceCache::SetSession(session);
    co_return session;
}

Core::Task<bool> AppService::ShowAccountReminderAsync(Platform::Activity* activity) {
    using Resources::UiTexts;
    if (!activity) throw Core::ArgumentNullException("activity");
    // The activity is used again after the awaits below, so this hold has to last until the dialog
    // call.
    auto screen = RetainContext(activity);
    auto services = MainApplication::Services();
    if (!services) throw Core::InvalidOperationException("The services are not built yet.");
    auto factory = services->GetService<Core::LoggerFactory>();
    const auto log = (factory ? factory : Core::LoggerFactory::Default())->CreateLogger("AppService");

    const auto session = AppServiceCache::Session();
    if (!session) co_return false;
    // One reading of the clock serves the classification, the decision and the record, so the
    // three cannot disagree when time passes during the awaits.
    const auto now = Core::Clock::Current()->WallNow();
    const auto expiresAt = session->ExpiresAt();
    const Core::AccountReminderKind kind = Core::AccountReminder::Classify(session->IsActive(), expiresAt, now);
    const Core::AccountReminder reminder(services->GetRequiredService<Core::IAppSettings>());
    auto deciding = reminder.ShouldShowAsync(kind, expiresAt, now);
    if (!co_await deciding) co_return false;
    // If recording fails, the exception leaves here and no dialog opens. If the dialog itself
    // fails, the reminder still counts as shown.
    auto marking = reminder.MarkShownAsync(kind, expiresAt, now);
    co_await marking;
    log.Information("The account reminder of kind {Kind} is shown (expiry {ExpiresAt})", kind,
                    expiresAt ? Platform::Culture::FormatDateTime(*expiresAt, 'G', Platform::Culture::Invariant())
                              : std::string("none"));

    // The viewer gets the short date in the current culture, while the log line above uses the
    // invariant one so that its format does not vary with the device.
    const std::string expiry =
        expiresAt ? Platform::Culture::FormatDateTime(*expiresAt, 'd', Platform::Culture::Current()) : std::string();
    switch (kind) {
        case Core::AccountReminder::ExpiresWithinWeek:
        case Core::AccountReminder::ExpiresWithinDay:
            Dialogs::ShowMessage(activity,
                                 kind == Core::AccountReminder::ExpiresWithinWeek ? UiTexts::AccountReminderSoonTitle()
                                                                                  : UiTexts::AccountReminderTomorrowTitle(),
                                 TextFormat::Format(UiTexts::AccountReminderMessage(), expiry,
                                                    UiTexts::AccountReminderAdvice()));
            co_return true;
        case Core::AccountReminder::NotActive:
            Dialogs::ShowConfirm(
                activity, UiTexts::AccountReminderInactiveTitle(),
                TextFormat::Format(UiTexts::AccountReminderInactiveMessage(), UiTexts::AccountReminderAdvice()),
                UiTexts::AccountReminderStop(),
                [reminder] {
                    // Not awaited: a failure goes to the handler of unobserved failures.
                    auto suppressing = reminder.SuppressAsync();
                    (void)suppressing;
                },
                false, UiTexts::Close());
            co_return true;
        default: co_return false;
    }
}

}  // namespace Tavro::App
