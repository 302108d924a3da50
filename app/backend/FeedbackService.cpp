/*
 * Turns the user's texts and, on request, the end of the log into one report, posts it and maps
 * what happens to a result. SubmitAsync copies the members into a SubmitState, so the coroutine
 * does not refer back to the service. The coroutine reads the log first, then cuts the texts, and
 * starts the time limit just before sending. Text limits are counted in UTF-8 code points, not
 * bytes.
 */
#include "app/backend/FeedbackService.h"

#include <vector>

#include "app/backend/BackendHttp.h"
#include "backend/contracts/JsonFormatException.h"
#include "backend/contracts/ProblemReport.h"
#include "core/Errors.h"
#include "core/diagnostics/DiagnosticsReport.h"
#include "core/diagnostics/LogExcerpt.h"

namespace Tavro::App {

namespace Contracts = BackendServices::Contracts;
using BackendHttp::OnAnyThread;
using Contracts::ProblemReport;
using Core::CancellationToken;
using Core::Task;

namespace {

// Covers the six ASCII white-space characters whatever the locale; others, such as a no-break
// space, are not trimmed.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Byte offset where the last `count` code points begin.
std::size_t TailStart(const std::string& text, std::size_t count) {
    // Walks back from the end and counts the bytes that start a character; continuation bytes
    // (10xxxxxx) are skipped. For "aéb" (4 bytes) and count 2, 'b' is the first, the second byte
    // of 'é' is passed over and its first byte at offset 1 is the second, so 1 is returned. A text
    // with fewer characters gives 0.
    std::size_t seen = 0;
    for (std::size_t i = text.size(); i > 0; --i) {
        if ((static_cast<unsigned char>(text[i - 1]) & 0xC0) != 0x80 && ++seen == count) return i - 1;
    }
    return 0;
}

// Adds 1 for each byte that is not a continuation byte, so "é" counts as 1 although it takes two
// bytes.
std::size_t CodePointCount(const std::string& text) {
    std::size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// What one submission needs, held by value in the coroutine. SubmitAsync fills it by position, so
// the order of the fields must match there.
struct SubmitState {
    std::shared_ptr<Core::IHttpClient> Http;
    Contracts::BackendAddress Base;
    std::string LogFolder;
    std::string Version;
    Core::Logger Log;
    std::chrono::milliseconds Timeout;
};

Task<FeedbackResult> SubmitCoreAsync(SubmitState state, std::optional<std::string> summary,
                                     std::optional<std::string> description, bool includeLog, CancellationToken token) {
    auto limit = Core::CancellationTokenSource::CreateLinkedTokenSource(std::vector<CancellationToken>{token});
    try {
        std::optional<std::string> excerpt;
        if (includeLog) {
            // The log is read from files, so the work leaves the calling thread first. Without a
            // log this switch is skipped.
            co_await Core::ResumeBackground();
            std::string text = FeedbackService::ReadLogExcerpt(state.LogFolder);
            // An empty excerpt stays absent from the report instead of becoming an empty string.
            if (!text.empty()) excerpt = std::move(text);
        }
        ProblemReport report;
        report.Summary = FeedbackService::Truncate(summary, ProblemReport::SummaryLimit);
        report.Description = FeedbackService::Truncate(description, ProblemReport::DescriptionLimit);
        report.LogExcerpt = std::move(excerpt);
        report.Version = state.Version;

        // The limit starts only now, so a slow log read does not use up the time for sending. The
        // caller's token is linked from the beginning.
        limit.CancelAfter(state.Timeout);
        Core::HttpRequest request = Core::HttpRequest::Post(state.Base.Resolve(ProblemReport::ResourcePath),
                                                            Core::HttpContent::Json(report.ToJson()));
        request.Headers.Set("Accept", "application/json");
        Task<Core::HttpResponse> sending = state.Http->SendAsync(std::move(request), limit.Token());
        const Core::HttpResponse response = co_await OnAnyThread(sending);
        if (response.IsSuccessStatusCode()) {
            // A success whose body does not parse goes to the JSON handler and ends as
            // Unavailable. A parsed answer that is empty still gives Sent, without a number.
            const auto answer = Contracts::ProblemReportAnswer::Parse(response.Body);
            co_return FeedbackResult{FeedbackResultKind::Sent, answer ? answer->ReportNumber : std::nullopt};
        }
        state.Log.Warning("The problem report was answered with status {StatusCode}", response.StatusCode);
        // The status is inspected here rather than raised as an exception, so that 429 can be told
        // apart from other refusals.
        co_return FeedbackResult{response.StatusCode == 429 ? FeedbackResultKind::RateLimited : FeedbackResultKind::Failed,
                                 std::nullopt};
    } catch (const Core::OperationCanceledException& error) {
        state.Log.Log(Core::LogLevel::Information, error, "The problem report was not sent in time");
    } catch (const Core::HttpRequestException& error) {
        state.Log.Log(Core::LogLevel::Information, error, "The problem report could not be sent");
    } catch (const Contracts::JsonFormatException& error) {
        state.Log.Log(Core::LogLevel::Information, error, "The answer to the problem report is malformed");
    }
    co_return FeedbackResult{FeedbackResultKind::Unavailable, std::nullopt};
}

}  // namespace

FeedbackService::FeedbackService(std::shared_ptr<Core::IHttpClient> httpClient, std::optional<std::string> baseAddress,
                                 std::string logFolder, std::string versionText,
                                 std::shared_ptr<Core::LoggerFactory> loggerFactory, FeedbackServiceOptions options)
    : m_http(std::move(httpClient)),
      m_base(BackendHttp::ParseBaseAddress(baseAddress)),
      m_logFolder(std::move(logFolder)),
      m_version(std::move(versionText)),
      m_log(BackendHttp::CreateLogger(loggerFactory, "FeedbackService")),
      m_options(options) {
    if (!m_http) throw Core::ArgumentNullException("httpClient");
}

Task<FeedbackResult> FeedbackService::SubmitAsync(std::optional<std::string> summary,
                                                  std::optional<std::string> description, bool includeLog,
                                                  CancellationToken cancellationToken) {
    // Answered before the coroutine starts, so no log is read when there is nowhere to send it.
    if (!m_base) return Task<>::FromResult(FeedbackResult{FeedbackResultKind::Unavailable, std::nullopt});
    return SubmitCoreAsync(SubmitState{m_http, *m_base, m_logFolder, m_version, m_log, m_options.Timeout},
                           std::move(summary), std::move(description), includeLog, cancellationToken);
}

std::string FeedbackService::Truncate(const std::optional<std::string>& text, std::size_t maximum) {
    if (!text) return {};
    // The kept range is [begin, end). For a text of white space only, begin meets end and the
    // result is empty.
    std::size_t begin = 0, end = text->size();
    while (begin < end && IsSpace((*text)[begin])) ++begin;
    while (end > begin && IsSpace((*text)[end - 1])) --end;
    std::string trimmed = text->substr(begin, end - begin);
    std::size_t count = 0;
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        // The count is compared before it is raised, so the match falls on the first character
        // beyond the limit. With maximum 2 and "aéb", 'b' at offset 3 meets count 2 and the text
        // is cut to the 3 bytes of "aé". Trimming was done before, so leading spaces do not use up
        // the limit.
        if ((static_cast<unsigned char>(trimmed[i]) & 0xC0) != 0x80 && count++ == maximum) {
            trimmed.resize(i);
            break;
        }
    }
    return trimmed;
}

std::string FeedbackService::ReadLogExcerpt(const std::string& logFolder) {
    std::string raw = Core::LogExcerpt::Read(logFolder, static_cast<std::int32_t>(ProblemReport::LogExcerptLimit));
    // A full excerpt may begin inside a line, where a cut-off "token=" would hide its value from
    // the scrubbing: it starts after that line's end.
    if (CodePointCount(raw) >= ProblemReport::LogExcerptLimit) {
        // "ken=x\nnext" becomes "next". Without a line end the whole excerpt is dropped, since its
        // only line may be a cut one.
        const auto newline = raw.find('\n');
        raw.erase(0, newline == std::string::npos ? raw.size() : newline + 1);
    }
    std::string text = Core::DiagnosticsReport::Scrub(raw);
    // Scrubbing can lengthen a line ("token=a" becomes "token=***"): keep the newest end within the limit.
    const std::size_t start = TailStart(text, ProblemReport::LogExcerptLimit);
    // This cut may begin inside a line again, but it comes after the scrubbing, which has already
    // seen the whole line.
    if (start > 0) text.erase(0, start);
    return text;
}

}  // namespace Tavro::App
