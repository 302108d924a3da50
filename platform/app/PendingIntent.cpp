/*
 * Sends stored intents later, as broadcasts or activity starts. PendingIntent and IntentSender are
 * thin handles on a shared PendingIntentRecord, so cancelling through one handle affects the
 * others. Both send paths meet in SendRecord, which copies the target under the record's lock,
 * then delivers it on the main thread. Records come from the platform's BroadcastManager, which
 * also handles cancelling while a platform is running.
 */
#include "platform/app/PendingIntent.h"

#include "core/Errors.h"
#include "core/logging/Logger.h"
#include "platform/Platform.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/Application.h"
#include "platform/app/BroadcastManager.h"
#include "platform/os/Looper.h"

namespace Tavro::Platform {

namespace {

// Runs on the main thread; the creator's context is not kept, so late sends never touch a
// finished screen.
void Dispatch(PendingIntent::Kind kind, Context* context, const Intent& intent) {
    auto* platform = Platform::TryCurrent();
    // A posted send can run after the platform has ended; it is then dropped, since its caller has
    // long returned.
    if (!platform) return;
    if (kind == PendingIntent::Kind::Broadcast) {
        platform->Broadcasts().SendBroadcast(context, intent);
        return;
    }
    try {
        // The context is null for sends posted from another thread and for the plain Send(); the
        // application stands in as the starting context.
        Context* from = context ? context : static_cast<Context*>(platform->GetApplication());
        platform->Activities().StartActivity(from, intent);
    } catch (const ActivityNotFoundException& e) {
        // Only a missing activity is logged and swallowed; other exceptions pass through to the
        // caller or the loop.
        Core::LoggerFactory::Default()->CreateLogger("PendingIntent").Warning(e, "A pending activity start found no activity");
    }
}

// Snapshots the record, then delivers. A cancelled record or an ended platform throws here, in the
// sender's thread, before anything is queued. A cancel that comes after the snapshot does not stop
// that delivery.
void SendRecord(const std::shared_ptr<PendingIntentRecord>& record, Context* context, const Intent* fillIn) {
    if (!record) throw Core::ArgumentNullException("record");
    Intent intent;
    PendingIntent::Kind kind;
    {
        std::lock_guard lock(record->Mutex);
        if (record->Canceled) throw PendingIntentCanceledException("The pending intent was cancelled");
        intent = record->Target;
        kind = record->Kind;
        // Fills in the local copy, so the extras of one send do not show up in the next. For an
        // immutable record the fill-in is ignored without an error.
        if (fillIn && record->Mutable) intent.FillIn(*fillIn);
    }
    auto* platform = Platform::TryCurrent();
    if (!platform) throw PendingIntentCanceledException("No platform is running");
    auto looper = platform->MainLooper();
    // On the main thread the delivery is finished before the send returns; from other threads it
    // is only queued by then.
    if (looper->IsCurrentThread()) {
        Dispatch(kind, context, intent);
        return;
    }
    // The context of another thread's caller is not carried over.
    looper->Post([kind, intent] { Dispatch(kind, nullptr, intent); });
}

}  // namespace

void IntentSender::SendIntent(Context* context, std::int32_t, const Intent* fillIn) const {
    if (!m_record) throw Core::InvalidOperationException("The intent sender is empty");
    SendRecord(m_record, context, fillIn);
}

// The handle is new on each call even when the record is shared, so compare pending intents with
// operator==, not by pointer.
std::shared_ptr<PendingIntent> PendingIntent::Get(Kind kind, Context*, std::int32_t requestCode, const Intent& intent,
                                                  std::int32_t flags) {
    auto* platform = Platform::TryCurrent();
    if (!platform) throw Core::InvalidOperationException("No platform is running");
    return std::make_shared<PendingIntent>(platform->Broadcasts().GetPendingIntent(kind, requestCode, intent, flags));
}

std::shared_ptr<PendingIntent> PendingIntent::GetBroadcast(Context* context, std::int32_t requestCode, const Intent& intent,
                                                           std::int32_t flags) {
    return Get(Kind::Broadcast, context, requestCode, intent, flags);
}

std::shared_ptr<PendingIntent> PendingIntent::GetActivity(Context* context, std::int32_t requestCode, const Intent& intent,
                                                          std::int32_t flags) {
    return Get(Kind::Activity, context, requestCode, intent, flags);
}

void PendingIntent::Send(Context* context, std::int32_t, const Intent* fillIn) const { SendRecord(m_record, context, fillIn); }

void PendingIntent::Cancel() {
    if (auto* platform = Platform::TryCurrent()) {
        // Goes through the manager because it hands out the records, and a later request must get
        // a new one. With no platform left, marking the record is enough to make sends throw.
        platform->Broadcasts().CancelPendingIntent(m_record);
        return;
    }
    std::lock_guard lock(m_record->Mutex);
    m_record->Canceled = true;
}

// Kind, RequestCode and Mutable are read without the lock here, so they must not change once a
// record is shared.
PendingIntent::Kind PendingIntent::GetKind() const { return m_record->Kind; }
std::int32_t PendingIntent::GetRequestCode() const { return m_record->RequestCode; }
bool PendingIntent::IsImmutable() const { return !m_record->Mutable; }

bool PendingIntent::IsCanceled() const {
    std::lock_guard lock(m_record->Mutex);
    return m_record->Canceled;
}

Intent PendingIntent::GetIntent() const {
    std::lock_guard lock(m_record->Mutex);
    return m_record->Target;
}

}  // namespace Tavro::Platform
