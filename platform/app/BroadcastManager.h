#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/app/Intent.h"
#include "platform/app/IntentFilter.h"
#include "platform/app/PendingIntent.h"

namespace Tavro::Platform {

class BroadcastReceiver;
class Context;
class Platform;

// One pending intent: what it sends and on whose behalf.
struct PendingIntentRecord {
    PendingIntent::Kind Kind = PendingIntent::Kind::Broadcast;
    std::int32_t RequestCode = 0;
    bool Mutable = true;
    mutable std::mutex Mutex;
    Intent Target;
    bool Canceled = false;
};

// Broadcasts of this process: receivers registered with filters, receivers declared by class name
// (made for each explicit broadcast to them), and the table of pending intents. Sending is allowed
// from any thread; every delivery runs on the main thread, one posted turn per broadcast, and an
// exception escaping OnReceive goes to the platform's failure hook.
class BroadcastManager {
public:
    explicit BroadcastManager(Platform& platform);
    ~BroadcastManager();
    BroadcastManager(const BroadcastManager&) = delete;
    BroadcastManager& operator=(const BroadcastManager&) = delete;

    // The receiver hears matching implicit broadcasts with the registering context (or the
    // application when that context is not shared-owned). Registering it again replaces its filter.
    void RegisterReceiver(Context* context, std::shared_ptr<BroadcastReceiver> receiver, IntentFilter filter);
    // Throws ArgumentException when the receiver is not registered.
    void UnregisterReceiver(const std::shared_ptr<BroadcastReceiver>& receiver);
    std::size_t RegisteredCount() const;

    // Explicit intents (with a component) go to that declared receiver only; implicit ones to
    // every registered receiver whose filter matches, in registration order.
    void SendBroadcast(Context* from, const Intent& intent);

    // The pending intent of this kind, request code and intent identity, made when missing.
    std::shared_ptr<PendingIntentRecord> GetPendingIntent(PendingIntent::Kind kind, std::int32_t requestCode,
                                                          const Intent& intent, std::int32_t flags);
    void CancelPendingIntent(const std::shared_ptr<PendingIntentRecord>& record);
    std::size_t PendingIntentCount() const;

private:
    struct Registration;
    void Record(Context* from, const Intent& intent);
    void Deliver(const Intent& intent);

    Platform& m_platform;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Registration>> m_registrations;
    std::vector<std::shared_ptr<PendingIntentRecord>> m_pending;
    std::shared_ptr<Context> m_fallbackContext;
    std::shared_ptr<bool> m_alive;
};

}  // namespace Tavro::Platform
