#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/jobs/BackgroundJobState.h"

namespace Tavro::Core {

// One background job: the transfer of one stream item's file into the application's data folder.
// A snapshot: the job service hands out copies, which callers may keep.
struct BackgroundJob {
    std::string Id;        // 32 hexadecimal digits; identity of the job
    std::string SourceId;  // IStreamSource::Id of the file's source
    std::string ItemKey;   // IStreamItem::Key of the file
    std::string Name;      // display name (job card, progress notification)
    std::optional<std::string> ArtworkUrl;
    std::int64_t TotalBytes = 0;  // size of the file when known, else 0
    BackgroundJobState State = BackgroundJobState::Queued;
    std::int64_t DoneBytes = 0;
    std::optional<std::string> FilePath;  // set by the job service

    BackgroundJob() = default;
    BackgroundJob(std::string id, std::string sourceId, std::string itemKey, std::string name,
                  std::optional<std::string> artworkUrl, std::int64_t totalBytes, BackgroundJobState state,
                  std::int64_t doneBytes = 0, std::optional<std::string> filePath = std::nullopt)
        : Id(std::move(id)),
          SourceId(std::move(sourceId)),
          ItemKey(std::move(itemKey)),
          Name(std::move(name)),
          ArtworkUrl(std::move(artworkUrl)),
          TotalBytes(totalBytes),
          State(state),
          DoneBytes(doneBytes),
          FilePath(std::move(filePath)) {}

    // 0 to 1: done / total when the size is known, else 1 for a finished job and 0 otherwise.
    double Progress() const noexcept {
        if (TotalBytes > 0) {
            return std::clamp(static_cast<double>(DoneBytes) / static_cast<double>(TotalBytes), 0.0, 1.0);
        }
        return State == BackgroundJobState::Finished ? 1.0 : 0.0;
    }

    // True once the job no longer transfers (finished, stopped or file missing), so progress
    // displays end.
    bool IsFinished() const noexcept { return !BackgroundJobStates::IsTransferring(State); }

    bool operator==(const BackgroundJob&) const = default;
};

}  // namespace Tavro::Core
