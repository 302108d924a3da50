/*
 * Gets view ids from the shared Resources registry, under type "id".
 */
#include "platform/leanback/LeanbackStyle.h"

#include "platform/content/Resources.h"

namespace Tavro::Platform {

int LeanbackStyle::Id(const char* name) { return Resources::Instance().RegisterIdentifier(name, "id"); }

}  // namespace Tavro::Platform
