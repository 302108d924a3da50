#pragma once

// An update checker answering with a fixed offer (Kind NoAnswer until set), or failing as scripted.

#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

#include "core/updates/IUpdateChecker.h"

namespace Tavro::Core::Testing {

class FakeUpdateChecker : public IUpdateChecker {
public:
    Task<UpdateOffer> CheckAsync(std::int64_t installedVersionCode,
                                 CancellationToken cancellationToken = {}) override {
        if (cancellationToken.IsCancellationRequested()) return Task<>::FromCanceled<UpdateOffer>();
        std::lock_guard lock(m_mutex);
        m_checkedVersions.push_back(installedVersionCode);
        if (m_failure) return Task<>::FromException<UpdateOffer>(m_failure);
        return Task<>::FromResult(m_offer);
    }

    void SetOffer(UpdateOffer offer) {
        std::lock_guard lock(m_mutex);
        m_offer = std::move(offer);
    }
    void SetFailure(std::exception_ptr error) {
        std::lock_guard lock(m_mutex);
        m_failure = std::move(error);
    }
    // The installed version codes asked about, in order.
    std::vector<std::int64_t> CheckedVersions() const {
        std::lock_guard lock(m_mutex);
        return m_checkedVersions;
    }

private:
    mutable std::mutex m_mutex;
    UpdateOffer m_offer;
    std::exception_ptr m_failure;
    std::vector<std::int64_t> m_checkedVersions;
};

}  // namespace Tavro::Core::Testing
