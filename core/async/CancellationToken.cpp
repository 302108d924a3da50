/*
 * Builds cancellation on std::stop_source and std::stop_token, adding parent links and timeouts.
 * Copies of a source share one State, which owns the registrations on its parents and the pending
 * timer. Parent and timer callbacks hold that State weakly and end in request_stop, so neither
 * keeps an abandoned source alive.
 */
#include "core/async/CancellationToken.h"

#include <mutex>
#include <optional>

#include "core/Errors.h"
#include "core/async/Clock.h"

namespace Tavro::Core {

void CancellationToken::ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) throw OperationCanceledException();
}

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const {
    CancellationRegistration registration;
    // A token that cannot be stopped gets an empty registration, and callback is dropped.
    if (m_token.stop_possible()) {
        registration.m_callback = std::make_unique<CancellationRegistration::Callback>(m_token, std::move(callback));
    }
    return registration;
}

struct CancellationTokenSource::State {
    std::stop_source source;
    std::mutex mutex;
    std::vector<CancellationRegistration> links;
    std::shared_ptr<IClock> clock;
    std::optional<IClock::TimerId> timer;

    ~State() {
        if (timer && clock) clock->Cancel(*timer);
    }
};

CancellationTokenSource::CancellationTokenSource() : m_state(std::make_shared<State>()) {}

CancellationTokenSource::CancellationTokenSource(std::chrono::milliseconds delay) : CancellationTokenSource() {
    CancelAfter(delay);
}

CancellationTokenSource CancellationTokenSource::CreateLinkedTokenSource(const std::vector<CancellationToken>& tokens) {
    CancellationTokenSource linked;
    std::weak_ptr<State> weak = linked.m_state;
    for (const auto& token : tokens) {
        // A parent that is already cancelled runs this inside Register, so the linked source is
        // returned cancelled.
        auto registration = token.Register([weak] {
            if (auto state = weak.lock()) state->source.request_stop();
        });
        std::lock_guard lock(linked.m_state->mutex);
        linked.m_state->links.push_back(std::move(registration));
    }
    return linked;
}

CancellationTokenSource CancellationTokenSource::CreateLinkedTokenSource(const CancellationToken& first,
                                                                         const CancellationToken& second) {
    return CreateLinkedTokenSource(std::vector<CancellationToken>{first, second});
}

// The token shares the stop state but not State, so holding one does not keep the timer or the
// links.
CancellationToken CancellationTokenSource::Token() const { return CancellationToken(m_state->source.get_token()); }

bool CancellationTokenSource::IsCancellationRequested() const { return m_state->source.stop_requested(); }

void CancellationTokenSource::Cancel() { m_state->source.request_stop(); }

void CancellationTokenSource::CancelAfter(std::chrono::milliseconds delay) {
    // Zero and negative delays cancel at once, on the calling thread, with no timer.
    if (delay <= std::chrono::milliseconds::zero()) {
        Cancel();
        return;
    }
    auto clock = Clock::Current();
    std::weak_ptr<State> weak = m_state;
    std::lock_guard lock(m_state->mutex);
    // A timer id belongs to the clock that issued it, so the old timer is cancelled on the stored
    // clock, which may differ from the current one.
    if (m_state->timer && m_state->clock) m_state->clock->Cancel(*m_state->timer);
    m_state->clock = clock;
    m_state->timer = clock->Schedule(clock->SteadyNow() + delay, [weak] {
        if (auto state = weak.lock()) state->source.request_stop();
    });
}

}  // namespace Tavro::Core
