#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace Tavro::Core {

// Keeps a cancellation callback registered until it is disposed or destroyed.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(CancellationRegistration&&) noexcept = default;
    CancellationRegistration& operator=(CancellationRegistration&&) noexcept = default;
    void Dispose() { m_callback.reset(); }

private:
    friend class CancellationToken;
    using Callback = std::stop_callback<std::function<void()>>;
    std::unique_ptr<Callback> m_callback;
};

class CancellationToken {
public:
    CancellationToken() = default;
    explicit CancellationToken(std::stop_token token) : m_token(std::move(token)) {}

    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const noexcept { return m_token.stop_requested(); }
    bool CanBeCanceled() const noexcept { return m_token.stop_possible(); }
    // Throws OperationCanceledException once cancellation was requested.
    void ThrowIfCancellationRequested() const;
    // Runs callback when cancellation is requested (at once, on this thread, if it already was).
    [[nodiscard]] CancellationRegistration Register(std::function<void()> callback) const;
    const std::stop_token& StopToken() const noexcept { return m_token; }

private:
    std::stop_token m_token;
};

// Shared handle: copies cancel the same tokens. Linked sources cancel with any of their parents;
// a pending CancelAfter timer goes with the last copy.
class CancellationTokenSource {
public:
    CancellationTokenSource();
    explicit CancellationTokenSource(std::chrono::milliseconds delay);

    static CancellationTokenSource CreateLinkedTokenSource(const std::vector<CancellationToken>& tokens);
    static CancellationTokenSource CreateLinkedTokenSource(const CancellationToken& first, const CancellationToken& second);

    CancellationToken Token() const;
    bool IsCancellationRequested() const;
    void Cancel();
    // Cancels after delay on the process clock; a later call replaces the earlier timer.
    void CancelAfter(std::chrono::milliseconds delay);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace Tavro::Core
