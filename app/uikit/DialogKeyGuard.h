#pragma once

#include <cstdint>

#include "platform/widget/AlertDialog.h"

namespace Tavro::App {

// Keeps the release of the OK key that opened a dialog from pressing the dialog's default button:
// for GuardMillis after its creation the guard consumes the key-up of DPAD_CENTER, ENTER and
// NUMPAD_ENTER. Every kit dialog gets a fresh guard as its key listener; the player's own dialog
// key listener hands it the keys it does not handle.
class DialogKeyGuard {
public:
    static constexpr std::int64_t GuardMillis = 750;

    // Reads the uptime clock (Platform::SystemClock::UptimeMillis).
    DialogKeyGuard();

    // True when the key is consumed (and does nothing).
    bool OnKey(Platform::DialogInterface& dialog, int keyCode, const Platform::KeyEvent* event) const;
    // The guard as a dialog key listener.
    Platform::DialogInterface::OnKeyListener AsListener() const;
    std::int64_t CreatedAtMillis() const { return m_createdAt; }

private:
    std::int64_t m_createdAt;
};

}  // namespace Tavro::App
