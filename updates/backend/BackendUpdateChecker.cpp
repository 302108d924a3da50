/*
 * Asks the backend whether a newer build exists and passes an offered package to the installer.
 * Both kinds of check run the same request and judgement: CheckAsync turns a failure into an offer
 * without an answer, while CheckForUpdateAsync throws it. An answered check stores its time and
 * its offer under the package address. DownloadUpdateAsync accepts only addresses stored that way,
 * so a check on the same checker has to come first. The state is shared with the running
 * coroutines, which keeps it alive if the checker is destroyed before they end.
 */
#include "updates/backend/BackendUpdateChecker.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/Errors.h"
#include "core/async/Clock.h"
#include "core/http/FormUrlEncoding.h"

#ifndef TAVRO_VERSION_MAJOR
// Without version macros from the build, the build's version code is 0, and an offer with a
// positive code counts as newer.
#define TAVRO_VERSION_MAJOR 0
#define TAVRO_VERSION_MINOR 0
#define TAVRO_VERSION_PATCH 0
#endif

namespace Tavro::Updates::Backend {

using Core::CancellationToken;
using Core::Task;
using Core::UpdateOffer;

// The members above the mutex are set in the constructor and then only read, so they need no lock.
struct detail::CheckerState {
    std::shared_ptr<Core::IHttpClient> Http;
    std::optional<std::string> BaseAddress;  // ends with '/'
    std::string DeviceName;
    std::string DeviceKind;
    Core::Logger Log;
    BackendUpdateCheckerOptions Options;

