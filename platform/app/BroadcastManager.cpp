/*
 * Delivers broadcasts inside the process and keeps the table of pending intents. Sending records
 * the broadcast and posts a turn to the main looper, where delivery either makes the one declared
 * receiver named by the intent or walks the registered receivers whose filters match. One mutex
 * guards the registrations and the pending records, and each record has its own mutex for its
 * changing fields. Receivers are called with no lock held, so they may register, unregister or
 * send from within their callback.
 */
#include "platform/app/BroadcastManager.h"

#include <algorithm>

#include "core/Errors.h"
#include "core/logging/Logger.h"
#include "platform/Platform.h"
#include "platform/app/Activity.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/app/Application.h"
#include "platform/app/BroadcastReceiver.h"
#include "platform/os/Build.h"
#include "platform/os/Looper.h"

namespace Tavro::Platform {

namespace {
Core::Logger Log() { return Core::LoggerFactory::Default()->CreateLogger("BroadcastManager"); }
}  // namespace

// Held by shared pointer so that a delivery in progress can keep its own list and tell by pointer
// identity whether an entry is still registered.
struct BroadcastManager::Registration {
    std::shared_ptr<BroadcastReceiver> Receiver;
    IntentFilter Filter;
    std::weak_ptr<Context> Owner;
    // Separates a registration that never had a trackable owner from one whose owner is gone; the
    // weak pointer alone is empty in both cases.
    bool HasOwner = false;
};

BroadcastManager::BroadcastManager(Platform& platform)
    : m_platform(platform), m_fallbackContext(std::make_shared<Context>()), m_alive(std::make_shared<bool>(true)) {}

// Turns already posted hold a raw pointer to this object, and the cleared flag makes them return
// without touching it. Records are marked canceled because shared holders can outlive the table.
BroadcastManager::~BroadcastManager() {
    *m_alive = false;
    std::lock_guard lock(m_mutex);
    for (auto& record : m_pending) {
        std::lock_guard recordLock(record->Mutex);
        record->Canceled = true;
    }
}

void BroadcastManager::RegisterReceiver(Context* context, std::shared_ptr<BroadcastReceiver> receiver, IntentFilter filter) {
    if (!receiver) throw Core::ArgumentNullException("receiver");
    if (filter.Actions().empty()) throw Core::ArgumentException("The filter names no action", "filter");
    auto registration = std::make_shared<Registration>();
    registration->Receiver = receiver;
    registration->Filter = std::move(filter);
    if (context) {
        // A context not owned by a shared pointer yields an expired weak pointer. HasOwner then
        // stays false, and the receiver is called with the application context instead of being
        // dropped as orphaned.
        registration->Owner = context->weak_from_this();
        registration->HasOwner = !registration->Owner.expired();
    }
    std::lock_guard lock(m_mutex);
    for (auto& existing : m_registrations) {
        if (existing->Receiver == receiver) {
            // The new entry takes the old one's place, so delivery order is kept. It is a
            // different object, so a broadcast that had already collected the old entry skips this
            // receiver.
            existing = std::move(registration);
            return;
        }
    }
    m_registrations.push_back(std::move(registration));
}

void BroadcastManager::UnregisterReceiver(const std::shared_ptr<BroadcastReceiver>& receiver) {
    if (!receiver) throw Core::ArgumentNullException("receiver");
    std::lock_guard lock(m_mutex);
    const auto before = m_registrations.size();
    std::erase_if(m_registrations, [&](const auto& r) { return r->Receiver == receiver; });
    // Registration keeps at most one entry per receiver, so an unchanged size means that it was
    // not there.
    if (m_registrations.size() == before) throw Core::ArgumentException("The receiver is not registered", "receiver");
}

std::size_t BroadcastManager::RegisteredCount() const {
    std::lock_guard lock(m_mutex);
    return m_registrations.size();
}

void BroadcastManager::Record(Context* from, const Intent& intent) {
    m_platform.Activities().RecordStart("broadcast", intent, from);
}

void BroadcastManager::SendBroadcast(Context* from, const Intent& intent) {
    std::weak_ptr<bool> alive = m_alive;
    auto looper = m_platform.MainLooper();
    if (looper->IsCurrentThread()) {
        // On the main thread the start is recorded at once, while the sender's pointer is still
        // usable; only delivery waits for the posted turn.
        Record(from, intent);
        looper->Post([this, alive, intent] {
            if (auto flag = alive.lock(); flag && *flag) Deliver(intent);
        });
        return;
    }
    // From another thread the caller's context may be gone by the time the main thread runs:
    // the record names no sender then.
    looper->Post([this, alive, intent] {
        auto flag = alive.lock();
        if (!flag || !*flag) return;
        Record(nullptr, intent);
        Deliver(intent);
    });
}

void BroadcastManager::Deliver(const Intent& intent) {
    Context* appContext = m_platform.GetApplication();
    // Before an application object exists, the manager's own context stands in, so receivers still
    // get a non-null one.
    if (!appContext) appContext = m_fallbackContext.get();
    // Exceptions are caught per receiver, so one failure is reported and the remaining receivers
    // still hear the broadcast.
    auto run = [&](BroadcastReceiver& receiver, Context* context) {
        try {
            receiver.OnReceive(context, &intent);
        } catch (...) {
            Log().Error("A broadcast receiver failed");
            m_platform.ReportException(std::current_exception());
        }
    };

    if (const auto& component = intent.GetComponent()) {
        auto receiver = ActivityRegistry::Instance().CreateReceiver(*component);
        if (!receiver) {
            Log().Warning("No receiver is declared as {Component}; the broadcast is dropped", *component);
            return;
        }
        run(*receiver, appContext);
        return;
    }

    // The matches are collected under the lock and called after it is released. A receiver
    // registered during this broadcast is not in the list and first hears the next one.
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& registration : m_registrations) {
            if (registration->Filter.Matches(intent)) matching.push_back(registration);
        }
    }
    for (const auto& registration : matching) {
        {
            // A receiver unregistered by an earlier one in this broadcast hears nothing.
            std::lock_guard lock(m_mutex);
            if (std::find(m_registrations.begin(), m_registrations.end(), registration) == m_registrations.end()) continue;
        }
        std::shared_ptr<Context> owner;
        if (registration->HasOwner) {
            // The locked pointer keeps the owner alive until its receiver returns. A destroyed
            // activity may still be referenced elsewhere, so its state is checked as well as its
            // lifetime.
            owner = registration->Owner.lock();
            auto* activity = owner ? owner->AsActivity() : nullptr;
            if (!owner || (activity && activity->IsDestroyed())) {
                // Its screen went away without unregistering it.
                Log().Warning("A receiver outlived the screen that registered it; it is dropped");
                std::lock_guard lock(m_mutex);
                std::erase(m_registrations, registration);
                continue;
            }
        }
        run(*registration->Receiver, owner ? owner.get() : appContext);
    }
}

