#pragma once

// A trailer provider answering with the link set for a video key (none for other keys), or failing
// as scripted. Requests are recorded. Thread-safe.

#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/trailers/ITrailerProvider.h"

namespace Tavro::Core::Testing {

class FakeTrailerProvider : public ITrailerProvider {
public:
    explicit FakeTrailerProvider(std::string name = "YouTube") : m_name(std::move(name)) {}

    std::string Name() const override { return m_name; }

    Task<std::optional<ResolvedLink>> FindTrailerAsync(TrailerVideo video,
                                                       CancellationToken cancellationToken = {}) override {
        if (cancellationToken.IsCancellationRequested()) return Task<>::FromCanceled<std::optional<ResolvedLink>>();
        std::lock_guard lock(m_mutex);
        m_requests.push_back(video);
        if (m_failure) return Task<>::FromException<std::optional<ResolvedLink>>(m_failure);
        auto it = m_links.find(video.Key);
        if (it == m_links.end()) return Task<>::FromResult(std::optional<ResolvedLink>());
        return Task<>::FromResult(std::optional<ResolvedLink>(it->second));
    }

    void SetLink(std::string videoKey, ResolvedLink link) {
        std::lock_guard lock(m_mutex);
        m_links[std::move(videoKey)] = std::move(link);
    }

    // Every later call fails with this error; null clears it.
    void SetFailure(std::exception_ptr error) {
        std::lock_guard lock(m_mutex);
        m_failure = std::move(error);
    }

    std::vector<TrailerVideo> Requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    std::string m_name;
    mutable std::mutex m_mutex;
    std::map<std::string, ResolvedLink> m_links;
    std::exception_ptr m_failure;
    std::vector<TrailerVideo> m_requests;
};

}  // namespace Tavro::Core::Testing
