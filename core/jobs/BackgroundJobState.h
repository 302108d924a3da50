#pragma once

#include <cstdint>

namespace Tavro::Core {

// State of a background job. 1 and 6 carry a progress percentage in the status texts.
enum class BackgroundJobState : std::int32_t {
    Queued = 0,       // waiting for a free transfer slot
    Running = 1,      // transferring
    Finished = 2,     // the whole file is in the data folder
    Reserved3 = 3,    // not used; kept so that stored values keep their meaning
    Reserved4 = 4,    // not used
    FileMissing = 5,  // finished once, but its file is gone
    Stopped = 6,      // paused or failed; can be resumed from where it stopped
};

namespace BackgroundJobStates {

// Queued, Running or Finished: a file with such a job offers to remove its download.
constexpr bool IsActive(BackgroundJobState state) noexcept {
    return state == BackgroundJobState::Queued || state == BackgroundJobState::Running ||
           state == BackgroundJobState::Finished;
}

// Queued or Running: the job still moves bytes.
constexpr bool IsTransferring(BackgroundJobState state) noexcept {
    return state == BackgroundJobState::Queued || state == BackgroundJobState::Running;
}

}  // namespace BackgroundJobStates

}  // namespace Tavro::Core
