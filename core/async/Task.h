/*
 * Runs coroutines as tasks whose outcome lives in a shared TaskState, apart from the coroutine
 * frame. A coroutine starts on its caller's thread, and its promise, a TaskCompletionSource or a
 * factory ends the state through Complete, where the first caller wins. Awaiting an unfinished
 * task adds a continuation with the suspending thread's context; Complete then posts it to that
 * context, sends it to the pool or runs it inline. Failures and cancellations are both kept as
 * exceptions and rethrown to whoever asks for the result.
 */
#pragma once

// The task model: hot, shareable coroutine tasks that continue on the awaiter's
// SynchronizationContext (or inline where the awaiting thread has none).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/async/CancellationToken.h"
#include "core/async/Clock.h"
#include "core/async/SynchronizationContext.h"
#include "core/async/ThreadPool.h"
#include "core/async/UnobservedTaskExceptions.h"

namespace Tavro::Core {

template <class T = void>
class Task;

namespace detail {

// Moves once, from Running to one of the others, and stays there.
enum class TaskStatus { Running, RanToCompletion, Faulted, Canceled };

struct Continuation {
    std::function<void()> work;
    std::shared_ptr<SynchronizationContext> context;
};

// Classifies by rethrowing, so types derived from OperationCanceledException count too; error must
// not be null.
inline bool IsCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const OperationCanceledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The mutex guards the two lists and the step to completion. The result and m_error are written
// before the release store of m_status, so a reader that has seen completion may read them without
// the mutex.
class TaskStateBase {
public:
    explicit TaskStateBase(bool asyncContinuations = false) : m_asyncContinuations(asyncContinuations) {}
    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;

    ~TaskStateBase() {
        // Cancellations are not reported, only faults that nobody looked at.
        if (m_status == TaskStatus::Faulted && !m_observed.load(std::memory_order_acquire)) {
            UnobservedTaskExceptions::Report(m_error);
        }
    }

    bool IsCompleted() const { return m_status.load(std::memory_order_acquire) != TaskStatus::Running; }
    TaskStatus Status() const { return m_status.load(std::memory_order_acquire); }

    // Adds a continuation; false (and nothing added) when the task has completed already.
    bool AddContinuation(Continuation continuation) {
        std::lock_guard lock(m_mutex);
        // Checked under the mutex that Complete holds while it takes the list, so a continuation
        // is either taken there or refused here, not lost.
        if (IsCompleted()) return false;
        m_continuations.push_back(std::move(continuation));
        return true;
    }

    void WaitCompleted() const {
        std::unique_lock lock(m_mutex);
        m_completed.wait(lock, [this] { return IsCompleted(); });
    }

    bool WaitCompleted(std::chrono::milliseconds timeout) const {
        std::unique_lock lock(m_mutex);
        return m_completed.wait_for(lock, timeout, [this] { return IsCompleted(); });
    }

    // Call it only after completion: m_error is read without the lock.
    std::exception_ptr Error() {
        MarkObserved();
        return m_error;
    }

    void MarkObserved() { m_observed.store(true, std::memory_order_release); }

    // Rethrows the failure or the cancellation of a completed task; marks it observed.
    void ThrowIfFailed() {
        MarkObserved();
        if (m_status != TaskStatus::RanToCompletion) std::rethrow_exception(m_error);
    }

    bool TrySetException(std::exception_ptr error) {
        // Decided here so that an OperationCanceledException makes the task Canceled by whatever
        // route it comes, including one that escapes a coroutine.
        const bool canceled = IsCancellation(error);
        return Complete([&] {
            m_error = error;
            return canceled ? TaskStatus::Canceled : TaskStatus::Faulted;
        });
    }

    bool TrySetCanceled() { return TrySetException(std::make_exception_ptr(OperationCanceledException())); }

