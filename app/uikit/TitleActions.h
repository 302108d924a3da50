#pragma once

#include <functional>
#include <string>

#include "core/async/Task.h"

namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

// The item action that forgets a title's last stream search (its entry in Core::ITitleSearchLog of
// MainApplication::Services()), which clears the title's card mark, and then lets the screen
// refresh its rows. Start it on the main thread; it returns there for its toasts and the refresh.
class TitleActions {
public:
    using Refresh = std::function<Core::Task<>()>;

    // Nothing happens for an empty key or without a search log. A failed removal is logged and
    // shown as the localized failure text with the failure's message, and the refresh is not
    // called; a removal that worked shows the localized success text, then the refresh runs: its
    // failure is logged and dropped, its cancellation ends the task as cancelled. A missing context
    // is an ArgumentNullException (in the task).
    static Core::Task<> RunAsync(Platform::Context* context, std::string titleKey, Refresh refresh = nullptr);
};

}  // namespace Tavro::App
