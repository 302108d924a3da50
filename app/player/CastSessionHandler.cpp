/*
 * Forwards session manager callbacks to the handler's three events. The handler registers a
 * CastSessionListener that points back to it; each forwarded callback goes through RaiseFor, which
 * drops other session kinds and raises the event under the listener's mutex. Starting, ending,
 * resuming and failed resuming raise nothing. Disposal unregisters the listener first and then
 * clears its owner pointer, so the handler can be destroyed afterwards.
 */
#include "app/player/CastSessionHandler.h"

#include <exception>

namespace Tavro::App {

// ---- listener ----

CastSessionListener::CastSessionListener(CastSessionHandler* owner) : m_owner(owner) {}

void CastSessionListener::RaiseFor(Raise which, const std::shared_ptr<Cast::Session>& session, int error) {
    // Only Cast sessions count; a session of another kind raises nothing.
    auto cast = std::dynamic_pointer_cast<Cast::CastSession>(session);
    if (!cast) return;
    // Held while raising, so Dispose does not return while a callback still reaches the owner.
    std::lock_guard lock(m_mutex);
    if (!m_owner) return;
    auto& owner = *m_owner;
    auto& event = which == Raise::Started ? owner.SessionStarted
                  : which == Raise::Ended ? owner.SessionEnded
                                          : owner.SessionStartFailed;
    // Leaves early when nobody subscribed, before the arguments are built.
    if (event.HandlerCount() == 0) return;
    event.Raise(owner, CastSessionEventArgs{std::move(cast), error});
}

void CastSessionListener::OnSessionStarting(const std::shared_ptr<Cast::Session>&) {}

void CastSessionListener::OnSessionStarted(const std::shared_ptr<Cast::Session>& session, const std::string&) {
    RaiseFor(Raise::Started, session, 0);
}

void CastSessionListener::OnSessionStartFailed(const std::shared_ptr<Cast::Session>& session, int error) {
    RaiseFor(Raise::StartFailed, session, error);
}

void CastSessionListener::OnSessionEnding(const std::shared_ptr<Cast::Session>&) {}

void CastSessionListener::OnSessionEnded(const std::shared_ptr<Cast::Session>& session, int error) {
    RaiseFor(Raise::Ended, session, error);
}

void CastSessionListener::OnSessionResuming(const std::shared_ptr<Cast::Session>&, const std::string&) {}

void CastSessionListener::OnSessionResumed(const std::shared_ptr<Cast::Session>& session, bool) {
    // A session the sender reconnected to plays like a new one.
    RaiseFor(Raise::Started, session, 0);
}

void CastSessionListener::OnSessionResumeFailed(const std::shared_ptr<Cast::Session>&, int) {}

// A suspended session counts as ended for the player, and its reason is dropped; if it resumes
// later, OnSessionResumed raises the started event again.
void CastSessionListener::OnSessionSuspended(const std::shared_ptr<Cast::Session>& session, int) {
    RaiseFor(Raise::Ended, session, 0);
}

// Waits for a raise in progress on another thread. The mutex is not recursive, so an event handler
// must not call this on the thread that is raising.
void CastSessionListener::Dispose() {
    std::lock_guard lock(m_mutex);
    m_owner = nullptr;
}

// ---- handler ----

CastSessionHandler::CastSessionHandler(Platform::Context*, Core::Logger logger) : m_log(std::move(logger)) {
    try {
        auto context = Cast::CastContext::GetSharedInstance();
        m_sessionManager = context ? context->GetSessionManager() : nullptr;
        if (m_sessionManager) {
            m_listener = std::make_shared<CastSessionListener>(this);
            m_sessionManager->AddSessionManagerListener(m_listener);
        }
    } catch (const std::exception& error) {
        m_log.Warning(error, "The Cast context could not be reached; casting is off");
        // Registration may have thrown after the listener was created, so its pointer to this
        // handler is cleared before the listener is let go.
        if (m_listener) m_listener->Dispose();
        m_listener.reset();
        // With no manager, CurrentSession returns null and Dispose has nothing to unregister.
        m_sessionManager.reset();
    }
}

CastSessionHandler::~CastSessionHandler() { Dispose(); }

std::shared_ptr<Cast::CastSession> CastSessionHandler::CurrentSession() const {
    if (!m_sessionManager) return nullptr;
    return m_sessionManager->GetCurrentCastSession();
}

bool CastSessionHandler::IsDisposed() const {
    std::lock_guard lock(m_mutex);
    return m_disposed;
}

void CastSessionHandler::Dispose() {
    {
        // The lock covers only the flag: the first caller sets it and goes on, later ones return,
        // and the session manager is called without the mutex held.
        std::lock_guard lock(m_mutex);
        if (m_disposed) return;
        m_disposed = true;
    }
    try {
        if (m_sessionManager && m_listener) m_sessionManager->RemoveSessionManagerListener(m_listener);
    } catch (const std::exception& error) {
        m_log.Log(Core::LogLevel::Debug, error, "The Cast session listener could not be removed");
    }
    // Runs even when the removal threw a standard exception, so a listener the manager still holds
    // no longer reaches this handler.
    if (m_listener) m_listener->Dispose();
}

}  // namespace Tavro::App
