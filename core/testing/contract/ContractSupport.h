#pragma once

// Shared pieces of the store contract suites: waiting for tasks, checking argument errors,
// building history entries and fixed instants.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "core/Errors.h"
#include "core/async/Task.h"
#include "core/catalogue/WatchHistoryEntry.h"

namespace Tavro::Core::Contract {

using namespace std::chrono_literals;

// A fixed instant that the suites count from.
inline std::chrono::system_clock::time_point BaseTime() {
    return std::chrono::sys_days{std::chrono::year{2025} / 3 / 14} + 9h;
}

inline std::chrono::system_clock::time_point At(std::chrono::seconds offset) { return BaseTime() + offset; }

// Waits for the task and yields its result; failures are rethrown.
template <class T>
T Await(const Task<T>& task) {
    return task.Result();
}
inline void Await(const Task<>& task) { task.Wait(); }

// Runs the call (which waits for its task) and checks that it fails with an argument error that
// names the parameter.
inline void ExpectArgumentError(const std::function<void()>& call, const std::string& paramName) {
    try {
        call();
        ADD_FAILURE() << "no argument error for '" << paramName << "'";
    } catch (const ArgumentException& error) {
        EXPECT_EQ(error.ParamName(), paramName) << error.what();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "expected an argument error for '" << paramName << "', got: " << error.what();
    }
}

// Runs the call with a cancelled token in mind and checks that it ends as cancelled.
inline void ExpectCanceled(const std::function<void()>& call) {
    EXPECT_THROW(call(), OperationCanceledException);
}

inline CancellationToken CanceledToken() {
    CancellationTokenSource source;
    source.Cancel();
    return source.Token();
}

// An entry with progress at the given position, saved at the given offset from BaseTime.
inline WatchHistoryEntry MakeEntry(std::string sourceId, std::string fileKey, std::chrono::seconds time,
                                   std::chrono::milliseconds position = 0ms) {
    WatchHistoryEntry entry;
    entry.SourceId = std::move(sourceId);
    entry.FileKey = fileKey;
    entry.FileName = fileKey + ".mkv";
    entry.Link = "https://files.example/" + fileKey;
    entry.Time = At(time);
    entry.Position = position;
    return entry;
}

}  // namespace Tavro::Core::Contract
