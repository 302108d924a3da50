#include "app/browse/MainBrowseActivity.h"

#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/app/Intent.h"

namespace Tavro::App {

void MainBrowseActivity::Start(Platform::Context* context, bool clearTask, std::optional<std::string> text) {
    if (!context) throw Core::ArgumentNullException("context");
    Platform::Intent intent(context, ClassName);
    intent.AddFlags(clearTask ? Platform::Intent::FlagActivityNewTask | Platform::Intent::FlagActivityClearTask
                              : Platform::Intent::FlagActivityClearTop | Platform::Intent::FlagActivitySingleTop);
    if (text && !text->empty()) intent.PutExtra(ExtraText, *text);
    context->StartActivity(intent);
}

}  // namespace Tavro::App
