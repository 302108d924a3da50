// Placeholder until the sender lands: no context can be made yet.
#include "cast/CastFramework.h"
#include "core/Errors.h"
namespace Tavro::Cast {
std::shared_ptr<CastContext> CastContext::Create(CastOptions, CastContextOptions) {
    throw Core::InvalidOperationException("The Cast sender is not built yet");
}
}  // namespace Tavro::Cast
