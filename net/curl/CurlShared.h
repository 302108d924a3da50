#pragma once

#include <curl/curl.h>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace Tavro::Net::Curl::detail {

// One transfer's handles: a multi handle (which keeps the open connections for reuse) and the easy
// handle it drives. Used by one thread at a time.
class CurlHandles {
public:
    CurlHandles();
    ~CurlHandles();
    CurlHandles(const CurlHandles&) = delete;
    CurlHandles& operator=(const CurlHandles&) = delete;

    CURLM* Multi() const noexcept { return m_multi; }
    CURL* Easy() const noexcept { return m_easy; }

private:
    CURLM* m_multi = nullptr;
    CURL* m_easy = nullptr;
};

// What the transfers of one client share: the share handle (DNS cache, TLS sessions) and the idle
// handle pairs kept for their open connections. Outlives every transfer that uses it.
class CurlShared {
public:
    CurlShared();
    ~CurlShared();
    CurlShared(const CurlShared&) = delete;
    CurlShared& operator=(const CurlShared&) = delete;

    CURLSH* Share() const noexcept { return m_share; }

    // An idle pair (most recently used first) or a new one.
    std::unique_ptr<CurlHandles> Acquire();
    // Takes back a pair whose easy handle is no longer in its multi handle.
    void Release(std::unique_ptr<CurlHandles> handles);

    // Initialises libcurl once per process.
    static void EnsureGlobalInit();

private:
    static void Lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* user);
    static void Unlock(CURL* handle, curl_lock_data data, void* user);

    static constexpr std::size_t MaxIdle = 16;

    std::array<std::mutex, CURL_LOCK_DATA_LAST> m_locks;
    CURLSH* m_share = nullptr;
    std::mutex m_poolMutex;
    std::vector<std::unique_ptr<CurlHandles>> m_idle;
};

}  // namespace Tavro::Net::Curl::detail
