/*
 * Keeps the current context in a thread-local slot that scopes swap and put back.
 */
#include "core/async/SynchronizationContext.h"

namespace Tavro::Core {

namespace {
thread_local std::shared_ptr<SynchronizationContext> t_current;
}

std::shared_ptr<SynchronizationContext> SynchronizationContext::Current() { return t_current; }

void SynchronizationContext::SetCurrent(std::shared_ptr<SynchronizationContext> context) {
    t_current = std::move(context);
}

SynchronizationContextScope::SynchronizationContextScope(std::shared_ptr<SynchronizationContext> context)
    : m_previous(SynchronizationContext::Current()) {
    SynchronizationContext::SetCurrent(std::move(context));
}

// Restores on the thread that runs it, so a scope must end on the thread that began it, innermost
// first.
SynchronizationContextScope::~SynchronizationContextScope() { SynchronizationContext::SetCurrent(std::move(m_previous)); }

}  // namespace Tavro::Core