    // Guards the two members below; it is held for short copies, not across a co_await.
    std::mutex Mutex;
    std::map<std::string, UpdateOffer> Offered;  // by package address
    // Stays at the clock's epoch until a check has been answered.
    std::chrono::system_clock::time_point CheckedAt{};
};

namespace {

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

bool HasNoSpaceOrControl(std::string_view text) {
    // Besides control characters this refuses the space, 0x20, and DEL, 0x7F; bytes from 0x80 up
    // pass.
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

// An absolute http(s) address with a host, its path ending with '/'; none otherwise.
std::optional<std::string> NormalizeBase(std::optional<std::string> address) {
    // A query or fragment is refused because the resource path and the check's own query are
    // appended to this text.
    if (!address || !HasNoSpaceOrControl(*address) || address->find_first_of("?#") != std::string::npos) {
        return std::nullopt;
    }
    std::size_t rest = 0;
    if (StartsWithIgnoringCase(*address, "https://")) rest = 8;
    else if (StartsWithIgnoringCase(*address, "http://")) rest = 7;
    else return std::nullopt;
    if (address->size() == rest || (*address)[rest] == '/' || (*address)[rest] == ':' || (*address)[rest] == '@') {
        return std::nullopt;
    }
    if (address->back() != '/') *address += '/';
    return address;
}

// The size test comes before the look at index 8, the first character of the host.
bool IsHttpsAddress(std::string_view address) {
    return StartsWithIgnoringCase(address, "https://") && address.size() > 8 && address[8] != '/' &&
           HasNoSpaceOrControl(address);
}

bool IsSha256Hex(std::string_view text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// "2026-01-02T03:04:05[.fff](Z|±hh:mm)".
std::optional<std::chrono::system_clock::time_point> ParseDateTime(const std::string& text) {
    using namespace std::chrono;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    // %n stores the number of characters read and is not counted in the result, hence 6. The fixed
    // form has 19 characters, so "2026-1-2T03:04:05", with 17, is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 || used != 19) {
        return std::nullopt;
    }
    std::string_view rest(text);
    rest.remove_prefix(19);
    nanoseconds fraction{0};
    if (!rest.empty() && rest.front() == '.') {
        rest.remove_prefix(1);
        std::int64_t scale = 1'000'000'000, value = 0;
        std::size_t digits = 0;
        while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) {
            // Each digit is worth a tenth of the one before: ".25" gives 200,000,000 + 50,000,000
            // nanoseconds. After nine digits scale is 1, and further digits are skipped but still
            // consumed.
            if (scale > 1) value += (rest[digits] - '0') * (scale /= 10);
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        fraction = nanoseconds(value);
        rest.remove_prefix(digits);
    }
    minutes offset{0};
    if (rest == "Z" || rest == "z") {
    } else if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':' &&
               std::isdigit(static_cast<unsigned char>(rest[1])) && std::isdigit(static_cast<unsigned char>(rest[2])) &&
               std::isdigit(static_cast<unsigned char>(rest[4])) && std::isdigit(static_cast<unsigned char>(rest[5]))) {
        // The offset is taken off at the end to reach UTC: 03:04 at +02:00 is 01:04 UTC, and 03:04
        // at -02:00 is 05:04 UTC.
        offset = hours((rest[1] - '0') * 10 + (rest[2] - '0')) + minutes((rest[4] - '0') * 10 + (rest[5] - '0'));
        if (rest[0] == '-') offset = -offset;
    } else {
        return std::nullopt;
    }
    const year_month_day date{year(y), month(unsigned(mo)), day(unsigned(d))};
    // The date check knows month lengths and leap years, so 30 February is refused. Second 60 is
    // let through for leap seconds and falls on the next minute.
    if (!date.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
    return time_point_cast<system_clock::duration>(sys_days(date) + hours(h) + minutes(mi) + seconds(s) + fraction -
                                                   offset);
}

// Thrown while an answer is parsed and caught in Judge, which turns it into an
// HttpRequestException; callers of the checker do not meet this type.
class MalformedAnswer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A missing member and a JSON null both give none; any other type than text makes the whole answer
// malformed.
std::optional<std::string> Text(const nlohmann::json& body, const char* name) {
    const auto it = body.find(name);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw MalformedAnswer(std::string("The update offer's ") + name + " is not a text.");
    return it->get<std::string>();
}

std::optional<std::int64_t> Integer(const nlohmann::json& body, const char* name) {
    const auto it = body.find(name);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_unsigned() && it->get<std::uint64_t>() <= std::uint64_t(INT64_MAX)) {
        return static_cast<std::int64_t>(it->get<std::uint64_t>());
    }
    throw MalformedAnswer(std::string("The update offer's ") + name + " is not a whole number.");
}

// The offer of a 200 answer, Kind Available, its members checked for shape only.
UpdateOffer ParseOffer(const std::string& bodyText) {
    // Parsing without exceptions gives a discarded value for broken JSON, so that and a wrong
    // top-level type share one error.
    const nlohmann::json body = nlohmann::json::parse(bodyText, nullptr, false);
    if (body.is_discarded() || !body.is_object()) throw MalformedAnswer("The update answer is not a JSON object.");
    UpdateOffer offer;
    offer.Kind = UpdateOffer::Available;
    const auto versionCode = Integer(body, "versionCode");
    // The one member an answer cannot do without; the comparison with the installed build rests on
    // it.
    if (!versionCode || *versionCode <= 0) throw MalformedAnswer("The update offer has no version code.");
    offer.VersionCode = *versionCode;
    offer.Label = Text(body, "versionName").value_or("");
    // A missing address or hash becomes an empty text here. Judge refuses it later, but only if
    // the offer is newer than the installed build.
    offer.PackageSource = Text(body, "packageUrl").value_or("");
    offer.ExpectedHash = Text(body, "sha256").value_or("");
    offer.SizeBytes = Integer(body, "sizeBytes").value_or(0);
    if (offer.SizeBytes < 0) throw MalformedAnswer("The update offer's size is negative.");
    if (const auto published = Text(body, "publishedAt")) {
        // A missing date is accepted, but one that is present and unreadable spoils the answer.
        const auto instant = ParseDateTime(*published);
        if (!instant) throw MalformedAnswer("The update offer's publishedAt is not a date-time with offset.");
        offer.PublishedAt = *instant;
    }
    offer.ReleaseNotes = Text(body, "releaseNotes").value_or("");
    offer.LogNumber = Integer(body, "logNumber").value_or(0);
    return offer;
}

// One check: the offer, or the failure that CheckAsync reports as NoAnswer.
struct CheckOutcome {
    // Left at its defaults when Failure is set; CheckCoreAsync returns it as it is in that case.
    UpdateOffer Offer;
    // Null for an answered check. Kept as a pointer so that one caller can drop it and the other
    // rethrow it with its original type.
    std::exception_ptr Failure;
};

UpdateOffer UpToDate() {
    UpdateOffer offer;
    offer.Kind = UpdateOffer::UpToDate;
    return offer;
}

// Takes the error by its concrete type, because make_exception_ptr stores the static type and a
// base class parameter would slice it.
template <class E>
CheckOutcome Failed(E error) {
    CheckOutcome outcome;
    outcome.Failure = std::make_exception_ptr(std::move(error));
    return outcome;
}

CheckOutcome Answered(UpdateOffer offer) {
    CheckOutcome outcome;
    outcome.Offer = std::move(offer);
    return outcome;
}

// The outcome of a 200 or 204 answer.
CheckOutcome Judge(const detail::CheckerState& state, const Core::HttpResponse& response,
                   std::int64_t installedVersionCode) {
    // 204 has no body to parse: the backend has nothing newer.
    if (response.StatusCode == 204) return Answered(UpToDate());
    if (response.StatusCode != 200) {
        state.Log.Warning("The update check was answered with status {StatusCode}", response.StatusCode);
        return Failed(Core::HttpRequestException("The update check failed.", response.StatusCode));
    }
    UpdateOffer offer;
    try {
        offer = ParseOffer(response.Body);
    } catch (const MalformedAnswer& error) {
        state.Log.Warning("The update answer is malformed: {Problem}", std::string(error.what()));
        return Failed(Core::HttpRequestException(std::string("The update answer is malformed: ") + error.what()));
    }
    // Compared before the package is checked, so an offer that is not newer means up to date even
    // without an address or hash. With 10203 installed, 10203 is up to date and 10204 goes on.
    if (offer.VersionCode <= installedVersionCode) return Answered(UpToDate());
    if (!IsHttpsAddress(offer.PackageSource) || !IsSha256Hex(offer.ExpectedHash)) {
        state.Log.Warning("The update offer {VersionCode} is refused: its package needs an https address and a SHA-256 hash",
                          offer.VersionCode);
        return Failed(Core::HttpRequestException("The update offer has no https package address or no SHA-256 hash."));
    }
    // The check accepts both letter cases; from here on the hash has one spelling.
    offer.ExpectedHash = Lower(offer.ExpectedHash);
    return Answered(std::move(offer));
}

// Failures to configure, reach or understand the backend are returned in the outcome. Cancellation
// by the caller leaves as an exception. The state is held by value, since the coroutine can
// outlive the checker.
Task<CheckOutcome> RunCheckAsync(std::shared_ptr<detail::CheckerState> state, std::int64_t installedVersionCode,
                                 CancellationToken token) {
    CheckOutcome outcome;
    if (!state->BaseAddress) {
        outcome = Failed(Core::InvalidOperationException("No backend address is configured for update checks."));
        co_return outcome;
    }
    // The base ends with '/', and the device's name and kind are encoded so that a space or '&' in
    // them cannot break the query.
    const std::string url = *state->BaseAddress + std::string(BackendUpdateChecker::ResourcePath) +
                            "?versionCode=" + std::to_string(installedVersionCode) +
                            "&device=" + Core::FormUrlEncoding::Encode(state->DeviceName) +
                            "&kind=" + Core::FormUrlEncoding::Encode(state->DeviceKind);
    try {
        Core::HttpRequest request = Core::HttpRequest::Get(url);
        request.Headers.Set("Accept", "application/json");
        Task<Core::HttpResponse> sending = state->Http->SendAsync(std::move(request), token);
        const Core::HttpResponse response = co_await sending;
        outcome = Judge(*state, response, installedVersionCode);
    } catch (const Core::OperationCanceledException&) {
        // The same exception type covers two cases. If the caller's token was canceled it passes
        // on; otherwise the HTTP client gave up by itself, which counts as a timeout.
        if (token.IsCancellationRequested()) throw;
        state->Log.Information("The update check timed out");
        outcome = Failed(Core::TimeoutException("The update check timed out."));
    } catch (const Core::HttpRequestException& error) {
        state->Log.Log(Core::LogLevel::Information, error, "The update check could not reach the backend");
        outcome = Failed(error);
    }
    co_return outcome;
}

// Remembers an answered check: its time, and the offer for a later download.
void Record(detail::CheckerState& state, const UpdateOffer& offer) {
    // An unanswered check leaves the time and the stored offers as they were.
    if (offer.Kind == UpdateOffer::NoAnswer) return;
    const auto now = Core::Clock::Current()->WallNow();
    std::lock_guard lock(state.Mutex);
    state.CheckedAt = now;
    // A later offer with the same address replaces the earlier one, so a download uses the latest
    // hash and size. Offers under other addresses stay available.
    if (offer.Kind == UpdateOffer::Available) state.Offered[offer.PackageSource] = offer;
}

// Does not look at Failure: a failed check reaches the caller as the outcome's default offer, and
// the reason is found in the log alone.
Task<UpdateOffer> CheckCoreAsync(std::shared_ptr<detail::CheckerState> state, std::int64_t installedVersionCode,
                                 CancellationToken token) {
    Task<CheckOutcome> checking = RunCheckAsync(state, installedVersionCode, token);
    const CheckOutcome outcome = co_await checking;
    Record(*state, outcome.Offer);
    co_return outcome.Offer;
}

Task<std::optional<UpdateOffer>> CheckForUpdateCoreAsync(std::shared_ptr<detail::CheckerState> state,
                                                         CancellationToken token) {
    token.ThrowIfCancellationRequested();
    // The option is asked on each check, so a changed answer takes effect without a new checker;
    // without it the version built in is used.
    const std::int64_t installed = state->Options.InstalledVersionCode ? state->Options.InstalledVersionCode()
                                                                        : BackendUpdateChecker::BuildVersionCode();
    Task<CheckOutcome> checking = RunCheckAsync(state, installed, token);
    const CheckOutcome outcome = co_await checking;
    // Has to come before Record and the test of the kind; otherwise a failed check would look like
    // "no update" to the caller.
    if (outcome.Failure) std::rethrow_exception(outcome.Failure);
    Record(*state, outcome.Offer);
    if (outcome.Offer.Kind != UpdateOffer::Available) co_return std::nullopt;
    co_return outcome.Offer;
}

Task<> DownloadCoreAsync(std::shared_ptr<detail::CheckerState> state, std::string packageSource,
                         Core::UpdateProgress progress, CancellationToken token) {
    std::optional<UpdateOffer> offer;
    {
        // The offer is copied under the lock, which is released before the installation. The
        // installer can then run long without blocking checks, and a new offer does not change the
        // one being installed.
        std::lock_guard lock(state->Mutex);
        const auto it = state->Offered.find(packageSource);
        if (it != state->Offered.end()) offer = it->second;
    }
    // The address is just a key here: what gets installed is the stored offer, whose https address
    // and hash Judge has checked.
    if (!offer) throw Core::ArgumentException("The package was not offered by this update service.", "packageSource");
    if (!state->Options.Installer) throw Core::InvalidOperationException("No update package installer is available.");
    token.ThrowIfCancellationRequested();
    Task<> installing = state->Options.Installer->InstallAsync(*offer, std::move(progress), token);
    co_await installing;
}

}  // namespace

BackendUpdateChecker::BackendUpdateChecker(std::shared_ptr<Core::IHttpClient> httpClient,
                                           std::optional<std::string> baseAddress, std::string deviceName,
                                           std::string deviceKind, std::shared_ptr<Core::LoggerFactory> loggerFactory,
                                           BackendUpdateCheckerOptions options)
    : m_state(std::make_shared<detail::CheckerState>()) {
    if (!httpClient) throw Core::ArgumentNullException("httpClient");
    m_state->Http = std::move(httpClient);
    // An unusable address does not fail construction. It leaves BaseAddress empty, IsConfigured
    // returns false, and each check ends with the "not configured" failure.
    m_state->BaseAddress = NormalizeBase(std::move(baseAddress));
    m_state->DeviceName = std::move(deviceName);
    m_state->DeviceKind = std::move(deviceKind);
    // The given factory comes first, then the default one; without either, messages go to the null
    // logger.
    const auto factory = loggerFactory ? loggerFactory : Core::LoggerFactory::Default();
    m_state->Log = factory ? factory->CreateLogger("BackendUpdateChecker") : Core::Logger::Null();
    m_state->Options = std::move(options);
}

BackendUpdateChecker::~BackendUpdateChecker() = default;

bool BackendUpdateChecker::IsConfigured() const noexcept { return m_state->BaseAddress.has_value(); }

Task<UpdateOffer> BackendUpdateChecker::CheckAsync(std::int64_t installedVersionCode, CancellationToken cancellationToken) {
    return CheckCoreAsync(m_state, installedVersionCode, cancellationToken);
}

// Makes no request; it reports the time of the last answered check by either method.
Task<Core::UpdateStatus> BackendUpdateChecker::GetStatusAsync(std::optional<std::string> /*reserved*/,
                                                              CancellationToken cancellationToken) {
    if (cancellationToken.IsCancellationRequested()) return Task<>::FromCanceled<Core::UpdateStatus>();
    std::lock_guard lock(m_state->Mutex);
    return Task<>::FromResult(Core::UpdateStatus{m_state->CheckedAt});
}

Task<> BackendUpdateChecker::DownloadUpdateAsync(std::string packageSource, Core::UpdateProgress progress,
                                                 CancellationToken cancellationToken) {
    return DownloadCoreAsync(m_state, std::move(packageSource), std::move(progress), cancellationToken);
}

Task<std::optional<UpdateOffer>> BackendUpdateChecker::CheckForUpdateAsync(CancellationToken cancellationToken) {
    return CheckForUpdateCoreAsync(m_state, cancellationToken);
}

// Two decimal places each for minor and patch: 1.2.3 gives 10203. The order holds only while both
// stay below 100, as 1.100.0 would give 20000, the same as 2.0.0.
std::int64_t BackendUpdateChecker::BuildVersionCode() noexcept {
    return std::int64_t(TAVRO_VERSION_MAJOR) * 10000 + std::int64_t(TAVRO_VERSION_MINOR) * 100 + TAVRO_VERSION_PATCH;
}

}  // namespace Tavro::Updates::Backend
