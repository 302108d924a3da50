/*
 * Answers searches and downloads from values stored beforehand by the setters, and logs what was
 * asked. All of that state sits behind one mutex, so a test can script and inspect it while other
 * threads call in. A call whose token is already cancelled ends before the lock and leaves no
 * trace in the logs.
 */
#include "core/testing/FakeSubtitleProvider.h"

namespace Tavro::Core::Testing {

using CandidateList = std::vector<std::shared_ptr<const ISubtitleCandidate>>;

Task<CandidateList> FakeSubtitleProvider::SearchAsync(SubtitleSearchRequest request,
                                                      CancellationToken cancellationToken) {
    if (cancellationToken.IsCancellationRequested()) return Task<>::FromCanceled<CandidateList>();
    std::lock_guard lock(m_mutex);
    // Recorded before the failure check, so a search that is scripted to fail still appears in
    // SearchRequests.
    m_requests.push_back(std::move(request));
    if (m_searchFailure) return Task<>::FromException<CandidateList>(m_searchFailure);
    return Task<>::FromResult(m_candidates);
}

Task<SubtitleDownload> FakeSubtitleProvider::DownloadAsync(std::shared_ptr<const ISubtitleCandidate> candidate,
                                                           CancellationToken cancellationToken) {
    if (cancellationToken.IsCancellationRequested()) return Task<>::FromCanceled<SubtitleDownload>();
    if (!candidate) {
        return Task<>::FromException<SubtitleDownload>(std::make_exception_ptr(ArgumentNullException("candidate")));
    }
    std::lock_guard lock(m_mutex);
    // Logged before the lookup, so an id with no download set is still listed in DownloadedIds.
    // Repeated downloads of one id are listed once per call.
    m_downloaded.push_back(candidate->Id());
    auto it = m_downloads.find(candidate->Id());
    if (it == m_downloads.end()) {
        return Task<>::FromException<SubtitleDownload>(
            std::make_exception_ptr(InvalidOperationException("No download for subtitle " + candidate->Id())));
    }
    return Task<>::FromResult(it->second);
}

void FakeSubtitleProvider::SetCandidates(CandidateList candidates) {
    std::lock_guard lock(m_mutex);
    m_candidates = std::move(candidates);
}

void FakeSubtitleProvider::SetDownload(std::string candidateId, SubtitleDownload download) {
    std::lock_guard lock(m_mutex);
    // A second call for the same id replaces the earlier download.
    m_downloads[std::move(candidateId)] = std::move(download);
}

void FakeSubtitleProvider::SetSearchFailure(std::exception_ptr error) {
    std::lock_guard lock(m_mutex);
    m_searchFailure = std::move(error);
}

std::vector<SubtitleSearchRequest> FakeSubtitleProvider::SearchRequests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<std::string> FakeSubtitleProvider::DownloadedIds() const {
    std::lock_guard lock(m_mutex);
    return m_downloaded;
}

}  // namespace Tavro::Core::Testing
