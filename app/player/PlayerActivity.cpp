#include "app/player/PlayerActivity.h"

#include <mutex>

#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/app/Intent.h"

namespace Tavro::App {

namespace {
std::mutex g_activeMutex;
std::optional<std::string> g_activeStreamKey;
}  // namespace

std::optional<std::string> PlayerActivity::ActiveStreamKey() {
    std::lock_guard lock(g_activeMutex);
    return g_activeStreamKey;
}

void PlayerActivity::SetActiveStreamKey(std::optional<std::string> streamKey) {
    std::lock_guard lock(g_activeMutex);
    g_activeStreamKey = std::move(streamKey);
}

void PlayerActivity::Start(Platform::Context* context, std::string streamKey, std::string streamName, bool skipResume,
                           std::optional<std::string> titleId, std::optional<std::string> link,
                           PlayerStartKind startKind, bool passwordProtected) {
    if (!context) throw Core::ArgumentNullException("context");
    Platform::Intent intent(context, ClassName);
    intent.PutExtra(PlayerExtras::StreamKey, std::move(streamKey));
    intent.PutExtra(PlayerExtras::StreamName, std::move(streamName));
    if (skipResume) intent.PutExtra(PlayerExtras::SkipResume, true);
    if (passwordProtected) intent.PutExtra(PlayerExtras::PasswordProtected, true);
    if (titleId && !titleId->empty()) intent.PutExtra(PlayerExtras::TitleId, *titleId);
    if (link && !link->empty()) intent.PutExtra(PlayerExtras::Link, *link);
    if (startKind != PlayerStartKind::None) {
        intent.PutExtra(PlayerExtras::StartKind, static_cast<std::int32_t>(startKind));
    }
    context->StartActivity(intent);
}

}  // namespace Tavro::App
