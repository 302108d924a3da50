#include "app/settings/SettingsHostActivity.h"

#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/app/Intent.h"

namespace Tavro::App {

void SettingsHostActivity::StartFeedback(Platform::Context* context, const std::string& text) {
    if (!context) throw Core::ArgumentNullException("context");
    if (text.empty()) throw Core::ArgumentException("A report text is required.", "text");
    Platform::Intent intent(context, ClassName);
    intent.PutExtra(ExtraFeedbackText, text);
    context->StartActivity(intent);
}

}  // namespace Tavro::App
