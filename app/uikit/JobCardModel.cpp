/*
 * Turns a job into the texts of its card. The constructor picks the status line once, through
 * DescribeState unless a finished job is to be shown as marked; for running and stopped jobs
 * DescribeState puts the percentage from ProgressPercent into the text.
 */
#include "app/uikit/JobCardModel.h"

#include <algorithm>
#include <cmath>

#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Core::BackgroundJobState;
using Resources::UiTexts;

JobCardModel::JobCardModel(std::shared_ptr<const Core::BackgroundJob> job, bool alternativeText)
    : m_job(std::move(job)) {
    if (!m_job) throw Core::ArgumentNullException("job");
    m_imageUrl = m_job->ArtworkUrl;
    m_statusText = alternativeText && m_job->State == BackgroundJobState::Finished ? UiTexts::JobStateFinishedMarked()
                                                                                    : DescribeState(*m_job);
}

std::int32_t JobCardModel::ProgressPercent(double progress) {
    // NaN is tested first, because its comparisons are false and clamp would not hold it to the
    // range, leaving lround without a meaningful result. 0.456 gives 46, 1.7 is held to 1.0 and
    // gives 100, and -0.2 gives 0.
    const double held = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    return static_cast<std::int32_t>(std::lround(held * 100.0));
}

std::string JobCardModel::DescribeState(const Core::BackgroundJob& job) {
    switch (job.State) {
        case BackgroundJobState::Queued: return UiTexts::JobStateQueued();
        case BackgroundJobState::Running:
            return TextFormat::Format(UiTexts::JobStateRunning(), ProgressPercent(job.Progress()));
        case BackgroundJobState::Finished: return UiTexts::JobStateFinished();
        case BackgroundJobState::Reserved3: return UiTexts::JobStatePreparing();
        case BackgroundJobState::Reserved4: return UiTexts::JobStateFinishing();
        case BackgroundJobState::FileMissing: return UiTexts::JobStateFileMissing();
        case BackgroundJobState::Stopped:
            return TextFormat::Format(UiTexts::JobStateStopped(), ProgressPercent(job.Progress()));
    }
    return std::string();
}

}  // namespace Tavro::App
