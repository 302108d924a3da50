#pragma once

// A fake backend on 127.0.0.1 and the real HTTP client, with a logger that records, for the
// backend client tests.

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/Errors.h"
#include "core/async/Clock.h"
#include "core/async/ManualClock.h"
#include "core/http/IHttpClient.h"
#include "core/logging/Logger.h"
#include "net/curl/CurlHttpClient.h"
#include "testing/LocalHttpServer.h"

namespace Tavro::App::Tests {

using Testing::LocalHttpServer;
using Testing::RecordedRequest;
using Testing::ScriptedResponse;

constexpr auto Hang = std::chrono::seconds(20);  // bound on waits that end far sooner

template <class T>
T Await(const Core::Task<T>& task) {
    if (!task.State()->WaitCompleted(Hang)) throw std::runtime_error("The task did not complete.");
    return task.Result();
}

inline void Await(const Core::Task<>& task) {
    if (!task.State()->WaitCompleted(Hang)) throw std::runtime_error("The task did not complete.");
    task.Wait();
}

// True when the task failed with E.
template <class E, class T>
bool FailsWith(const Core::Task<T>& task) {
    if (!task.State()->WaitCompleted(Hang)) return false;
    if (task.IsCompletedSuccessfully()) return false;
    try {
        std::rethrow_exception(task.Exception());
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A client whose exchanges all end as the client's own time-out does (not the caller's token).
class TimingOutHttpClient : public Core::IHttpClient {
public:
    Core::Task<Core::HttpResponse> SendAsync(Core::HttpRequest, Core::CancellationToken) override {
        return Core::Task<>::FromException<Core::HttpResponse>(std::make_exception_ptr(Core::OperationCanceledException()));
    }
    Core::Task<Core::HttpStreamingResponse> SendStreamingAsync(Core::HttpRequest, Core::CancellationToken) override {
        return Core::Task<>::FromException<Core::HttpStreamingResponse>(
            std::make_exception_ptr(Core::OperationCanceledException()));
    }
};

// Installs a manual process clock for the test's lifetime.
class ManualClockScope {
public:
    ManualClockScope() { Core::Clock::SetCurrent(Clock); }
    ~ManualClockScope() { Core::Clock::SetCurrent(nullptr); }
    std::shared_ptr<Core::ManualClock> Clock = std::make_shared<Core::ManualClock>();
};

class BackendTest : public ::testing::Test {
protected:
    BackendTest() {
        Loggers->AddSink(Sink);
        Loggers->SetMinimumLevel(Core::LogLevel::Trace);
    }

    std::size_t CountAt(Core::LogLevel level) const {
        std::size_t count = 0;
        for (const auto& record : Sink->Records()) count += record.Level == level;
        return count;
    }
    // True when no log record mentions the text (message, properties or exception).
    bool NeverLogged(const std::string& text) const {
        for (const auto& record : Sink->Records()) {
            if (record.Message.find(text) != std::string::npos) return false;
            if (record.ExceptionMessage && record.ExceptionMessage->find(text) != std::string::npos) return false;
            for (const auto& property : record.Properties) {
                if (property.second.find(text) != std::string::npos) return false;
            }
        }
        return true;
    }

    LocalHttpServer Server;
    std::shared_ptr<Core::IHttpClient> Http = std::make_shared<Net::Curl::CurlHttpClient>();
    std::shared_ptr<Core::LoggerFactory> Loggers = std::make_shared<Core::LoggerFactory>();
    std::shared_ptr<Core::MemoryLogSink> Sink = std::make_shared<Core::MemoryLogSink>();
};

}  // namespace Tavro::App::Tests
