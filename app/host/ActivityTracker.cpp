/*
 * Tracks the life cycle callbacks of the activities and, on a return from the background, decides
 * whether the profile chooser must open. ActivityTracker changes its own state under its mutex,
 * then hands starts and stops to SetupGate, which keeps a separate count without a lock. A stop
 * that brings that count to zero records a time; the next start takes it and asks ShouldRestart.
 * Starts and stops must come in pairs, or the count misses zero and no return is noticed.
 */
#include "app/host/ActivityTracker.h"

#include <typeinfo>

#include "app/host/ConfigurationValues.h"
#include "app/host/LauncherActivity.h"
#include "app/host/MainApplication.h"
#include "app/settings/SetupActivity.h"
#include "app/settings/StartGateActivity.h"
#include "core/di/ServiceCollection.h"
#include "core/logging/Logger.h"
#include "core/profiles/PreferenceDefaults.h"
#include "core/settingobjects/LockDelaySetting.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/IProfileContext.h"
#include "core/settings/IUserPreferences.h"
#include "platform/app/Activity.h"
#include "platform/app/Intent.h"
#include "platform/os/SystemClock.h"

namespace Tavro::App {

namespace {

// The application's logger of the gate, or none when no logging is registered.
std::optional<Core::Logger> GateLogger() {
    auto services = MainApplication::Services();
    auto factory = services ? services->GetService<Core::LoggerFactory>() : nullptr;
    if (!factory) return std::nullopt;
    return factory->CreateLogger("SetupGate");
}

}  // namespace

void SetupGate::OnActivityStarted(Platform::Activity& activity) {
    // Read before the increment, because a return means a zero count plus a noted time. The first
    // start of the process has no note and so does not count as one.
    const bool returning = m_started == 0 && m_backgroundStart.has_value();
    ++m_started;
    if (!returning) return;
    const std::chrono::milliseconds away(Platform::SystemClock::ElapsedRealtime() - *m_backgroundStart);
    // Dropped before the exempt check, so a return through an exempt screen uses up the note and
    // the next activity opened from there is not held against it.
    m_backgroundStart.reset();
    if (IsExempt(activity)) return;
    if (!ShouldRestart(away)) return;
    if (auto logger = GateLogger()) {
        logger->Information("Back after {Minutes} minutes in the background: the profile chooser opens",
                            static_cast<double>(away.count()) / 60000.0);
    }
    Platform::Intent intent(&activity, SetupActivity::ClassName);
    intent.SetFlags(Platform::Intent::FlagActivityNewTask | Platform::Intent::FlagActivityClearTask);
    try {
        activity.StartActivity(intent);
    } catch (const std::exception& error) {
        if (auto logger = GateLogger()) logger->Error(error, "The profile chooser could not be opened");
    }
}

void SetupGate::OnActivityStopped(Platform::Activity& activity) {
    m_started = m_started > 0 ? m_started - 1 : 0;
    // When one activity opens another, Android starts the new one before it stops the old one: the
    // count goes 1, 2, 1 and no time is noted.
    if (m_started == 0 && !activity.IsChangingConfigurations()) m_backgroundStart = Platform::SystemClock::ElapsedRealtime();
}

bool SetupGate::ShouldRestart(std::chrono::milliseconds timeInBackground) {
    try {
        auto services = MainApplication::RequireServices();
        std::optional<std::chrono::milliseconds> delay;
        // A configured interval wins and the stored setting is then not read; 90 seconds become
        // 90000 ms. The reads below block the calling thread until they finish.
        if (auto seconds = ConfigurationValues::GetCheckInterval()) {
            delay = std::chrono::duration_cast<std::chrono::milliseconds>(*seconds);
        } else {
            const auto minutes = Core::LockDelaySetting(services->GetRequiredService<Core::IAppSettings>()).GetAsync().Result();
            delay = Core::LockDelaySetting::ToDelay(minutes);
        }
        const std::string activeId =
            Core::PreferenceDefaults::GetCurrentProfileIdAsync(services->GetRequiredService<Core::IProfileContext>()).Result();
        const auto profile = services->GetRequiredService<Core::IUserPreferences>()->GetProfileAsync(activeId).Result();
        return Core::LockDelaySetting::ShouldLock(timeInBackground, delay, profile && profile->HasPin);
    } catch (const std::exception& error) {
        if (auto logger = GateLogger()) logger->Warning(error, "The lock on return could not decide; no restart");
        return false;
    } catch (...) {
        if (auto logger = GateLogger()) logger->Warning("The lock on return could not decide; no restart");
        return false;
    }
}

bool SetupGate::IsExempt(const Platform::Activity& activity) {
    // Compares the exact run-time type, so a subclass of one of these three screens is not exempt.
    const std::type_info& type = typeid(activity);
    return type == typeid(SetupActivity) || type == typeid(LauncherActivity) || type == typeid(StartGateActivity);
}

void ActivityTracker::OnActivityStarted(Platform::Activity& activity) {
    {
        std::lock_guard lock(m_mutex);
        ++m_started;
    }
    // Called after the lock is released: the gate may start an activity, and a call back into this
    // tracker would block on the non-recursive mutex.
    m_gate.OnActivityStarted(activity);
}

void ActivityTracker::OnActivityResumed(Platform::Activity& activity) {
    auto shared = std::static_pointer_cast<Platform::Activity>(activity.shared_from_this());
    std::lock_guard lock(m_mutex);
    m_foreground = shared;
}

void ActivityTracker::OnActivityStopped(Platform::Activity& activity) {
    {
        std::lock_guard lock(m_mutex);
        if (m_started > 0) --m_started;
    }
    m_gate.OnActivityStopped(activity);
}

void ActivityTracker::OnActivityDestroyed(Platform::Activity& activity) {
    std::lock_guard lock(m_mutex);
    // A newer activity may have resumed before the old one is destroyed, so the entry is cleared
    // only if it still points to this one.
    if (m_foreground.lock().get() == &activity) m_foreground.reset();
}

std::shared_ptr<Platform::Activity> ActivityTracker::Foreground() const {
    std::lock_guard lock(m_mutex);
    return m_foreground.lock();
}

int ActivityTracker::StartedCount() const {
    std::lock_guard lock(m_mutex);
    return m_started;
}

}  // namespace Tavro::App
