#include "app/streamsearch/StreamSearchActivity.h"

#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/app/Intent.h"

namespace Tavro::App {

void StreamSearchActivity::Start(Platform::Context* context, std::optional<std::string> query,
                                 std::optional<std::string> titleText, std::optional<std::string> alternativeQuery) {
    if (!context) throw Core::ArgumentNullException("context");
    Platform::Intent intent(context, ClassName);
    if (query && !query->empty()) intent.PutExtra(ExtraQuery, *query);
    if (titleText && !titleText->empty()) intent.PutExtra(ExtraTitleText, *titleText);
    if (alternativeQuery && !alternativeQuery->empty() && (!query || *alternativeQuery != *query)) {
        intent.PutExtra(ExtraAlternativeQuery, *alternativeQuery);
    }
    context->StartActivity(intent);
}

}  // namespace Tavro::App
