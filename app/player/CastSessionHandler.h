#pragma once

// The player's view of the Cast sessions: a listener on the session manager that turns its nine
// callbacks into two events (a session to play on started, the session ended) plus a third for a
// session that could not start, so the screen can say why.

#include <memory>
#include <mutex>

#include "cast/CastFramework.h"
#include "core/Event.h"
#include "core/logging/Logger.h"

namespace Tavro::Platform {
class Context;
}  // namespace Tavro::Platform

namespace Tavro::App {

class CastSessionHandler;

struct CastSessionEventArgs {
    std::shared_ptr<Cast::CastSession> Session;
    // The callback's error code (a Cast::CastError value); 0 for started and ended events.
    int Error = 0;
};

// Registered with the session manager; only Cast sessions reach the owner. The callbacks come on
// the sender's I/O thread; Dispose detaches the owner, after which a late callback does nothing.
class CastSessionListener : public Cast::SessionManagerListener {
public:
    explicit CastSessionListener(CastSessionHandler* owner);

    void OnSessionStarting(const std::shared_ptr<Cast::Session>& session) override;
    void OnSessionStarted(const std::shared_ptr<Cast::Session>& session, const std::string& sessionId) override;
    void OnSessionStartFailed(const std::shared_ptr<Cast::Session>& session, int error) override;
    void OnSessionEnding(const std::shared_ptr<Cast::Session>& session) override;
    void OnSessionEnded(const std::shared_ptr<Cast::Session>& session, int error) override;
    void OnSessionResuming(const std::shared_ptr<Cast::Session>& session, const std::string& sessionId) override;
    void OnSessionResumed(const std::shared_ptr<Cast::Session>& session, bool wasSuspended) override;
    void OnSessionResumeFailed(const std::shared_ptr<Cast::Session>& session, int error) override;
    void OnSessionSuspended(const std::shared_ptr<Cast::Session>& session, int reason) override;

    void Dispose();

private:
    enum class Raise { Started, Ended, StartFailed };
    void RaiseFor(Raise which, const std::shared_ptr<Cast::Session>& session, int error);

    std::mutex m_mutex;
    CastSessionHandler* m_owner;
};

class CastSessionHandler {
public:
    using SessionEvent = Core::Event<CastSessionHandler&, const CastSessionEventArgs&>;

    // Takes the shared Cast context and listens to its session manager; when the context cannot be
    // had, a Warning is logged and the handler never reports a session.
    CastSessionHandler(Platform::Context* context, Core::Logger logger);
    ~CastSessionHandler();
    CastSessionHandler(const CastSessionHandler&) = delete;
    CastSessionHandler& operator=(const CastSessionHandler&) = delete;

    // The session manager's current Cast session; none without a session manager.
    std::shared_ptr<Cast::CastSession> CurrentSession() const;
    // None when the Cast context could not be reached.
    const std::shared_ptr<Cast::SessionManager>& GetSessionManager() const { return m_sessionManager; }

    // Events are thread-safe: handlers may be added and removed from any thread.
    SessionEvent SessionStarted;
    SessionEvent SessionEnded;
    // A Cast session that could not start (the error code of the callback in the arguments).
    SessionEvent SessionStartFailed;

    // Stops listening (once); the screen removes its own handlers before.
    void Dispose();
    bool IsDisposed() const;

private:
    Core::Logger m_log;
    std::shared_ptr<Cast::SessionManager> m_sessionManager;
    std::shared_ptr<CastSessionListener> m_listener;
    mutable std::mutex m_mutex;
    bool m_disposed = false;
};

}  // namespace Tavro::App
