/*
 * Keeps one process-wide set of hooks, built on first use.
 */
#include "app/browse/MainBrowseHooks.h"

namespace Tavro::App {

MainBrowseHooks& MainBrowseHooks::Current() {
    static MainBrowseHooks hooks;
    return hooks;
}

}  // namespace Tavro::App
