#pragma once

// An update service with a scripted status and offer. Checks and downloads are counted; a download
// reports (size, size) to its progress callback and succeeds unless a failure is set. Thread-safe.

#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/updates/IUpdateService.h"

namespace Tavro::Core::Testing {

class FakeUpdateService : public IUpdateService {
public:
    Task<UpdateStatus> GetStatusAsync(std::optional<std::string> /*reserved*/,
                                      CancellationToken cancellationToken = {}) override {
        if (cancellationToken.IsCancellationRequested()) return Task<>::FromCanceled<UpdateStatus>();
        std::lock_guard lock(m_mutex);
        return Task<>::FromResult(m_status);
    }

    Task<> DownloadUpdateAsync(std::string packageSource, UpdateProgress progress = {},
                               CancellationToken cancellationToken = {}) override {
        if (cancellationToken.IsCancellationRequested()) return Task<>::FromCanceled<void>();
        std::int64_t size = 0;
        {
            std::lock_guard lock(m_mutex);
            m_downloads.push_back(packageSource);
            if (m_downloadFailure) return Task<>::FromException<void>(m_downloadFailure);
            size = m_offer ? m_offer->SizeBytes : 0;
        }
        if (progress) progress(size, size);
        return Task<>::CompletedTask();
    }

    Task<std::optional<UpdateOffer>> CheckForUpdateAsync(CancellationToken cancellationToken = {}) override {
        if (cancellationToken.IsCancellationRequested()) return Task<>::FromCanceled<std::optional<UpdateOffer>>();
        std::lock_guard lock(m_mutex);
        ++m_checkCount;
        if (m_holdChecks) {
            // Answers only through the token: the check ends as cancelled once it fires.
            TaskCompletionSource<std::optional<UpdateOffer>> held;
            m_heldChecks.push_back(cancellationToken.Register([held]() mutable { held.TrySetCanceled(); }));
            return held.GetTask();
        }
        if (m_checkFailure) return Task<>::FromException<std::optional<UpdateOffer>>(m_checkFailure);
        return Task<>::FromResult(m_offer);
    }

    void SetStatus(UpdateStatus status) {
        std::lock_guard lock(m_mutex);
        m_status = status;
    }
    // The offer CheckForUpdateAsync yields; none = nothing newer.
    void SetOffer(std::optional<UpdateOffer> offer) {
        std::lock_guard lock(m_mutex);
        m_offer = std::move(offer);
    }
    // While set, checks never answer on their own; each ends as cancelled when its token fires.
    void HoldChecksUntilCancelled(bool hold) {
        std::lock_guard lock(m_mutex);
        m_holdChecks = hold;
    }
    void SetCheckFailure(std::exception_ptr error) {
        std::lock_guard lock(m_mutex);
        m_checkFailure = std::move(error);
    }
    void SetDownloadFailure(std::exception_ptr error) {
        std::lock_guard lock(m_mutex);
        m_downloadFailure = std::move(error);
    }

    std::int32_t CheckCount() const {
        std::lock_guard lock(m_mutex);
        return m_checkCount;
    }
    std::vector<std::string> Downloads() const {
        std::lock_guard lock(m_mutex);
        return m_downloads;
    }

private:
    mutable std::mutex m_mutex;
    UpdateStatus m_status;
    std::optional<UpdateOffer> m_offer;
    std::exception_ptr m_checkFailure;
    std::exception_ptr m_downloadFailure;
    std::int32_t m_checkCount = 0;
    bool m_holdChecks = false;
    std::vector<CancellationRegistration> m_heldChecks;
    std::vector<std::string> m_downloads;
};

}  // namespace Tavro::Core::Testing
