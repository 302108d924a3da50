// The context: the engine and its I/O thread, the session manager over it, and discovery (unless
// the devices were handed in).
#include <mutex>
#include <thread>

#include "cast/CastFramework.h"
#include "cast/discovery/AvahiDiscovery.h"
#include "cast/session/CastEngine.h"

namespace Tavro::Cast {

namespace {

// Forwards every call to the engine and keeps no session state itself. It shares ownership of the
// engine, so a manager that a caller holds after the context is gone still points at a live engine
// object.
class SessionManagerImpl final : public SessionManager {
public:
    explicit SessionManagerImpl(std::shared_ptr<Internal::CastEngine> engine) : m_engine(std::move(engine)) {}

    void AddSessionManagerListener(std::shared_ptr<SessionManagerListener> listener) override {
        m_engine->AddListener(std::move(listener));
    }
    void RemoveSessionManagerListener(const std::shared_ptr<SessionManagerListener>& listener) override {
        m_engine->RemoveListener(listener);
    }
    std::shared_ptr<CastSession> GetCurrentCastSession() const override {
        // The cast is not checked at run time, so it relies on the engine's session really being a
        // CastSession. A null session stays null.
        return std::static_pointer_cast<CastSession>(m_engine->CurrentSession());
    }
    void StartSession(const CastDevice& device) override { m_engine->StartSession(device); }
    void EndCurrentSession(bool stopCasting) override { m_engine->EndCurrentSession(stopCasting); }

private:
    std::shared_ptr<Internal::CastEngine> m_engine;
};

class CastContextImpl final : public CastContext {
public:
    // m_options is declared before m_engine and so is initialised first: it copies the options
    // before the engine's initialiser moves them away. Swapping the two members would leave it
    // with a moved-from value.
    CastContextImpl(CastOptions options, CastContextOptions contextOptions)
        : m_options(options),
          m_engine(std::make_shared<Internal::CastEngine>(
              std::move(options), contextOptions.Clock ? contextOptions.Clock : Core::Clock::Current(),
              contextOptions.Log)),
          m_sessionManager(std::make_shared<SessionManagerImpl>(m_engine)) {
        // Even an empty list turns discovery off, because the test is for a value and not for its
        // size.
        if (contextOptions.Devices) {
            m_engine->InitDevices(*contextOptions.Devices);
        } else {
            // The weak pointer keeps the discovery callback from prolonging the engine's life; a
            // list that arrives after the engine is gone is dropped.
            std::weak_ptr<Internal::CastEngine> weak = m_engine;
            m_discovery = std::make_unique<Discovery::AvahiDiscovery>(contextOptions.Log,
                                                                      [weak](std::vector<CastDevice> devices) {
                                                                          if (auto engine = weak.lock())
                                                                              engine->SetDevices(std::move(devices));
                                                                      });
        }
        // The thread holds the engine: a shutdown from one of its own callbacks cannot join it,
        // and the engine must outlive the loop then.
        m_thread = std::thread([engine = m_engine] { engine->Run(); });
        if (m_discovery) m_discovery->Start();
    }

    ~CastContextImpl() override {
        Shutdown();
        std::lock_guard lock(m_joinMutex);
        // Shutdown leaves the thread joinable only when it ran on the I/O thread itself. A thread
        // cannot join itself, and destroying a joinable std::thread terminates the program, so it
        // is detached here.
        if (m_thread.joinable()) {
            if (m_engine->OnIoThread())
                m_thread.detach();
            else
                m_thread.join();
        }
    }

    const CastOptions& GetCastOptions() const override { return m_options; }
    std::shared_ptr<SessionManager> GetSessionManager() const override { return m_sessionManager; }
    std::vector<CastDevice> Devices() const override { return m_engine->Devices(); }
    Core::Event<>& DevicesChanged() override { return m_engine->DevicesChanged(); }

    void Shutdown() override {
        std::unique_ptr<Discovery::AvahiDiscovery> discovery;
        {
            std::lock_guard lock(m_shutdownMutex);
            // Moving the pointer out under the lock hands the discovery to one caller; later calls
            // find null and skip the stop. The stop runs outside the lock because it waits for the
            // avahi thread.
            discovery = std::move(m_discovery);
        }
        if (discovery) discovery->Stop();
        m_engine->RequestStop();
        // From one of the I/O thread's callbacks: the loop ends once the callback returns; the
        // thread is joined by a later call on another thread, or by the destructor.
        if (m_engine->OnIoThread()) return;
        std::lock_guard lock(m_joinMutex);
        // Of two callers at once, the second waits on the mutex until the join is done and then
        // finds nothing joinable.
        if (m_thread.joinable()) m_thread.join();
    }

private:
    const CastOptions m_options;
    std::shared_ptr<Internal::CastEngine> m_engine;
    std::shared_ptr<SessionManagerImpl> m_sessionManager;
    std::mutex m_shutdownMutex;
    std::unique_ptr<Discovery::AvahiDiscovery> m_discovery;
    std::mutex m_joinMutex;
    std::thread m_thread;
};

}  // namespace

std::shared_ptr<CastContext> CastContext::Create(CastOptions options, CastContextOptions contextOptions) {
    return std::make_shared<CastContextImpl>(std::move(options), std::move(contextOptions));
}

}  // namespace Tavro::Cast
