#include "app/catalogue/RowsPageActivity.h"

#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/app/Intent.h"

namespace Tavro::App {

void RowsPageActivity::Start(Platform::Context* context, std::optional<std::string> query) {
    if (!context) throw Core::ArgumentNullException("context");
    Platform::Intent intent(context, ClassName);
    if (query && !query->empty()) intent.PutExtra(ExtraQuery, *query);
    context->StartActivity(intent);
}

}  // namespace Tavro::App
