/*
 * Runs the checker against a scripted local HTTP server through a real curl client, and against a
 * stub client for the time-out case. Most tests script an answer for the update path, start a
 * check, block on its task, then compare the resulting offer, the captured warnings or the query
 * the server received. The fixture holds the server, client and log sink that a test's checkers
 * share, while the offers open to download and the last check time belong to one checker instance.
 * Tests that download or read the status therefore keep a single checker and depend on the order
 * of its calls.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Errors.h"
#include "core/async/ManualClock.h"
#include "core/logging/Logger.h"
#include "net/curl/CurlHttpClient.h"
#include "testing/LocalHttpServer.h"
#include "updates/backend/BackendUpdateChecker.h"

namespace {

using namespace Tavro;
using Core::UpdateOffer;
using Testing::LocalHttpServer;
using Testing::ScriptedResponse;
using Updates::Backend::BackendUpdateChecker;
using Updates::Backend::BackendUpdateCheckerOptions;

// An upper limit for a stuck task, not a delay: a wait ends as soon as the task completes.
constexpr auto Hang = std::chrono::seconds(20);
// 64 hexadecimal digits, of which the second group of sixteen uses capitals, so a test can tell
// whether the checker normalises the case.
const std::string Hash = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789abcdef";

// Blocks the test thread until the task completes. A task still pending after the limit becomes an
// exception, so the test fails instead of hanging.
template <class T>
T Await(const Core::Task<T>& task) {
    if (!task.State()->WaitCompleted(Hang)) throw std::runtime_error("The task did not complete.");
    return task.Result();
}

// True when the task ended with E or a type derived from it, since the handler catches by
// reference. Another exception type, or a task that is still running at the limit, gives false.
template <class E, class T>
bool FailsWith(const Core::Task<T>& task) {
    if (!task.State()->WaitCompleted(Hang)) return false;
    try {
        std::rethrow_exception(task.Exception());
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Builds a complete answer body whose defaults pass the checker's validation. A test then spoils
// one argument at a time, so a refusal can be traced to that argument.
std::string Offer(std::int64_t versionCode, std::string packageUrl = "https://cdn.example.com/tavro-1.3.0.pkg",
                  std::string hash = Hash) {
    return nlohmann::json{{"versionCode", versionCode},
                          {"versionName", "1.3.0"},
                          {"packageUrl", packageUrl},
                          {"sha256", hash},
                          {"sizeBytes", 123456},
                          {"publishedAt", "2026-05-01T10:00:00+02:00"},
                          {"releaseNotes", "Faster"},
                          {"logNumber", 77}}
        .dump();
}

// Stands in for the real installer: it keeps the offers it is handed and completes at once,
// without fetching anything.
class RecordingInstaller : public Core::IUpdatePackageInstaller {
public:
    Core::Task<> InstallAsync(UpdateOffer offer, Core::UpdateProgress progress, Core::CancellationToken) override {
        std::lock_guard lock(Mutex);
        Offers.push_back(offer);
        // Reports a single step with done equal to total. The callback runs while the mutex is
        // held, and std::mutex is not recursive, so a callback must not start another install on
        // this object.
        if (progress) progress(offer.SizeBytes, offer.SizeBytes);
        return Core::Task<>::CompletedTask();
    }
    std::mutex Mutex;
    std::vector<UpdateOffer> Offers;
};

// A client whose every exchange times out (the client's own limit, not the caller's token).
class TimingOutHttpClient : public Core::IHttpClient {
public:
    // Fails with the cancellation exception although the token is ignored and nobody cancelled.
    // The checker thus has to tell a client time-out from a caller's cancellation by something
    // other than the exception type.
    Core::Task<Core::HttpResponse> SendAsync(Core::HttpRequest, Core::CancellationToken) override {
        return Core::Task<>::FromException<Core::HttpResponse>(std::make_exception_ptr(Core::OperationCanceledException()));
    }
    Core::Task<Core::HttpStreamingResponse> SendStreamingAsync(Core::HttpRequest, Core::CancellationToken) override {
        return Core::Task<>::FromException<Core::HttpStreamingResponse>(
            std::make_exception_ptr(Core::OperationCanceledException()));
    }
};

class BackendUpdateCheckerTest : public testing::Test {
protected:
    // The members have been initialised by the time this body runs, so the sink can be attached
    // here, before a test creates a checker that logs to it.
    BackendUpdateCheckerTest() {
        loggers->AddSink(sink);
        loggers->SetMinimumLevel(Core::LogLevel::Trace);
    }

    // Each call creates a new instance with no earlier offers or check time, while the server,
    // client and loggers stay shared. The base has no trailing slash, yet requests are expected
    // under /api/updates/latest.
    std::shared_ptr<BackendUpdateChecker> Checker(BackendUpdateCheckerOptions options = {}) {
        return std::make_shared<BackendUpdateChecker>(http, server.Url("/api"), "LinuxTvBox", "tvhost", loggers,
                                                      std::move(options));
    }

    std::size_t Warnings() const {
        std::size_t count = 0;
        // The comparison adds 1 for a warning and 0 for other levels, so errors are not counted.
        for (const auto& record : sink->Records()) count += record.Level == Core::LogLevel::Warning;
        return count;
    }

    // Members are destroyed in reverse order, so the server, declared first, outlives the
    // fixture's reference to the HTTP client.
    LocalHttpServer server;
    std::shared_ptr<Core::IHttpClient> http = std::make_shared<Net::Curl::CurlHttpClient>();
    std::shared_ptr<Core::LoggerFactory> loggers = std::make_shared<Core::LoggerFactory>();
    std::shared_ptr<Core::MemoryLogSink> sink = std::make_shared<Core::MemoryLogSink>();
};

TEST_F(BackendUpdateCheckerTest, AnswersBecomeKinds) {
    struct Case {
        const char* Name;
        ScriptedResponse Answer;
        std::int32_t Kind;
        bool Warns;
    };
    // The installed code is 10203 in every case, so 10300 counts as newer and 10200 as not newer.
    // The refused packages use 10300 as well, so that the version cannot be what rejects them.
    const std::vector<Case> cases{
        {"204", ScriptedResponse::StatusOnly(204), UpdateOffer::UpToDate, false},
        {"newer https offer", ScriptedResponse::Json(Offer(10300)), UpdateOffer::Available, false},
        {"not newer", ScriptedResponse::Json(Offer(10200)), UpdateOffer::UpToDate, false},
        {"http package", ScriptedResponse::Json(Offer(10300, "http://cdn.example.com/p.pkg")), UpdateOffer::NoAnswer, true},
        {"no package", ScriptedResponse::Json(Offer(10300, "")), UpdateOffer::NoAnswer, true},
        {"bad hash", ScriptedResponse::Json(Offer(10300, "https://cdn.example.com/p.pkg", "abc")), UpdateOffer::NoAnswer, true},
        {"500", ScriptedResponse::StatusOnly(500), UpdateOffer::NoAnswer, true},
        {"404", ScriptedResponse::StatusOnly(404), UpdateOffer::NoAnswer, true},
        {"malformed", ScriptedResponse::Json("{\"versionCode\": \"x\"}"), UpdateOffer::NoAnswer, true},
        {"not json", ScriptedResponse::Json("<html>"), UpdateOffer::NoAnswer, true},
        {"bad date", ScriptedResponse::Json(nlohmann::json{{"versionCode", 10300}, {"publishedAt", "May"}}.dump()),
         UpdateOffer::NoAnswer, true},
    };
    for (const auto& c : cases) {
        // Emptying the sink keeps the warnings of one case from being counted in the next.
        sink->Clear();
        server.On("GET", "/api/updates/latest", c.Answer);
        const UpdateOffer offer = Await(Checker()->CheckAsync(10203));
        EXPECT_EQ(offer.Kind, c.Kind) << c.Name;
        EXPECT_EQ(Warnings() > 0, c.Warns) << c.Name;
        // Without an available update, everything but the kind must keep its default value, so no
        // detail of a refused or older offer leaks to the caller.
        if (c.Kind != UpdateOffer::Available) {
            UpdateOffer bare;
            bare.Kind = c.Kind;
            EXPECT_EQ(offer, bare) << c.Name;
        }
    }
}

TEST_F(BackendUpdateCheckerTest, AnOfferCarriesEveryMemberAndTheQueryNamesTheDevice) {
    server.On("GET", "/api/updates/latest", ScriptedResponse::Json(Offer(10300)));
    const UpdateOffer offer = Await(Checker()->CheckAsync(10203));
    EXPECT_EQ(offer.Kind, UpdateOffer::Available);
    EXPECT_EQ(offer.PackageSource, "https://cdn.example.com/tavro-1.3.0.pkg");
    EXPECT_EQ(offer.Label, "1.3.0");
    EXPECT_EQ(offer.VersionCode, 10300);
    // The capitals of the second group arrive in lower case.
    EXPECT_EQ(offer.ExpectedHash, "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    EXPECT_EQ(offer.SizeBytes, 123456);
    EXPECT_EQ(offer.ReleaseNotes, "Faster");
    EXPECT_EQ(offer.LogNumber, 77);
    using namespace std::chrono;
    // The answer says 10:00 at offset +02:00, which is 08:00 UTC.
    EXPECT_EQ(offer.PublishedAt, sys_days(year(2026) / 5 / 1) + hours(8));

    const auto requests = server.RequestsTo("GET", "/api/updates/latest");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].QueryParameter("versionCode"), "10203");
    EXPECT_EQ(requests[0].QueryParameter("device"), "LinuxTvBox");
    EXPECT_EQ(requests[0].QueryParameter("kind"), "tvhost");
}

TEST_F(BackendUpdateCheckerTest, TransportFailureIsNoAnswerAndCallerCancellationRaises) {
    auto unreachable = std::make_shared<BackendUpdateChecker>(http, "http://127.0.0.1:1/", "LinuxTvBox", "tvhost", loggers);
    EXPECT_EQ(Await(unreachable->CheckAsync(1)).Kind, UpdateOffer::NoAnswer);
    // The same failure that CheckAsync turned into a kind one line earlier is raised here.
    EXPECT_TRUE(FailsWith<Core::HttpRequestException>(unreachable->CheckForUpdateAsync()));

    Core::CancellationTokenSource source;
    // Cancelling before the call means the token is already cancelled when the check starts.
    source.Cancel();
    EXPECT_TRUE(FailsWith<Core::OperationCanceledException>(Checker()->CheckAsync(1, source.Token())));
}

TEST_F(BackendUpdateCheckerTest, AnHttpTimeOutIsNoAnswer) {
    auto checker = std::make_shared<BackendUpdateChecker>(std::make_shared<TimingOutHttpClient>(), "https://backend.example.com/",
                                                          "LinuxTvBox", "tvhost", loggers);
    EXPECT_EQ(Await(checker->CheckAsync(1)).Kind, UpdateOffer::NoAnswer);
    // The client failed with a cancellation, but the caller sees a time-out, because its own token
    // was never cancelled.
    EXPECT_TRUE(FailsWith<Core::TimeoutException>(checker->CheckForUpdateAsync()));
}

TEST_F(BackendUpdateCheckerTest, WithoutAnAddressNothingIsSent) {
    // Covers a missing address, text that is no address, and an absolute address with the wrong
    // scheme.
    for (const std::optional<std::string>& address : {std::optional<std::string>(), std::optional<std::string>("not an address"),
                                                      std::optional<std::string>("ftp://host/")}) {
        auto checker = std::make_shared<BackendUpdateChecker>(http, address, "LinuxTvBox", "tvhost", loggers);
        EXPECT_FALSE(checker->IsConfigured());
        EXPECT_EQ(Await(checker->CheckAsync(1)).Kind, UpdateOffer::NoAnswer);
        EXPECT_TRUE(FailsWith<Core::InvalidOperationException>(checker->CheckForUpdateAsync()));
    }
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(BackendUpdateCheckerTest, CheckForUpdateReportsTheBuildVersionAndRaisesFailures) {
    // The answers are used up in order, one per check: an offer one above the build's version, up
    // to date, then a failure. The three checks below must keep that order.
    server.OnSequence("GET", "/api/updates/latest",
                      {ScriptedResponse::Json(Offer(BackendUpdateChecker::BuildVersionCode() + 1)),
                       ScriptedResponse::StatusOnly(204), ScriptedResponse::StatusOnly(503)});
    auto checker = Checker();
    const auto offer = Await(checker->CheckForUpdateAsync());
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->VersionCode, BackendUpdateChecker::BuildVersionCode() + 1);
    EXPECT_EQ(server.Requests()[0].QueryParameter("versionCode"), std::to_string(BackendUpdateChecker::BuildVersionCode()));
    EXPECT_EQ(Await(checker->CheckForUpdateAsync()), std::nullopt);
    const auto failed = checker->CheckForUpdateAsync();
    ASSERT_TRUE(FailsWith<Core::HttpRequestException>(failed));
}

TEST_F(BackendUpdateCheckerTest, TheInstalledVersionComesFromTheOptions) {
    server.On("GET", "/api/updates/latest", ScriptedResponse::StatusOnly(204));
    BackendUpdateCheckerOptions options;
    // 42 replaces the build's own version and must turn up in the query.
    options.InstalledVersionCode = [] { return std::int64_t(42); };
    EXPECT_EQ(Await(Checker(options)->CheckForUpdateAsync()), std::nullopt);
    EXPECT_EQ(server.Requests()[0].QueryParameter("versionCode"), "42");
}

TEST_F(BackendUpdateCheckerTest, DownloadAcceptsOnlyAnOfferedPackage) {
    auto installer = std::make_shared<RecordingInstaller>();
    BackendUpdateCheckerOptions options;
    options.Installer = installer;
    auto checker = Checker(options);

    // No check has run yet, so this instance has offered nothing; the address is refused before
    // any request is sent or the installer is called.
    const auto unknown = checker->DownloadUpdateAsync("https://cdn.example.com/other.pkg");
    EXPECT_TRUE(FailsWith<Core::ArgumentException>(unknown));
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_TRUE(installer->Offers.empty());

    server.On("GET", "/api/updates/latest", ScriptedResponse::Json(Offer(10300)));
    const UpdateOffer offer = Await(checker->CheckAsync(10203));
    std::vector<std::int64_t> progress;
    // The callback captures the vector by reference, which holds because Await blocks until the
    // download task is done.
    Await(checker->DownloadUpdateAsync(offer.PackageSource, [&](std::int64_t done, std::int64_t) { progress.push_back(done); }));
    ASSERT_EQ(installer->Offers.size(), 1u);
    EXPECT_EQ(installer->Offers[0], offer);
    EXPECT_EQ(progress, (std::vector<std::int64_t>{123456}));

    // An offer refused for its http address is not downloadable either.
    server.On("GET", "/api/updates/latest", ScriptedResponse::Json(Offer(10400, "http://cdn.example.com/p.pkg")));
    // Uses the same checker, which has now seen this address in an answer; seeing it is not
    // enough, as the offer itself was refused.
    Await(checker->CheckAsync(10203));
    EXPECT_TRUE(FailsWith<Core::ArgumentException>(checker->DownloadUpdateAsync("http://cdn.example.com/p.pkg")));
}

TEST_F(BackendUpdateCheckerTest, DownloadWithoutAnInstallerIsRefused) {
    server.On("GET", "/api/updates/latest", ScriptedResponse::Json(Offer(10300)));
    auto checker = Checker();
    const UpdateOffer offer = Await(checker->CheckAsync(10203));
    // The address was offered, so the failure comes from the missing installer, and its type
    // differs from that for an unknown address.
    EXPECT_TRUE(FailsWith<Core::InvalidOperationException>(checker->DownloadUpdateAsync(offer.PackageSource)));
}

TEST_F(BackendUpdateCheckerTest, StatusReportsTheLastAnsweredCheck) {
    auto clock = std::make_shared<Core::ManualClock>();
    const auto checkedAt = std::chrono::sys_days(std::chrono::year(2026) / 3 / 4) + std::chrono::hours(5);
    clock->SetWallNow(checkedAt);
    Core::Clock::SetCurrent(clock);
    auto checker = Checker();
    server.OnSequence("GET", "/api/updates/latest", {ScriptedResponse::StatusOnly(204), ScriptedResponse::StatusOnly(500)});

    // Before the first answered check, the time is the clock's epoch value.
    EXPECT_EQ(Await(checker->GetStatusAsync(std::nullopt)).CheckedAt, std::chrono::system_clock::time_point{});
    Await(checker->CheckAsync(1));
    EXPECT_EQ(Await(checker->GetStatusAsync(std::nullopt)).CheckedAt, checkedAt);
    // Moves the clock from 05:00 to 06:00, so a failed check that wrongly updated the status would
    // show a different time.
    clock->Advance(std::chrono::hours(1));
    Await(checker->CheckAsync(1));  // no answer: the status stays
    EXPECT_EQ(Await(checker->GetStatusAsync(std::nullopt)).CheckedAt, checkedAt);
    // The clock was installed through a static call and would outlast this test, so it is taken
    // out again for the tests that follow.
    Core::Clock::SetCurrent(nullptr);
}

}  // namespace