    // Keeps an object (a timer registration, say) alive until the task completes.
    void KeepUntilCompleted(std::shared_ptr<void> keep) {
        std::lock_guard lock(m_mutex);
        // On a completed task the reference is just let go, since Complete will not empty the list
        // a second time.
        if (!IsCompleted()) m_keep.push_back(std::move(keep));
    }

protected:
    // Ends the task once; later calls return false and do not run setter. If setter throws, the
    // status stays Running, so a result whose copy throws inside a coroutine can still become a
    // fault through unhandled_exception.
    template <class Setter>
    bool Complete(Setter&& setter) {
        std::vector<Continuation> continuations;
        std::vector<std::shared_ptr<void>> keep;
        {
            std::lock_guard lock(m_mutex);
            if (IsCompleted()) return false;
            const TaskStatus status = setter();
            m_status.store(status, std::memory_order_release);
            continuations.swap(m_continuations);
            // Moved out to be destroyed without the lock: destroying a registration waits for its
            // callback running on another thread, and that callback may be in TrySetCanceled,
            // waiting for m_mutex.
            keep.swap(m_keep);
        }
        m_completed.notify_all();
        // Also outside the lock, because an inline continuation runs awaiting code that may use
        // this same task.
        for (auto& continuation : continuations) Dispatch(std::move(continuation));
        keep.clear();
        return true;
    }

private:
    // A context takes precedence over m_asyncContinuations. Inline work runs on the completing
    // thread before Complete returns.
    void Dispatch(Continuation continuation) {
        if (continuation.context) {
            continuation.context->Post(std::move(continuation.work));
        } else if (m_asyncContinuations) {
            ThreadPool::Post(std::move(continuation.work));
        } else {
            continuation.work();
        }
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_completed;
    std::atomic<TaskStatus> m_status{TaskStatus::Running};
    std::exception_ptr m_error;
    std::vector<Continuation> m_continuations;
    std::vector<std::shared_ptr<void>> m_keep;
    std::atomic<bool> m_observed{false};
    bool m_asyncContinuations;
};

template <class T>
class TaskState : public TaskStateBase {
public:
    using TaskStateBase::TaskStateBase;

    template <class U>
    bool TrySetResult(U&& value) {
        return Complete([&] {
            m_value.emplace(std::forward<U>(value));
            return TaskStatus::RanToCompletion;
        });
    }

    // Returns a copy, since several awaiters may ask for the same result; T must be copyable.
    T GetResult() {
        ThrowIfFailed();
        return *m_value;
    }

private:
    std::optional<T> m_value;
};

template <>
class TaskState<void> : public TaskStateBase {
public:
    using TaskStateBase::TaskStateBase;

    bool TrySetResult() {
        return Complete([] { return TaskStatus::RanToCompletion; });
    }

    void GetResult() { ThrowIfFailed(); }
};

template <class T>
struct TaskPromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();

    Task<T> get_return_object() noexcept;
    // Not suspending here is what makes tasks hot: the body runs at once, up to its first real
    // suspension.
    std::suspend_never initial_suspend() noexcept { return {}; }
    // The frame frees itself at the end, so nobody may resume or destroy the handle after that.
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { state->TrySetException(std::current_exception()); }
};

template <class T>
struct TaskPromise : TaskPromiseBase<T> {
    template <class U = T>
    void return_value(U&& value) {
        // Publishes the result before the coroutine's locals are destroyed, so an awaiter may run
        // while they still exist.
        this->state->TrySetResult(std::forward<U>(value));
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
    void return_void() { this->state->TrySetResult(); }
};

// Suspends until the state completes, resuming on the awaiting thread's context.
template <class T>
struct StateAwaiter {
    std::shared_ptr<TaskState<T>> state;

    bool await_ready() const noexcept { return state->IsCompleted(); }
    // False resumes the coroutine at once, which covers a task that completes between await_ready
    // and this call.
    bool await_suspend(std::coroutine_handle<> handle) const {
        return state->AddContinuation({[handle] { handle.resume(); }, SynchronizationContext::Current()});
    }
};

template <class T>
struct ResultAwaiter : StateAwaiter<T> {
    T await_resume() const { return this->state->GetResult(); }
};

// Does not mark the task observed, so a fault is still reported unless someone reads it.
template <class T>
struct CompletionAwaiter : StateAwaiter<T> {
    void await_resume() const noexcept {}
};

template <class T>
struct IsTaskType : std::false_type {};
template <class T>
struct IsTaskType<Task<T>> : std::true_type {
    using ValueType = T;
};

template <class F>
struct RunResult {
    using Type = std::invoke_result_t<F&>;
};
// Unwraps one level: work returning Task<int> gives int, so Run yields Task<int> rather than
// Task<Task<int>>.
template <class F>
    requires IsTaskType<std::invoke_result_t<F&>>::value
struct RunResult<F> {
    using Type = typename IsTaskType<std::invoke_result_t<F&>>::ValueType;
};

}  // namespace detail

// Resumes the awaiting coroutine on a pool thread; blocking work goes after it.
struct ResumeBackground {
    // Hops even when already on a pool thread, and ignores the current context.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        ThreadPool::Post([handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

template <class T>
class Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using ValueType = T;

    // Has no state: test IsValid before waiting on it, awaiting it or asking for its status.
    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) : m_state(std::move(state)) {}

    bool IsValid() const noexcept { return m_state != nullptr; }
    bool IsCompleted() const { return m_state->IsCompleted(); }
    bool IsCompletedSuccessfully() const { return m_state->Status() == detail::TaskStatus::RanToCompletion; }
    bool IsFaulted() const { return m_state->Status() == detail::TaskStatus::Faulted; }
    bool IsCanceled() const { return m_state->Status() == detail::TaskStatus::Canceled; }

