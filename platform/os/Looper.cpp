/*
 * Runs posted work one item at a time on the thread that runs Qt's event loop. Post puts an item
 * into a locked queue and sends a wake event to a WakeReceiver, whose handler calls RunOne to take
 * the front item and run it outside the lock. The receiver and the LooperContext hold the looper
 * weakly, so neither keeps it alive. The main looper sits in one slot under its own mutex, and is
 * made on first request unless SetMain supplied one.
 */
#include "platform/os/Looper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <deque>
#include <mutex>

#include "core/async/SynchronizationContext.h"
#include "core/logging/Logger.h"

namespace Tavro::Platform {

namespace {

// Qt keeps the values below QEvent::User for its own events.
const QEvent::Type WakeEventType = static_cast<QEvent::Type>(QEvent::User + 101);

// Lives on the main thread; each wake event runs one queued item. It holds its looper weakly:
// the last owner of a looper may let it go on another thread (a pool thread that posted a
// continuation) while a wake event is on its way here.
class WakeReceiver final : public QObject {
public:
    explicit WakeReceiver(std::weak_ptr<Looper> looper) : m_looper(std::move(looper)) {}
    bool event(QEvent* event) override {
        if (event->type() == WakeEventType) {
            // A wake that arrives after the looper has ended finds nothing to lock and still
            // counts as handled.
            if (auto looper = m_looper.lock()) {
                ++m_dispatching;
                looper->RunOne();
                // If this is the last reference, ~Looper runs right here with m_dispatching at 1,
                // so it picks deleteLater and this object is still valid for the decrement.
                looper.reset();  // may end the looper: while this event still counts
                --m_dispatching;
            }
            return true;
        }
        return QObject::event(event);
    }
    // Wake events running (a posted item may run a nested loop); a looper that ends during one
    // leaves the receiver's delete to the loop.
    int m_dispatching = 0;

private:
    std::weak_ptr<Looper> m_looper;
};

class LooperContext final : public Core::SynchronizationContext {
public:
    explicit LooperContext(std::weak_ptr<Looper> looper) : m_looper(std::move(looper)) {}
    void Post(std::function<void()> work) override {
        if (auto looper = m_looper.lock()) {
            looper->Post(std::move(work));
        } else {
            Core::LoggerFactory::Default()->CreateLogger("Looper").Warning(
                "A continuation was posted after the main loop ended; it is dropped");
        }
    }

private:
    // Weak because the looper's Impl owns this context; a strong pointer would be a cycle.
    std::weak_ptr<Looper> m_looper;
};

// Guards the slot; hold it while using the reference from MainSlot().
std::mutex g_mainMutex;
std::shared_ptr<Looper>& MainSlot() {
    static std::shared_ptr<Looper> slot;
    return slot;
}

}  // namespace

struct Looper::Impl {
    mutable std::mutex mutex;
    std::deque<std::function<void()>> queue;
    WakeReceiver* receiver = nullptr;
    std::function<void(std::exception_ptr)> onUncaught;
    std::shared_ptr<Core::SynchronizationContext> context;
};

Looper::Looper() : m_impl(std::make_unique<Impl>()), m_thread(std::this_thread::get_id()) {}

Looper::~Looper() {
    std::lock_guard lock(m_impl->mutex);
    if (m_impl->receiver) {
        // The thread test comes first, so the plain counter is read only on the receiver's own
        // thread.
        if (QThread::currentThread() == m_impl->receiver->thread() && m_impl->receiver->m_dispatching == 0) {
            delete m_impl->receiver;
        } else {
            m_impl->receiver->deleteLater();
        }
    }
}

std::shared_ptr<Looper> Looper::Main() {
    std::lock_guard lock(g_mainMutex);
    auto& slot = MainSlot();
    if (!slot) slot = std::make_shared<Looper>();
    return slot;
}

// After an empty pointer, the next Main() makes a new looper bound to whichever thread calls it.
void Looper::SetMain(std::shared_ptr<Looper> looper) {
    std::lock_guard lock(g_mainMutex);
    MainSlot() = std::move(looper);
}

void Looper::Post(std::function<void()> work) {
    if (!work) return;
    QObject* wake = nullptr;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->queue.push_back(std::move(work));
        if (!m_impl->receiver && QCoreApplication::instance()) {
            // Made here and not in the constructor, where weak_from_this() is still empty. The
            // looper must be owned by a shared_ptr, or wakes would find no looper to run.
            m_impl->receiver = new WakeReceiver(weak_from_this());
            m_impl->receiver->moveToThread(QCoreApplication::instance()->thread());
        }
        // With no Qt application yet there is no receiver, and the item waits in the queue.
        wake = m_impl->receiver;
        if (wake) QCoreApplication::postEvent(wake, new QEvent(WakeEventType));
    }
}

bool Looper::RunOne() {
    // Item and handler are taken out under the lock but used after it is released, so an item may
    // itself call Post, Clear or SetUncaughtExceptionHandler without deadlock.
    std::function<void()> work;
    std::function<void(std::exception_ptr)> onUncaught;
    {
        std::lock_guard lock(m_impl->mutex);
        if (m_impl->queue.empty()) return false;
        work = std::move(m_impl->queue.front());
        m_impl->queue.pop_front();
        onUncaught = m_impl->onUncaught;
    }
    try {
        work();
    } catch (...) {
        if (onUncaught) {
            onUncaught(std::current_exception());
        } else {
            try {
                // Rethrows the current exception only to tell a std::exception, logged with its
                // details, from other types.
                throw;
            } catch (const std::exception& error) {
                Core::LoggerFactory::Default()->CreateLogger("Looper").Error(error, "A posted callback failed");
            } catch (...) {
                Core::LoggerFactory::Default()->CreateLogger("Looper").Error("A posted callback failed");
            }
        }
    }
    return true;
}

// An item that always posts another keeps this loop from ending.
std::size_t Looper::RunPending() {
    std::size_t count = 0;
    while (RunOne()) ++count;
    return count;
}

std::size_t Looper::PendingCount() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->queue.size();
}

void Looper::Clear() {
    // Declared outside the lock's scope so that the dropped items' destructors run unlocked and
    // may call the looper. Wakes already sent for them find the queue empty and do nothing.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_impl->mutex);
        dropped.swap(m_impl->queue);
    }
}

void Looper::SetUncaughtExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->onUncaught = std::move(handler);
}

std::shared_ptr<Core::SynchronizationContext> Looper::SynchronizationContext() {
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->context) m_impl->context = std::make_shared<LooperContext>(weak_from_this());
    return m_impl->context;
}

// Inline work runs ahead of items already queued, and its exceptions reach the caller rather than
// the looper's handler.
void RunOnMainThread(std::function<void()> work) {
    auto looper = Looper::Main();
    if (looper->IsCurrentThread()) {
        work();
    } else {
        looper->Post(std::move(work));
    }
}

bool IsMainThread() { return Looper::Main()->IsCurrentThread(); }

}  // namespace Tavro::Platform
