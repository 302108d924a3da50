/*
 * Lends pairs of curl handles to transfers and lets them share DNS answers and TLS sessions. A
 * transfer acquires a pair, drives it alone and releases it, which keeps its open connections for
 * the next one. The pool has its own mutex, apart from the locks libcurl takes through the
 * callbacks.
 */
#include "net/curl/CurlShared.h"

#include <new>
#include <stdexcept>

namespace Tavro::Net::Curl::detail {

CurlHandles::CurlHandles() : m_multi(curl_multi_init()), m_easy(curl_easy_init()) {
    if (!m_multi || !m_easy) {
        // The destructor does not run for an object whose constructor throws, so the half that was
        // created is freed here.
        if (m_easy) curl_easy_cleanup(m_easy);
        if (m_multi) curl_multi_cleanup(m_multi);
        throw std::bad_alloc();
    }
}

CurlHandles::~CurlHandles() {
    curl_multi_remove_handle(m_multi, m_easy);
    curl_easy_cleanup(m_easy);
    curl_multi_cleanup(m_multi);
}

void CurlShared::EnsureGlobalInit() {
    static std::once_flag once;
    // If initialisation throws, the flag stays unset and the next caller tries again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl could not be initialised.");
    });
}

CurlShared::CurlShared() {
    EnsureGlobalInit();
    m_share = curl_share_init();
    if (!m_share) throw std::bad_alloc();
    curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &CurlShared::Lock);
    curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &CurlShared::Unlock);
    curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
    // Connections themselves are not shared here (libcurl does not support sharing them between
    // concurrent threads); they stay with the pooled multi handles.
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

CurlShared::~CurlShared() {
    // The easy handles refer to the share handle: they go first.
    m_idle.clear();
    curl_share_cleanup(m_share);
}

std::unique_ptr<CurlHandles> CurlShared::Acquire() {
    {
        std::lock_guard lock(m_poolMutex);
        if (!m_idle.empty()) {
            auto handles = std::move(m_idle.back());
            m_idle.pop_back();
            return handles;
        }
    }
    return std::make_unique<CurlHandles>();
}

void CurlShared::Release(std::unique_ptr<CurlHandles> handles) {
    if (!handles) return;
    // The options still point at the finished transfer's buffers and callbacks. The reset drops
    // them but keeps the live connections.
    curl_easy_reset(handles->Easy());
    std::lock_guard lock(m_poolMutex);
    // With 16 pairs idle, a further one is freed, which closes its connections.
    if (m_idle.size() < MaxIdle) m_idle.push_back(std::move(handles));
}

void CurlShared::Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    // One mutex for each kind of data, so DNS lookups do not wait for TLS sessions.
    static_cast<CurlShared*>(user)->m_locks[static_cast<std::size_t>(data)].lock();
}

void CurlShared::Unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<CurlShared*>(user)->m_locks[static_cast<std::size_t>(data)].unlock();
}

}  // namespace Tavro::Net::Curl::detail