    // The failure (or cancellation) of a completed task, none otherwise; reading it observes it.
    std::exception_ptr Exception() const { return m_state->IsCompleted() ? m_state->Error() : nullptr; }

    // Blocks until completion; rethrows a failure or cancellation. Never call it on a thread that the
    // awaited work needs.
    void Wait() const {
        m_state->WaitCompleted();
        m_state->ThrowIfFailed();
    }
    // False means time ran out, measured in real time whatever clock is installed; a failed task
    // throws instead.
    bool Wait(std::chrono::milliseconds timeout) const {
        if (!m_state->WaitCompleted(timeout)) return false;
        m_state->ThrowIfFailed();
        return true;
    }
    T Result() const {
        m_state->WaitCompleted();
        return m_state->GetResult();
    }

    // The awaiter holds its own reference, so the state outlives a temporary Task.
    detail::ResultAwaiter<T> operator co_await() const noexcept { return {{m_state}}; }
    // Awaits completion without rethrowing the failure.
    detail::CompletionAwaiter<T> WhenCompleted() const noexcept { return {{m_state}}; }

    const std::shared_ptr<detail::TaskState<T>>& State() const noexcept { return m_state; }

    // ---- factories (reached as Task<>::Run and so on) ----

    template <class F>
    static Task<typename detail::RunResult<F>::Type> Run(F work);

    static Task<> Delay(std::chrono::milliseconds delay, CancellationToken token = {});
    // The same on the given clock (the one above uses the process clock).
    static Task<> Delay(std::shared_ptr<IClock> clock, std::chrono::milliseconds delay, CancellationToken token = {});

    // Decays the type: an int lvalue gives Task<int>, a string literal Task<const char*>.
    template <class U>
    static Task<std::decay_t<U>> FromResult(U&& value) {
        auto state = std::make_shared<detail::TaskState<std::decay_t<U>>>();
        state->TrySetResult(std::forward<U>(value));
        return Task<std::decay_t<U>>(std::move(state));
    }

    static Task<> CompletedTask() {
        auto state = std::make_shared<detail::TaskState<void>>();
        state->TrySetResult();
        return Task<>(std::move(state));
    }

    template <class U = T>
    static Task<U> FromException(std::exception_ptr error) {
        auto state = std::make_shared<detail::TaskState<U>>();
        state->TrySetException(std::move(error));
        return Task<U>(std::move(state));
    }

    template <class U = T>
    static Task<U> FromCanceled() {
        return FromException<U>(std::make_exception_ptr(OperationCanceledException()));
    }

    template <class U>
    static Task<std::vector<U>> WhenAll(std::vector<Task<U>> tasks);
    static Task<> WhenAll(std::vector<Task<>> tasks);
    template <class U>
    static Task<Task<U>> WhenAny(std::vector<Task<U>> tasks);

private:
    std::shared_ptr<detail::TaskState<T>> m_state;
};

template <class T>
Task<T> detail::TaskPromiseBase<T>::get_return_object() noexcept {
    return Task<T>(state);
}

// Completed by hand; the first completion wins and continuations never run inside the completing call.
template <class T = void>
class TaskCompletionSource {
public:
    TaskCompletionSource() : m_state(std::make_shared<detail::TaskState<T>>(true)) {}

    Task<T> GetTask() const { return Task<T>(m_state); }

    // The extra parameter U makes the constraint part of overload choice, so the value and void
    // forms can share one class.
    template <class U = T>
        requires(!std::is_void_v<U>)
    bool TrySetResult(U value) {
        return m_state->TrySetResult(std::move(value));
    }
    template <class U = T>
        requires std::is_void_v<U>
    bool TrySetResult() {
        return m_state->TrySetResult();
    }
    bool TrySetException(std::exception_ptr error) { return m_state->TrySetException(std::move(error)); }
    bool TrySetCanceled() { return m_state->TrySetCanceled(); }

