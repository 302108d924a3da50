#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/contracts/BackendNotice.h"
#include "core/async/Task.h"
#include "core/catalogue/StreamSourceLoginResult.h"
#include "core/logging/Logger.h"

namespace Tavro::Core {
class IAppSettings;
class IHttpClient;
class ISettingsStore;
class IStreamSource;
class IStreamSourceSession;
}  // namespace Tavro::Core

namespace Tavro::Platform {
class Activity;
}

namespace Tavro::App {

// The current stream-source session of the process (none before a sign-in or restore).
class AppServiceCache {
public:
    static std::shared_ptr<Core::IStreamSourceSession> Session();
    static void SetSession(std::shared_ptr<Core::IStreamSourceSession> session);
};

// The host's data service: the backend's notices (each shown once per revision) and the
// stream-source account (sign-in keeps only the session token, in the encrypted store).
class AppService {
public:
    using BackendNotice = BackendServices::Contracts::BackendNotice;

    // The key of the session token in the encrypted store.
    static const std::string SourceCredentialsKey;

    // baseAddress: the backend's base address ending in '/', or none (then nothing is fetched).
    AppService(std::shared_ptr<Core::IAppSettings> settings, std::shared_ptr<Core::IHttpClient> httpClient,
               std::optional<std::string> baseAddress, Core::Logger logger,
               std::chrono::milliseconds noticeTimeout = std::chrono::seconds(5));

    // The backend's notices; any network, time-out, cancellation or format failure gives an
    // empty list (logged at information level).
    Core::Task<std::vector<BackendNotice>> FetchNoticesAsync(Core::CancellationToken cancellationToken = {});
    // The fetched notices whose current revision was not seen, in the backend's order.
    Core::Task<std::vector<BackendNotice>> GetUnseenNoticesAsync(Core::CancellationToken cancellationToken = {});
    Core::Task<bool> IsNoticeSeenAsync(BackendNotice notice, Core::CancellationToken cancellationToken = {});
    Core::Task<> MarkNoticeSeenAsync(BackendNotice notice, Core::CancellationToken cancellationToken = {});
    static std::string SeenKeyFor(const BackendNotice& notice);

    // Signs in with the user name and password and stores the session token (never the
    // password). Blank names or passwords are argument errors before any request; a result
    // without a token is an invalid operation; the source's failures propagate.
    static Core::Task<Core::StreamSourceLoginResult> SignInToSourceAsync(
        std::shared_ptr<Core::IStreamSource> source, std::shared_ptr<Core::ISettingsStore> settings,
        std::string userName, std::string password, Core::CancellationToken cancellationToken = {});
    // The session of the stored token (kept in AppServiceCache), else the cached one.
    static Core::Task<std::shared_ptr<Core::IStreamSourceSession>> GetSourceSessionAsync(
        Core::CancellationToken cancellationToken = {});
    // Reminds the viewer of the cached session's account when AccountReminder says one is due
    // (recorded before it shows): the expiry date for kinds 1 and 2, an offer to stop reminding
    // for kind 3. True when a dialog was shown. A missing activity is an ArgumentNullException;
    // failures of the settings propagate. Main thread.
    static Core::Task<bool> ShowAccountReminderAsync(Platform::Activity* activity);

private:
    std::shared_ptr<Core::IAppSettings> m_settings;
    std::shared_ptr<Core::IHttpClient> m_http;
    std::optional<std::string> m_baseAddress;
    Core::Logger m_logger;
    std::chrono::milliseconds m_noticeTimeout;
};

}  // namespace Tavro::App
