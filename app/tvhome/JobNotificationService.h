#pragma once

#include <string>

namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

// The service that shows a background job's progress as a notification.
class JobNotificationService {
public:
    static constexpr const char* ClassName = "JobNotificationService";
    // The id of the job to follow.
    static constexpr const char* ExtraJobId = "tavro.jobs.job-id";

    // Starts the service for the job: as a foreground service from API 26 on, below as a plain one.
    // A missing context is an ArgumentNullException, an empty job id an ArgumentException.
    static void Start(Platform::Context* context, const std::string& jobId);
};

}  // namespace Tavro::App