std::shared_ptr<PendingIntentRecord> BroadcastManager::GetPendingIntent(PendingIntent::Kind kind, std::int32_t requestCode,
                                                                        const Intent& intent, std::int32_t flags) {
    const bool isMutable = (flags & PendingIntent::FlagMutable) != 0;
    const bool isImmutable = (flags & PendingIntent::FlagImmutable) != 0;
    if (isMutable && isImmutable) throw Core::ArgumentException("A pending intent cannot be both mutable and immutable", "flags");
    // With neither flag, SDK levels below S get a mutable record, since only FlagImmutable clears
    // Mutable further down; from S on the call throws.
    if (Build::SdkInt() >= Build::VersionCodes::S && !isMutable && !isImmutable) {
        throw Core::ArgumentException("From API 31 a pending intent must be marked mutable or immutable", "flags");
    }
    std::lock_guard lock(m_mutex);
    for (const auto& record : m_pending) {
        std::lock_guard recordLock(record->Mutex);
        // Kind, request code and intent identity must all agree: the same intent asked for with
        // codes 1 and 2 gives two records. Canceled records are passed over because cancelling
        // marks a record before removing it from the table.
        if (record->Canceled || record->Kind != kind || record->RequestCode != requestCode ||
            !record->Target.FilterEquals(intent)) {
            continue;
        }
        // The record is shared, so everyone already holding it gets the new target too. Without
        // this flag the stored target stays and the passed intent is used only for matching.
        // Mutable keeps its value from creation either way.
        if (flags & PendingIntent::FlagUpdateCurrent) record->Target = intent;
        return record;
    }
    auto record = std::make_shared<PendingIntentRecord>();
    record->Kind = kind;
    record->RequestCode = requestCode;
    record->Mutable = !isImmutable;
    record->Target = intent;
    m_pending.push_back(record);
    return record;
}

void BroadcastManager::CancelPendingIntent(const std::shared_ptr<PendingIntentRecord>& record) {
    if (!record) return;
    {
        // The record's lock is released before the table's is taken. GetPendingIntent locks the
        // table first and then a record, so nesting them here the other way round could deadlock.
        std::lock_guard recordLock(record->Mutex);
        record->Canceled = true;
    }
    std::lock_guard lock(m_mutex);
    std::erase(m_pending, record);
}

std::size_t BroadcastManager::PendingIntentCount() const {
    std::lock_guard lock(m_mutex);
    return m_pending.size();
}

}  // namespace Tavro::Platform
