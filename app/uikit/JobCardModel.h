#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/jobs/BackgroundJob.h"

namespace Tavro::App {

// One card of the main browse screen's job row. The status line and the artwork are fixed when
// the card is made; the title is read from the job at every call.
class JobCardModel {
public:
    // alternativeText: the job row marks the job (its file is done or in use), which changes the
    // status line of a finished job only. A missing job is an ArgumentNullException.
    JobCardModel(std::shared_ptr<const Core::BackgroundJob> job, bool alternativeText);

    const std::shared_ptr<const Core::BackgroundJob>& Job() const { return m_job; }
    std::string Title() const { return m_job->Name; }
    const std::string& StatusText() const { return m_statusText; }
    const std::optional<std::string>& ImageUrl() const { return m_imageUrl; }

    // The localized status line of the job's state (0 to 6; "" for any other state).
    static std::string DescribeState(const Core::BackgroundJob& job);
    // The job's progress as a whole percentage, rounded; progress outside 0…1 (or not a number)
    // is held to that range first.
    static std::int32_t ProgressPercent(double progress);

private:
    std::shared_ptr<const Core::BackgroundJob> m_job;
    std::string m_statusText;
    std::optional<std::string> m_imageUrl;
};

}  // namespace Tavro::App
