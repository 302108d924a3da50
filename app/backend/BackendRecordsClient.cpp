/*
 * Decides which notice an installation sees and whether it still has to be acknowledged. The
 * public methods check their input and pass copies of the members to free coroutines, so a running
 * call does not depend on the client object staying alive. GetRecordAsync reads the stored key
 * first, then tries the backend, and falls back to the built-in notice when that gives no record.
 * AcknowledgeAsync writes the key that the next GetRecordAsync compares with.
 */
#include "app/backend/BackendRecordsClient.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/backend/BackendHttp.h"
#include "backend/contracts/detail/Encoding.h"
#include "backend/contracts/JsonFormatException.h"
#include "core/Errors.h"
#include "core/async/Clock.h"

namespace Tavro::App {

namespace Contracts = BackendServices::Contracts;
using BackendHttp::OnAnyThread;
using Contracts::BackendRecord;
using Core::CancellationToken;
using Core::Task;

namespace {

// Compares byte by byte, so "AB12" equals "ab12". The cast matters because std::tolower is
// undefined for negative char values.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// An empty text counts as blank too, since all_of is true for an empty range.
bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}


// The parameters are taken by value because the coroutine uses them after it suspends; references
// could outlive the caller's objects.
Task<std::optional<BackendRecord>> FetchCoreAsync(std::shared_ptr<Core::IHttpClient> http, Contracts::BackendAddress base,
                                                  Core::Logger log, std::chrono::milliseconds timeout,
                                                  CancellationToken token) {
    // The linked token trips on the caller's cancellation as well as on the time limit, so the
    // request needs to watch only one token.
    auto limit = Core::CancellationTokenSource::CreateLinkedTokenSource(std::vector<CancellationToken>{token});
    limit.CancelAfter(timeout);
    try {
        Core::HttpRequest request = Core::HttpRequest::Get(base.Resolve(BackendRecord::ResourcePath));
        request.Headers.Set("Accept", "application/json");
        Task<Core::HttpResponse> sending = http->SendAsync(std::move(request), limit.Token());
        const Core::HttpResponse response = co_await OnAnyThread(sending);
        response.EnsureSuccessStatusCode();
        const std::optional<BackendRecord> record = BackendRecord::Parse(response.Body);
        if (!record || record->Text.empty()) co_return std::nullopt;
        // The digest is checked on the text as received. Normalizing comes afterwards, because a
        // changed text might no longer match the key.
        if (!EqualsIgnoringCase(BackendRecord::Digest(record->Text), record->Key)) {
            log.Warning("The backend's notice record does not match its key; the built-in notice stands in");
            co_return std::nullopt;
        }
        BackendRecord normalized = record->WithText(BackendRecord::Normalize(record->Text));
        co_return normalized;
    } catch (const Core::OperationCanceledException& error) {
        // The caller's cancellation also ends here and is not rethrown: a GetRecordAsync cancelled
        // during the fetch goes on with the built-in notice.
        log.Log(Core::LogLevel::Information, error, "The notice record was not fetched in time");
    } catch (const Core::HttpRequestException& error) {
        log.Log(Core::LogLevel::Information, error, "The notice record could not be fetched");
    } catch (const Contracts::JsonFormatException& error) {
        log.Log(Core::LogLevel::Information, error, "The notice record is malformed");
    }
    // The three handlers meet here. Exceptions of other types pass through to the awaiting caller.
    co_return std::nullopt;
}

Task<BackendRecordView> GetCoreAsync(std::shared_ptr<Core::IAppSettings> settings, std::shared_ptr<Core::IHttpClient> http,
                                     std::optional<Contracts::BackendAddress> base, Core::Logger log,
                                     std::chrono::milliseconds timeout, CancellationToken token) {
    Task<std::optional<std::string>> reading =
        settings->GetAsync(std::string(BackendRecordsClient::AcknowledgedKeySetting), token);
    // Read outside any try block, so a settings failure reaches the caller before a request is
    // made.
    const std::optional<std::string> acknowledged = co_await OnAnyThread(reading);
    std::optional<BackendRecord> fetched;
    if (base) {
        Task<std::optional<BackendRecord>> fetching = FetchCoreAsync(http, *base, log, timeout, token);
        fetched = co_await OnAnyThread(fetching);
    }
    // Without an address, or after a failed fetch, the optional is empty and the built-in key and
    // text are used together, so the view does not mix the two notices.
    const BackendRecord record = fetched.value_or(BackendRecord{BackendRecord::DefaultKey(), BackendRecord::DefaultText()});
    // One key is stored, and it is compared with the notice chosen now. Nothing stored gives new;
    // stored "AB12" against "ab12" gives not new; a notice with another key is new again.
    const bool isNew = !acknowledged || !EqualsIgnoringCase(record.Key, *acknowledged);
    BackendRecordView view;
    view.IsNew = isNew;
    view.Text = record.Text;
    view.Key = record.Key;
    co_return view;
}

// The key goes first because it alone decides whether the notice is new. If the second write
// fails, the call raises but the notice already counts as acknowledged; if the first fails, no
// time is written.
Task<> AcknowledgeCoreAsync(std::shared_ptr<Core::IAppSettings> settings, std::string key, CancellationToken token) {
    Task<> storingKey = settings->SetAsync(std::string(BackendRecordsClient::AcknowledgedKeySetting), key, token);
    co_await OnAnyThread(storingKey);
    Task<> storingTime = settings->SetAsync(std::string(BackendRecordsClient::AcknowledgedAtSetting),
                                            Contracts::detail::FormatDateTime(Core::Clock::Current()->WallNow()), token);
    co_await OnAnyThread(storingTime);
}

}  // namespace

BackendRecordsClient::BackendRecordsClient(std::shared_ptr<Core::IAppSettings> settings,
                                           std::shared_ptr<Core::IHttpClient> httpClient,
                                           std::optional<std::string> baseAddress,
                                           std::shared_ptr<Core::LoggerFactory> loggerFactory,
                                           BackendRecordsClientOptions options)
    : m_settings(std::move(settings)),
      m_http(std::move(httpClient)),
      m_base(BackendHttp::ParseBaseAddress(baseAddress)),
      m_log(BackendHttp::CreateLogger(loggerFactory, "BackendRecordsClient")),
      m_options(options) {
    // The members are tested, not the parameters, which have been moved from by now.
    if (!m_settings) throw Core::ArgumentNullException("settings");
    if (!m_http) throw Core::ArgumentNullException("httpClient");
}

Task<BackendRecordView> BackendRecordsClient::GetRecordAsync(CancellationToken cancellationToken) {
    return GetCoreAsync(m_settings, m_http, m_base, m_log, m_options.Timeout, cancellationToken);
}

Task<std::optional<BackendRecord>> BackendRecordsClient::FetchRecordAsync(CancellationToken cancellationToken) {
    // Gives a finished task without starting the coroutine, which needs an address to dereference.
    if (!m_base) return Task<>::FromResult(std::optional<BackendRecord>());
    return FetchCoreAsync(m_http, *m_base, m_log, m_options.Timeout, cancellationToken);
}

Task<> BackendRecordsClient::AcknowledgeAsync(std::string key, CancellationToken cancellationToken) {
    // This method is not a coroutine, so a blank key throws from the call itself and not when the
    // task is awaited.
    if (IsBlank(key)) throw Core::ArgumentException("The notice key is missing.", "key");
    return AcknowledgeCoreAsync(m_settings, std::move(key), cancellationToken);
}

}  // namespace Tavro::App
