#pragma once

#include <optional>
#include <string>

#include "core/async/CancellationToken.h"
#include "core/async/Task.h"

namespace Tavro::Platform {
class Activity;
}

namespace Tavro::App {

// The password dialog as one awaitable question (the player and the download job ask it when a
// file's link needs a password). Start it on the main thread.
class PasswordPrompt {
public:
    // Shows the localized password title, the explanation (retry: the one that says the previous
    // password was refused), the localized hint and the confirm text (none: the localized default)
    // with masked input. Yields the text confirmed (empty when the field was empty; callers reject
    // that), none when the viewer cancels or presses Back. When the token fires first, the dialog
    // closes and the task ends cancelled (OperationCanceledException). A missing activity is an
    // ArgumentNullException. A detail (the source's own reason for refusing the previous attempt)
    // is shown under the explanation.
    static Core::Task<std::optional<std::string>> AskAsync(Platform::Activity* activity, bool retry,
                                                           Core::CancellationToken cancellationToken,
                                                           std::optional<std::string> confirmText,
                                                           std::optional<std::string> detail = std::nullopt);
};

}  // namespace Tavro::App