    // Suits a single known completer; where completions can race, the Try forms report the loss
    // instead of throwing.
    template <class U = T>
        requires(!std::is_void_v<U>)
    void SetResult(U value) {
        if (!TrySetResult(std::move(value))) throw InvalidOperationException("The task was already completed.");
    }
    template <class U = T>
        requires std::is_void_v<U>
    void SetResult() {
        if (!TrySetResult()) throw InvalidOperationException("The task was already completed.");
    }
    void SetException(std::exception_ptr error) {
        if (!TrySetException(std::move(error))) throw InvalidOperationException("The task was already completed.");
    }
    void SetCanceled() {
        if (!TrySetCanceled()) throw InvalidOperationException("The task was already completed.");
    }

private:
    std::shared_ptr<detail::TaskState<T>> m_state;
};

namespace detail {

// work is a by-value parameter and so lives in the coroutine frame: its captures last until a task
// it returned has finished.
template <class R, class F>
Task<R> RunOnPool(F work) {
    // Suspends before work is called, so Run returns without waiting for it.
    co_await ResumeBackground();
    if constexpr (IsTaskType<std::invoke_result_t<F&>>::value) {
        co_return co_await work();
    } else if constexpr (std::is_void_v<R>) {
        work();
    } else {
        co_return work();
    }
}

template <class U>
Task<std::vector<U>> WhenAllValues(std::vector<Task<U>> tasks) {
    // The tasks are already running, so waiting in turn takes as long as the slowest: 1 s, 3 s and
    // 2 s, started together, end after 3 s. A failure does not cut the wait short.
    for (const auto& task : tasks) co_await task.WhenCompleted();
    std::exception_ptr first;
    for (const auto& task : tasks) {
        // First by position in the list, not by time of failure.
        if (!task.IsCompletedSuccessfully() && !first) first = task.Exception();
        // Covers the other faults too: they are not rethrown, and without this they would be
        // reported as unobserved.
        task.State()->MarkObserved();
    }
    if (first) std::rethrow_exception(first);
    std::vector<U> results;
    results.reserve(tasks.size());
    for (const auto& task : tasks) results.push_back(task.State()->GetResult());
    co_return results;
}

// Takes the same steps as WhenAllValues with no results to gather; an empty list completes at
// once.
inline Task<> WhenAllVoid(std::vector<Task<>> tasks) {
    for (const auto& task : tasks) co_await task.WhenCompleted();
    std::exception_ptr first;
    for (const auto& task : tasks) {
        if (!task.IsCompletedSuccessfully() && !first) first = task.Exception();
        task.State()->MarkObserved();
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace detail

template <class T>
template <class F>
Task<typename detail::RunResult<F>::Type> Task<T>::Run(F work) {
    return detail::RunOnPool<typename detail::RunResult<F>::Type>(std::move(work));
}

template <class T>
Task<> Task<T>::Delay(std::chrono::milliseconds delay, CancellationToken token) {
    return Delay(Clock::Current(), delay, token);
}

template <class T>
Task<> Task<T>::Delay(std::shared_ptr<IClock> clock, std::chrono::milliseconds delay, CancellationToken token) {
    // Tested before the delay, so a cancelled token wins even over a delay of zero.
    if (token.IsCancellationRequested()) return FromCanceled<void>();
    if (delay <= std::chrono::milliseconds::zero()) return CompletedTask();
    if (!clock) clock = Clock::Current();
    // Passing true keeps awaiting code out of the clock's callback, which must stay short.
    auto state = std::make_shared<detail::TaskState<void>>(true);
    // The timer holds the state strongly, so the delay still completes when the caller drops its
    // Task.
    const auto timer = clock->Schedule(clock->SteadyNow() + delay, [state] { state->TrySetResult(); });
    if (token.CanBeCanceled()) {
        // The state keeps the registration, so a strong capture would close a cycle.
        std::weak_ptr<detail::TaskState<void>> weak = state;
        auto registration = std::make_shared<CancellationRegistration>(token.Register([weak, clock, timer] {
            // Holding s keeps the state alive across Cancel, which frees the timer's reference. If
            // the timer completed the task first, TrySetCanceled changes nothing.
            if (auto s = weak.lock()) {
                clock->Cancel(timer);
                s->TrySetCanceled();
            }
        }));
        // If the token was cancelled by the time Register ran, the state is already complete and
        // the registration is not kept.
        state->KeepUntilCompleted(std::move(registration));
    }
    return Task<>(std::move(state));
}

template <class T>
template <class U>
Task<std::vector<U>> Task<T>::WhenAll(std::vector<Task<U>> tasks) {
    return detail::WhenAllValues<U>(std::move(tasks));
}

template <class T>
Task<> Task<T>::WhenAll(std::vector<Task<>> tasks) {
    return detail::WhenAllVoid(std::move(tasks));
}

template <class T>
template <class U>
Task<Task<U>> Task<T>::WhenAny(std::vector<Task<U>> tasks) {
    // With no tasks nothing would ever complete the result. The exception reaches the caller
    // directly, as this is not a coroutine.
    if (tasks.empty()) throw ArgumentException("At least one task is needed.", "tasks");
    auto state = std::make_shared<detail::TaskState<Task<U>>>(true);
    for (const auto& task : tasks) {
        auto member = task;
        // With no context and a state that does not defer, the winner completes the result on its
        // own completing thread. False means the task had already finished, so it is offered here;
        // later offers lose in TrySetResult. The winner may be faulted: the outer task still
        // succeeds and holds it.
        if (!task.State()->AddContinuation({[state, member] { state->TrySetResult(member); }, nullptr})) {
            state->TrySetResult(member);
        }
    }
    return Task<Task<U>>(std::move(state));
}

}  // namespace Tavro::Core
