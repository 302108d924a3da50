/*
 * Tests derive from the fixture, script answers on its local servers, build the provider with
 * MakeProvider, and then check the awaited result and the requests the servers recorded. The
 * options map the service's second host name to the other local server, so a log-in answer naming
 * that host moves later requests there. Servers, settings store, log sink and clock belong to one
 * test, since gtest builds a new fixture for each. The manual clock takes effect through
 * OptionsWithClock, while the await helpers and WaitUntil measure real time.
 */
#pragma once

// A scripted subtitle service on 127.0.0.1 (a main server and the account's second server) and a
// provider over the real HTTP client, for the provider's tests.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/async/ManualClock.h"
#include "core/logging/Logger.h"
#include "core/testing/InMemorySettingsStore.h"
#include "net/curl/CurlHttpClient.h"
#include "subtitles/opensubtitles/OpenSubtitlesProvider.h"
#include "testing/LocalHttpServer.h"

namespace Tavro::Subtitles::OpenSubtitles::Tests {

using Json = nlohmann::json;
using Testing::LocalHttpServer;
using Testing::RecordedRequest;
using Testing::ScriptedResponse;

constexpr auto Hang = std::chrono::seconds(20);  // bound on waits that should end far sooner

inline constexpr const char* AppKey = "app-key-0123456789";
inline constexpr const char* ConfigUser = "config-user";
inline constexpr const char* ConfigPassword = "config-secret-pass";

// Throws when the task is still running after Hang, so a stuck call fails its test instead of
// blocking the whole run.
template <class T>
T Await(const Core::Task<T>& task) {
    if (!task.State()->WaitCompleted(Hang)) throw std::runtime_error("The task did not complete.");
    return task.Result();
}

inline void Await(const Core::Task<>& task) {
    if (!task.State()->WaitCompleted(Hang)) throw std::runtime_error("The task did not complete.");
    task.Wait();
}

// The failure of a task that must fail with E.
template <class E, class T>
E AwaitFailure(const Core::Task<T>& task) {
    if (!task.State()->WaitCompleted(Hang)) throw std::runtime_error("The task did not complete.");
    if (!task.Exception()) {
        // ADD_FAILURE records the failure but lets the function go on; as there is no E to return,
        // the throw is what ends the test.
        ADD_FAILURE() << "the task did not fail";
        throw std::runtime_error("The task did not fail.");
    }
    try {
        std::rethrow_exception(task.Exception());
    } catch (const E& error) {
        // The error is returned by value, so E must be copyable, and a class derived from E is cut
        // down to its E part.
        return error;
    } catch (const std::exception& other) {
        // The text of the other exception is recorded here because the throw below does not carry
        // it.
        ADD_FAILURE() << "unexpected failure: " << other.what();
    }
    throw std::runtime_error("The task failed with another error.");
}

// Polls until the condition holds; false after the bound.
template <class F>
bool WaitUntil(F condition) {
    // The steady clock keeps the bound independent of changes to the system time and of the
    // fixture's manual clock.
    const auto until = std::chrono::steady_clock::now() + Hang;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class OpenSubtitlesTest : public ::testing::Test {
protected:
    // Trace lets the most detailed lines reach the sink too, so a test that checks that a text is
    // absent from the log covers them as well.
    OpenSubtitlesTest() {
        loggers->AddSink(sink);
        loggers->SetMinimumLevel(Core::LogLevel::Trace);
    }

    OpenSubtitlesOptions Options() const {
        OpenSubtitlesOptions options{AppKey, ConfigUser, ConfigPassword, "Tavro"};
        options.BaseAddress = server.Url("/api/v1");
        // A log-in answer whose base_url is this host name sends the following requests to
        // vipServer instead of the real host.
        options.HostAddresses = {{"vip-api.opensubtitles.com", vipServer.Url("/api/v1")}};
        options.LoggerFactory = loggers;
        // Kept below Hang, so a request that gets no answer fails through its own timeout before
        // the await helpers give up.
        options.RequestTimeout = std::chrono::seconds(10);
        return options;
    }
    // Time stands still for this provider until the test calls Advance, so pacing and token expiry
    // are under the test's control.
    OpenSubtitlesOptions OptionsWithClock() const {
        OpenSubtitlesOptions options = Options();
        options.Clock = clock;
        return options;
    }

    // Replaces the previous provider, so a reference from an earlier call must not be used any
    // more. The store and the HTTP client are kept, and stored settings therefore carry over to
    // the new provider. Passing nullopt builds one that is not set up.
    OpenSubtitlesProvider& MakeProvider(std::optional<OpenSubtitlesOptions> options) {
        provider = std::make_unique<OpenSubtitlesProvider>(store, std::move(options), http);
        return *provider;
    }
    OpenSubtitlesProvider& MakeProvider() { return MakeProvider(Options()); }

    void AnswerLogin(std::string token = "token-1", std::string baseHost = "api.opensubtitles.com") {
        server.On("POST", "/api/v1/login", ScriptedResponse::Json(LoginBody(token, baseHost).dump()));
    }
    // Static, so that a request handler can build the body without capturing the fixture.
    static Json LoginBody(const std::string& token, const std::string& baseHost = "api.opensubtitles.com") {
        return Json{{"token", token},
                    {"base_url", baseHost},
                    {"status", 200},
                    {"user", {{"allowed_downloads", 20}, {"level", "Sub leecher"}, {"user_id", 7}, {"vip", false}}}};
    }
    static ScriptedResponse SearchAnswer(std::vector<Json> entries) {
        Json body{{"total_pages", 1}, {"total_count", entries.size()}, {"per_page", 50}, {"page", 1}, {"data", entries}};
        return ScriptedResponse::Json(body.dump());
    }
    // Without `on` the answer is scripted on the main server.
    void AnswerSearch(std::vector<Json> entries, LocalHttpServer* on = nullptr) {
        (on ? *on : server).On("GET", "/api/v1/subtitles", SearchAnswer(std::move(entries)));
    }
    // One subtitle entry; `attributes` are merged over the defaults.
    static Json Entry(std::int64_t fileId, std::string language, std::string release, Json attributes = Json::object()) {
        // The subtitle id is kept apart from the file id: file 777 gets subtitle id 1777, so a
        // test notices if one is taken for the other.
        Json base{{"subtitle_id", std::to_string(fileId + 1000)},
                  {"language", language},
                  {"release", release},
                  {"download_count", 10},
                  {"hearing_impaired", false},
                  {"from_trusted", false},
                  {"ai_translated", false},
                  {"machine_translated", false},
                  {"files", Json::array({Json{{"file_id", fileId}, {"cd_number", 1}, {"file_name", release + ".srt"}}})}};
        // The merge replaces whole top-level keys: a "files" value passed in takes the place of
        // the default array and is not joined with it.
        base.update(attributes);
        return Json{{"id", std::to_string(fileId + 1000)}, {"type", "subtitle"}, {"attributes", base}};
    }
    static ScriptedResponse DownloadAnswer(const std::string& link, const std::string& fileName = "Movie.srt") {
        Json body{{"link", link},     {"file_name", fileName}, {"requests", 3},
                  {"remaining", 17}, {"message", "ok"},       {"reset_time", "23 hours"}};
        return ScriptedResponse::Json(body.dump());
    }

    // Carries both ids as well as title and year, so a search with it goes by the IMDb id, which
    // is preferred to the rest.
    static Core::SubtitleSearchRequest FilmRequest() {
        Core::SubtitleSearchRequest request;
        request.Title = std::string("The Matrix");
        request.Year = 1999;
        request.PrimaryId = std::string("tt0133093");
        request.SecondaryId = std::string("603");
        request.Languages = {"en", "cs"};
        return request;
    }

    // Expects candidates that came from this provider, as the file id exists only on
    // OpenSubtitlesCandidate.
    std::vector<std::int64_t> FileIds(const OpenSubtitlesProvider::Candidates& candidates) const {
        std::vector<std::int64_t> ids;
        for (const auto& candidate : candidates) {
            ids.push_back(std::dynamic_pointer_cast<const OpenSubtitlesCandidate>(candidate)->Subtitle().FileId);
        }
        return ids;
    }

    // The servers are declared first so that they outlive the client's kept-alive connections.
    LocalHttpServer server;
    LocalHttpServer vipServer;
    std::shared_ptr<Core::LoggerFactory> loggers = std::make_shared<Core::LoggerFactory>();
    std::shared_ptr<Core::MemoryLogSink> sink = std::make_shared<Core::MemoryLogSink>();
    std::shared_ptr<Core::ManualClock> clock = std::make_shared<Core::ManualClock>();
    std::shared_ptr<Core::InMemorySettingsStore> store = std::make_shared<Core::InMemorySettingsStore>();
    std::shared_ptr<Net::Curl::CurlHttpClient> http = std::make_shared<Net::Curl::CurlHttpClient>();
    // Declared last and so destroyed first, while the client, the store and the servers are still
    // there.
    std::unique_ptr<OpenSubtitlesProvider> provider;
};

}  // namespace Tavro::Subtitles::OpenSubtitles::Tests
