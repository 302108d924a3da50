#pragma once

// A subtitle provider that answers every search with the candidates the test set, and every
// download with the link set for the candidate's id (or a failure when none was set). Requests are
// recorded. Thread-safe.

#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/subtitles/ISubtitleProvider.h"

namespace Tavro::Core::Testing {

class FakeSubtitleProvider : public ISubtitleProvider {
public:
    explicit FakeSubtitleProvider(std::string name = "FakeSubtitles") : m_name(std::move(name)) {}

    std::string Name() const override { return m_name; }
    Task<std::vector<std::shared_ptr<const ISubtitleCandidate>>> SearchAsync(
        SubtitleSearchRequest request, CancellationToken cancellationToken = {}) override;
    Task<SubtitleDownload> DownloadAsync(std::shared_ptr<const ISubtitleCandidate> candidate,
                                         CancellationToken cancellationToken = {}) override;

    void SetCandidates(std::vector<std::shared_ptr<const ISubtitleCandidate>> candidates);
    void SetDownload(std::string candidateId, SubtitleDownload download);
    // Every later SearchAsync fails with this error; null clears it.
    void SetSearchFailure(std::exception_ptr error);

    std::vector<SubtitleSearchRequest> SearchRequests() const;
    std::vector<std::string> DownloadedIds() const;

private:
    std::string m_name;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<const ISubtitleCandidate>> m_candidates;
    std::map<std::string, SubtitleDownload> m_downloads;
    std::exception_ptr m_searchFailure;
    std::vector<SubtitleSearchRequest> m_requests;
    std::vector<std::string> m_downloaded;
};

}  // namespace Tavro::Core::Testing
