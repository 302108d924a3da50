#pragma once

// Pieces of the card tests: an HTTP client whose answers the test releases, a title search log
// that records what it is asked, pictures as PNG bytes, and the services the kit looks up.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/host/MainApplication.h"
#include "core/async/Task.h"
#include "core/di/ServiceCollection.h"
#include "core/http/IHttpClient.h"
#include "core/library/ITitleSearchLog.h"
#include "platform/graphics/Bitmap.h"

namespace Tavro::App::Tests {

// Every request waits until the test releases an answer for its address.
class HeldHttpClient : public Core::IHttpClient {
public:
    Core::Task<Core::HttpResponse> SendAsync(Core::HttpRequest request, Core::CancellationToken token = {}) override {
        std::lock_guard lock(m_mutex);
        auto& pending = m_pending[request.Url].emplace_back();
        pending.token = token;
        return pending.answer.GetTask();
    }
    Core::Task<Core::HttpStreamingResponse> SendStreamingAsync(Core::HttpRequest, Core::CancellationToken = {}) override {
        return Core::Task<>::FromException<Core::HttpStreamingResponse>(
            std::make_exception_ptr(std::logic_error("no streaming here")));
    }

    // Answers every waiting request of the address with 200 and the body.
    void Release(const std::string& url, const std::string& body) {
        std::vector<Pending> released;
        {
            std::lock_guard lock(m_mutex);
            released = std::move(m_pending[url]);
            m_pending[url].clear();
        }
        for (auto& pending : released) {
            Core::HttpResponse response;
            response.StatusCode = 200;
            response.Body = body;
            response.FinalUrl = url;
            pending.answer.TrySetResult(std::move(response));
        }
    }
    std::size_t Waiting(const std::string& url) {
        std::lock_guard lock(m_mutex);
        return m_pending[url].size();
    }
    // Whether the caller of a waiting request has cancelled it.
    bool WasCancelled(const std::string& url) {
        std::lock_guard lock(m_mutex);
        for (const auto& pending : m_pending[url]) {
            if (!pending.token.IsCancellationRequested()) return false;
        }
        return !m_pending[url].empty();
    }

private:
    struct Pending {
        Core::TaskCompletionSource<Core::HttpResponse> answer;
        Core::CancellationToken token;
    };
    std::mutex m_mutex;
    std::map<std::string, std::vector<Pending>> m_pending;
};

// A title search log over a map that records every key list it is asked for; queries and removals
// can be made to fail.
class RecordingTitleSearchLog : public Core::ITitleSearchLog {
public:
    Core::Task<> RecordAsync(std::string key, std::chrono::system_clock::time_point at, std::int32_t count,
                             Core::CancellationToken = {}) override {
        std::lock_guard lock(m_mutex);
        Entries[key] = Core::SearchLogEntry{key, at, count};
        return Core::Task<>::CompletedTask();
    }
    Core::Task<std::map<std::string, Core::SearchLogEntry>> GetEntriesAsync(std::vector<std::string> keys,
                                                                            Core::CancellationToken = {}) override {
        std::lock_guard lock(m_mutex);
        Queries.push_back(keys);
        if (QueryFailure) {
            return Core::Task<>::FromException<std::map<std::string, Core::SearchLogEntry>>(
                std::make_exception_ptr(std::runtime_error(*QueryFailure)));
        }
        std::map<std::string, Core::SearchLogEntry> found;
        for (const auto& key : keys) {
            if (auto entry = Entries.find(key); entry != Entries.end()) found[key] = entry->second;
        }
        return Core::Task<>::FromResult(std::move(found));
    }
    Core::Task<> RemoveEntryAsync(std::string key, Core::CancellationToken = {}) override {
        std::lock_guard lock(m_mutex);
        Removed.push_back(key);
        if (RemoveFailure) return Core::Task<>::FromException<void>(std::make_exception_ptr(std::runtime_error(*RemoveFailure)));
        Entries.erase(key);
        return Core::Task<>::CompletedTask();
    }
    Core::Task<std::int32_t> CleanUpAsync(Core::CancellationToken = {}) override {
        std::lock_guard lock(m_mutex);
        const auto count = static_cast<std::int32_t>(Entries.size());
        Entries.clear();
        return Core::Task<>::FromResult(count);
    }
    Core::Task<std::int32_t> CountAsync(Core::CancellationToken = {}) override {
        std::lock_guard lock(m_mutex);
        return Core::Task<>::FromResult(static_cast<std::int32_t>(Entries.size()));
    }

    std::map<std::string, Core::SearchLogEntry> Entries;
    std::vector<std::vector<std::string>> Queries;
    std::vector<std::string> Removed;
    std::optional<std::string> RemoveFailure;
    std::optional<std::string> QueryFailure;

private:
    std::mutex m_mutex;
};

// Installs services for MainApplication::Services() for the life of the object.
class InstalledServices {
public:
    explicit InstalledServices(std::shared_ptr<Core::ITitleSearchLog> log) {
        Core::ServiceCollection services;
        if (log) services.AddSingleton<Core::ITitleSearchLog>(std::move(log));
        MainApplication::SetServices(services.BuildServiceProvider());
    }
    ~InstalledServices() { MainApplication::SetServices(nullptr); }
    InstalledServices(const InstalledServices&) = delete;
    InstalledServices& operator=(const InstalledServices&) = delete;
};

// A one-colour picture as PNG bytes.
inline std::string PngBytes(int width, int height, Platform::ColorInt colour) {
    auto bitmap = Platform::Bitmap::CreateBitmap(width, height);
    bitmap->EraseColor(colour);
    std::vector<std::uint8_t> bytes;
    bitmap->Compress(Platform::Bitmap::CompressFormat::Png, 100, bytes);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace Tavro::App::Tests
