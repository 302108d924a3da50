#include "app/tvhome/JobNotificationService.h"

#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/app/Intent.h"
#include "platform/os/Build.h"

namespace Tavro::App {

void JobNotificationService::Start(Platform::Context* context, const std::string& jobId) {
    if (!context) throw Core::ArgumentNullException("context");
    if (jobId.empty()) throw Core::ArgumentException("A job id is required.", "jobId");
    Platform::Intent intent(context, ClassName);
    intent.PutExtra(ExtraJobId, jobId);
    if (Platform::Build::SdkInt() >= Platform::Build::VersionCodes::O) {
        context->StartForegroundService(intent);
    } else {
        context->StartService(intent);
    }
}

}  // namespace Tavro::App
