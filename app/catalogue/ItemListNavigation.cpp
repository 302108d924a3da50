/*
 * Carries one picked key from the list screen back to the code that opened it. Open stores the
 * callback in a single static slot and starts the activity; DeliverSelection empties the slot and
 * runs what was there. HumanizeName stands apart from that and turns a key into display text.
 */
#include "app/catalogue/ItemListNavigation.h"

#include "app/catalogue/ItemListActivity.h"
#include "core/Errors.h"
#include "platform/os/Culture.h"

namespace Tavro::App {

namespace {

ItemListNavigation::Callback& PendingSelection() {
    static ItemListNavigation::Callback pending;
    return pending;
}

// The length of the UTF-8 sequence that starts with the byte.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    // A stray continuation byte counts as one, so the loop in HumanizeName still moves on.
    return 1;
}

}  // namespace

void ItemListNavigation::Open(Platform::Context* context, const std::optional<std::string>& currentKey, Callback callback) {
    if (!context) throw Core::ArgumentNullException("context");
    if (!callback) throw Core::ArgumentNullException("callback");
    // Stored before the screen starts, replacing a callback that was still waiting.
    PendingSelection() = std::move(callback);
    ItemListActivity::Start(context, currentKey);
}

void ItemListNavigation::DeliverSelection(const std::optional<std::string>& key) {
    // The slot is emptied before the call, so a callback that calls Open again keeps its new
    // entry.
    auto callback = std::move(PendingSelection());
    PendingSelection() = nullptr;
    if (callback) callback(key);
}

bool ItemListNavigation::HasPendingSelection() { return static_cast<bool>(PendingSelection()); }

void ItemListNavigation::ResetForTesting() { PendingSelection() = nullptr; }

std::string ItemListNavigation::HumanizeName(const std::optional<std::string>& key) {
    if (!key || key->empty()) return std::string();
    std::string spaced = *key;
    for (char& c : spaced) {
        if (c == '_') c = ' ';
    }
    const std::string culture = Platform::Culture::Current();
    std::string result;
    result.reserve(spaced.size());
    bool startOfWord = true;
    for (std::size_t i = 0; i < spaced.size();) {
        // The cap keeps a sequence cut off at the end within the text: lead byte 0xE2 with one
        // byte left gives 1, not 3.
        const std::size_t length = std::min(SequenceLength(static_cast<unsigned char>(spaced[i])), spaced.size() - i);
        const std::string character = spaced.substr(i, length);
        result += startOfWord && character != " " ? Platform::Culture::ToUpper(character, culture) : character;
        startOfWord = character == " ";
        i += length;
    }
    return result;
}

}  // namespace Tavro::App
