/*
 * Swallows confirm-key releases that arrive shortly after a dialog is built, by comparing the
 * uptime at creation with the uptime at the key event. Its only state is the creation time, so
 * copies behave alike.
 */
#include "app/uikit/DialogKeyGuard.h"

#include "platform/os/SystemClock.h"

namespace Tavro::App {

DialogKeyGuard::DialogKeyGuard() : m_createdAt(Platform::SystemClock::UptimeMillis()) {}

bool DialogKeyGuard::OnKey(Platform::DialogInterface&, int keyCode, const Platform::KeyEvent* event) const {
    if (!event) return false;
    if (!Platform::KeyEvent::IsConfirmKey(keyCode)) return false;
    // Only the release is held back; key-down events pass through even inside the guard period.
    if (event->GetAction() != Platform::KeyEvent::ActionUp) return false;
    const std::int64_t age = Platform::SystemClock::UptimeMillis() - m_createdAt;
    // The limit is exclusive: for a guard created at 10000, a release at 10749 is consumed and one
    // at 10750 passes.
    return age < GuardMillis;
}

Platform::DialogInterface::OnKeyListener DialogKeyGuard::AsListener() const {
    // Captures a copy, so the listener stays valid after a temporary guard is gone.
    return [guard = *this](Platform::DialogInterface& dialog, int keyCode, const Platform::KeyEvent* event) {
        return guard.OnKey(dialog, keyCode, event);
    };
}

}  // namespace Tavro::App
