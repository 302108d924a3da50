#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace Tavro::Platform {

// A unit of work with identity: copies of one Runnable are the same runnable, so a handler can
// remove exactly the callbacks that were posted with it.
class Runnable {
public:
    Runnable() = default;
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, Runnable> && std::is_invocable_v<F&>)
    Runnable(F&& work)  // NOLINT: implicit on purpose, lambdas become runnables
        : m_work(std::make_shared<std::function<void()>>(std::forward<F>(work))) {}

    void operator()() const {
        if (m_work && *m_work) (*m_work)();
    }
    explicit operator bool() const noexcept { return m_work && *m_work; }
    bool operator==(const Runnable& other) const noexcept { return m_work == other.m_work; }

private:
    std::shared_ptr<std::function<void()>> m_work;
};

}  // namespace Tavro::Platform
