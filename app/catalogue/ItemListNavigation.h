#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

// The picture chooser of the profile steps: Open shows the list of profile pictures and keeps the
// step's callback until a card is picked; the picked key (none for the no-picture card) goes to
// the callback of the last Open only. Leaving with Back calls nothing. Main thread only.
class ItemListNavigation {
public:
    using Callback = std::function<void(const std::optional<std::string>& key)>;

    // Missing context or callback: ArgumentNullException naming it.
    static void Open(Platform::Context* context, const std::optional<std::string>& currentKey, Callback callback);
    // Hands the key to the pending callback (if any) and clears the slot.
    static void DeliverSelection(const std::optional<std::string>& key);
    // "cat_face" → "Cat Face": underscores become spaces, the first letter of each word goes to
    // upper case in the current culture, the other letters keep their case; none or "" → "".
    static std::string HumanizeName(const std::optional<std::string>& key);

    // The slot of the pending callback. Callers that may be gone by then hand a callback that
    // holds them weakly.
    static bool HasPendingSelection();
    static void ResetForTesting();
};

}  // namespace Tavro::App
