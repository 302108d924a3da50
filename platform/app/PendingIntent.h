#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "platform/app/Intent.h"

namespace Tavro::Platform {

class Context;
struct PendingIntentRecord;

// A pending intent or its sender was sent after it had been cancelled (or its platform ended).
class PendingIntentCanceledException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a pending intent hands over: the platform sends it later, on behalf of the creator, with
// extras filled in (the package installer's status, for instance). A value; copies send the same
// pending intent. An empty sender sends nothing and reads as invalid.
class IntentSender {
public:
    IntentSender() = default;
    explicit IntentSender(std::shared_ptr<PendingIntentRecord> record) : m_record(std::move(record)) {}

    bool IsValid() const { return m_record != nullptr; }
    // Sends with the fill-in's extras added (when the pending intent is mutable); from any thread
    // (the delivery itself happens on the main thread). Throws PendingIntentCanceledException.
    void SendIntent(Context* context, std::int32_t code, const Intent* fillIn) const;

    bool operator==(const IntentSender& other) const { return m_record == other.m_record; }

private:
    std::shared_ptr<PendingIntentRecord> m_record;
};

// A broadcast or activity start kept for later. Pending intents are identified by their kind, request
// code and intent (action, data, type, package, component, categories; not the extras): asking again
// for the same one gives the same pending intent, whose extras FlagUpdateCurrent replaces.
// From API 31 the flags must say whether it is mutable; only a mutable one takes fill-in extras
// (below API 31, every pending intent not marked immutable is mutable).
class PendingIntent {
public:
    static constexpr std::int32_t FlagUpdateCurrent = 0x08000000;
    static constexpr std::int32_t FlagImmutable = 0x04000000;
    static constexpr std::int32_t FlagMutable = 0x02000000;

    enum class Kind { Activity, Broadcast };

    static std::shared_ptr<PendingIntent> GetBroadcast(Context* context, std::int32_t requestCode, const Intent& intent,
                                                       std::int32_t flags);
    static std::shared_ptr<PendingIntent> GetActivity(Context* context, std::int32_t requestCode, const Intent& intent,
                                                      std::int32_t flags);

    explicit PendingIntent(std::shared_ptr<PendingIntentRecord> record) : m_record(std::move(record)) {}

    IntentSender GetIntentSender() const { return IntentSender(m_record); }
    void Send() const { Send(nullptr, 0, nullptr); }
    void Send(Context* context, std::int32_t code, const Intent* fillIn) const;
    // Later sends throw; asking for it again makes a new one.
    void Cancel();

    Kind GetKind() const;
    std::int32_t GetRequestCode() const;
    bool IsImmutable() const;
    bool IsCanceled() const;
    // The intent as it would be sent now (without fill-in).
    Intent GetIntent() const;

    bool operator==(const PendingIntent& other) const { return m_record == other.m_record; }

private:
    static std::shared_ptr<PendingIntent> Get(Kind kind, Context* context, std::int32_t requestCode, const Intent& intent,
                                              std::int32_t flags);
    std::shared_ptr<PendingIntentRecord> m_record;
};

}  // namespace Tavro::Platform
