#pragma once

#include <memory>

#include "platform/app/Context.h"

namespace Tavro::App {

// Keeps a context (a screen) alive while an operation that started from it is still running: an
// owning reference when the context is shared-owned (as every activity is), otherwise one that
// does not own it (the caller keeps it alive).
inline std::shared_ptr<Platform::Context> RetainContext(Platform::Context* context) {
    if (!context) return nullptr;
    if (auto owned = context->weak_from_this().lock()) return owned;
    return std::shared_ptr<Platform::Context>(std::shared_ptr<Platform::Context>(), context);
}

// A context a dialog's callback refers to without keeping it alive: Lock gives none once a
// shared-owned context is gone; a context that is not shared-owned is taken as it is.
class WeakContext {
public:
    explicit WeakContext(Platform::Context* context)
        : m_weak(context ? context->weak_from_this() : std::weak_ptr<Platform::Context>()),
          m_raw(context),
          m_owned(context && !m_weak.expired()) {}

    std::shared_ptr<Platform::Context> Lock() const {
        if (m_owned) return m_weak.lock();
        return std::shared_ptr<Platform::Context>(std::shared_ptr<Platform::Context>(), m_raw);
    }

private:
    std::weak_ptr<Platform::Context> m_weak;
    Platform::Context* m_raw;
    bool m_owned;
};

}  // namespace Tavro::App
