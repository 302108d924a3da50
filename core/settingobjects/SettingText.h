#pragma once

// Helpers shared by the setting objects: the text forms of their values, the read and write of one
// key that never needs the caller's thread, and the process-wide lock of read-modify-write updates.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/AsyncSemaphore.h"
#include "core/async/Task.h"
#include "core/settings/IAppSettings.h"

namespace Tavro::Core::SettingText {

// Awaits a task without coming back to the awaiting thread's context: the coroutine continues on
// whichever thread completes the task (or at once when it is complete). Setting reads use it so a
// caller may block its own thread (the main thread at start-up) on the read.
template <class T>
struct AnyThreadAwaiter {
    std::shared_ptr<detail::TaskState<T>> state;

    bool await_ready() const noexcept { return state->IsCompleted(); }
    bool await_suspend(std::coroutine_handle<> handle) const {
        return state->AddContinuation({[handle] { handle.resume(); }, nullptr});
    }
    T await_resume() const { return state->GetResult(); }
};

template <class T>
AnyThreadAwaiter<T> OnAnyThread(const Task<T>& task) {
    return AnyThreadAwaiter<T>{task.State()};
}

// Throws ArgumentNullException("settings") when the service is missing.
std::shared_ptr<IAppSettings> Require(std::shared_ptr<IAppSettings> settings);

// The stored text, or none. Completes without the caller's thread.
Task<std::optional<std::string>> ReadAsync(std::shared_ptr<IAppSettings> settings, std::string key,
                                           CancellationToken cancellationToken);
// Stores the text; none removes the key.
Task<> WriteAsync(std::shared_ptr<IAppSettings> settings, std::string key, std::optional<std::string> text,
                  CancellationToken cancellationToken);

// The lock that makes the set-one, move and toggle operations atomic per key: await
// AcquireUpdateLockAsync, then keep an UpdateLockHold alive until the update is stored.
Task<> AcquireUpdateLockAsync(CancellationToken cancellationToken);

class UpdateLockHold {
public:
    UpdateLockHold() = default;
    UpdateLockHold(const UpdateLockHold&) = delete;
    UpdateLockHold& operator=(const UpdateLockHold&) = delete;
    ~UpdateLockHold();
};

// ---- text forms ----
// "true"/"false" (also "1"/"0", any letter case); anything else is none.
std::optional<bool> ParseBool(std::string_view text);
std::string FormatBool(bool value);
// A boolean setting: unset or unreadable text gives the default.
Task<bool> ReadBoolAsync(std::shared_ptr<IAppSettings> settings, std::string key, bool defaultValue,
                         CancellationToken cancellationToken);
Task<> WriteBoolAsync(std::shared_ptr<IAppSettings> settings, std::string key, bool value,
                      CancellationToken cancellationToken);
// Reads and stores the negated value under the update lock; yields the new value.
Task<bool> ToggleBoolAsync(std::shared_ptr<IAppSettings> settings, std::string key, bool defaultValue,
                           CancellationToken cancellationToken);
// A decimal 32-bit number (surrounding white space allowed); anything else is none.
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);
// A number setting: unset text, text that is not a number, or a number that `isValid` refuses
// (when given) reads as the default.
Task<std::int32_t> ReadInt32Async(std::shared_ptr<IAppSettings> settings, std::string key, std::int32_t defaultValue,
                                  std::function<bool(std::int32_t)> isValid, CancellationToken cancellationToken);
Task<> WriteInt32Async(std::shared_ptr<IAppSettings> settings, std::string key, std::int32_t value,
                       CancellationToken cancellationToken);
// A JSON array of texts; none when the text is not one.
std::optional<std::vector<std::string>> ParseTextList(std::string_view text);
std::string FormatTextList(const std::vector<std::string>& values);
// A JSON array of 32-bit numbers; none when the text is not one.
std::optional<std::vector<std::int32_t>> ParseInt32List(std::string_view text);
std::string FormatInt32List(const std::vector<std::int32_t>& values);

std::string Trim(std::string_view text);

}  // namespace Tavro::Core::SettingText
