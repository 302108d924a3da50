#pragma once

// A thread-safe multicast event. Subscribe hands back a token; Unsubscribe with that token removes
// the handler. Raise may be called on any thread and calls the handlers on that thread, outside the
// event's lock, in subscription order. Once Unsubscribe (or Clear) has returned, the handler is
// never called again: a call already running on another thread is waited for (a handler that
// removes itself from inside its own call does not wait).

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/Errors.h"

namespace Tavro::Core {

// Identifies one subscription; the default value identifies none.
struct EventToken {
    std::uint64_t Value = 0;

    bool IsValid() const noexcept { return Value != 0; }
    bool operator==(const EventToken&) const = default;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event() = default;

    EventToken Subscribe(Handler handler) {
        if (!handler) throw ArgumentNullException("handler");
        auto slot = std::make_shared<Slot>(std::move(handler));
        std::lock_guard lock(m_mutex);
        slot->Token = EventToken{++m_lastToken};
        m_slots.push_back(slot);
        return slot->Token;
    }

    // Removes the handler; false when the token is unknown (already removed, or never issued here).
    bool Unsubscribe(EventToken token) {
        std::shared_ptr<Slot> slot;
        {
            std::lock_guard lock(m_mutex);
            auto it = std::find_if(m_slots.begin(), m_slots.end(),
                                   [&](const std::shared_ptr<Slot>& s) { return s->Token == token; });
            if (it == m_slots.end()) return false;
            slot = *it;
            m_slots.erase(it);
        }
        slot->Deactivate();
        return true;
    }

    // Removes every handler (an owner's disposal).
    void Clear() {
        std::vector<std::shared_ptr<Slot>> slots;
        {
            std::lock_guard lock(m_mutex);
            slots.swap(m_slots);
        }
        for (auto& slot : slots) slot->Deactivate();
    }

    std::size_t HandlerCount() const {
        std::lock_guard lock(m_mutex);
        return m_slots.size();
    }

    // Calls every current handler with the arguments. A handler that throws does not stop the
    // others; the first failure is rethrown once all have run.
    void Raise(Args... args) const {
        std::vector<std::shared_ptr<Slot>> slots;
        {
            std::lock_guard lock(m_mutex);
            slots = m_slots;
        }
        std::exception_ptr failure;
        for (auto& slot : slots) {
            try {
                slot->Invoke(args...);
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
    }

private:
    struct Slot {
        explicit Slot(Handler h) : Callback(std::move(h)) {}

        void Invoke(Args&... args) {
            {
                std::lock_guard lock(Mutex);
                if (!Active) return;
                Running.push_back(std::this_thread::get_id());
            }
            struct Done {
                Slot* self;
                ~Done() {
                    std::lock_guard lock(self->Mutex);
                    auto it = std::find(self->Running.begin(), self->Running.end(), std::this_thread::get_id());
                    if (it != self->Running.end()) self->Running.erase(it);
                    self->Idle.notify_all();
                }
            } done{this};
            Callback(args...);
        }

        // Stops further calls and waits for calls running on other threads.
        void Deactivate() {
            std::unique_lock lock(Mutex);
            Active = false;
            const auto self = std::this_thread::get_id();
            Idle.wait(lock, [&] {
                return std::all_of(Running.begin(), Running.end(), [&](std::thread::id id) { return id == self; });
            });
        }

        EventToken Token;
        Handler Callback;
        std::mutex Mutex;
        std::condition_variable Idle;
        bool Active = true;
        std::vector<std::thread::id> Running;
    };

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Slot>> m_slots;
    std::uint64_t m_lastToken = 0;
};

}  // namespace Tavro::Core
