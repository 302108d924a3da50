#pragma once

// The backend's notice record (GET record -> {"key", "text"}) and its acknowledgement. A record
// that cannot be fetched within the time limit, fails, is malformed, is empty or whose key is not
// the digest of its text gives way to the notice built into the application, so a new
// installation always sees a notice once. The acknowledged key and its time are kept in the
// application settings.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/PreferenceKeys.h"
#include "app/backend/BackendRecordView.h"
#include "backend/contracts/BackendAddress.h"
#include "backend/contracts/BackendRecord.h"
#include "core/async/Task.h"
#include "core/http/IHttpClient.h"
#include "core/logging/Logger.h"
#include "core/settings/IAppSettings.h"

namespace Tavro::App {

struct BackendRecordsClientOptions {
    // Time allowed for fetching the record (on the process clock).
    std::chrono::milliseconds Timeout{std::chrono::seconds(5)};
};

class BackendRecordsClient {
public:
    // The application settings that keep the acknowledgement (device-wide).
    static constexpr std::string_view AcknowledgedKeySetting = Core::PreferenceKeys::BackendRecordAcknowledgedKey;
    static constexpr std::string_view AcknowledgedAtSetting = Core::PreferenceKeys::BackendRecordAcknowledgedAtKey;

    BackendRecordsClient(std::shared_ptr<Core::IAppSettings> settings, std::shared_ptr<Core::IHttpClient> httpClient,
                         std::optional<std::string> baseAddress, std::shared_ptr<Core::LoggerFactory> loggerFactory = nullptr,
                         BackendRecordsClientOptions options = {});

    bool IsConfigured() const noexcept { return m_base.has_value(); }

    // The backend's record (or the built-in one) and whether its key differs, ignoring case, from
    // the acknowledged key. Failures of the settings read raise.
    Core::Task<BackendRecordView> GetRecordAsync(Core::CancellationToken cancellationToken = {});
    // The backend's record with its text normalized, or none (no address, any failure, the time
    // limit or the caller's cancellation, an empty text, a key that is not the text's digest).
    Core::Task<std::optional<BackendServices::Contracts::BackendRecord>> FetchRecordAsync(
        Core::CancellationToken cancellationToken = {});
    // Stores the key and the current time (ISO 8601 with offset). A blank key is an argument error.
    Core::Task<> AcknowledgeAsync(std::string key, Core::CancellationToken cancellationToken = {});

private:
    std::shared_ptr<Core::IAppSettings> m_settings;
    std::shared_ptr<Core::IHttpClient> m_http;
    std::optional<BackendServices::Contracts::BackendAddress> m_base;
    Core::Logger m_log;
    BackendRecordsClientOptions m_options;
};

}  // namespace Tavro::App
