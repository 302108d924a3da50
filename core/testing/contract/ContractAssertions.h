#pragma once

// Assertions shared by the contract suites: argument errors that name their parameter, whether the
// error is thrown by the call itself or carried by its task.

#include <exception>
#include <string>

#include <gtest/gtest.h>

#include "core/Errors.h"

namespace Tavro::Core::Testing::Contract {

// Runs `call` (which waits for the task) and expects an exception of type E naming `paramName`.
template <class E, class Call>
void ExpectArgumentError(Call call, const std::string& paramName) {
    try {
        call();
        ADD_FAILURE() << "expected an argument error for '" << paramName << "', nothing was thrown";
    } catch (const E& error) {
        EXPECT_EQ(error.ParamName(), paramName) << error.what();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "expected an argument error for '" << paramName << "', got: " << error.what();
    }
}

// Runs `call` and expects OperationCanceledException.
template <class Call>
void ExpectCanceled(Call call, const char* what) {
    try {
        call();
        ADD_FAILURE() << what << ": a cancelled token did not end the operation";
    } catch (const OperationCanceledException&) {
    } catch (const std::exception& error) {
        ADD_FAILURE() << what << ": expected cancellation, got: " << error.what();
    }
}

}  // namespace Tavro::Core::Testing::Contract
