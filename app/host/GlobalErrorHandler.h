#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/logging/Logger.h"

namespace Tavro::Core {
class CrashReportStore;
}
namespace Tavro::Platform {
class Activity;
class Context;
}  // namespace Tavro::Platform

namespace Tavro::App {

// Records the first failure nobody handled: a critical log entry, crash.json in the private
// folder (offered as a problem report on the next start) and a flushed, closed log. Failures of
// tasks nobody awaited are logged at error level only.
class GlobalErrorHandler {
public:
    // What runs after a crash was recorded (the program ends the process there).
    using AfterCrash = std::function<void()>;

    // Hooks the platform's failure handler. A missing logger is an argument error.
    static void Install(const Platform::Context& context, Core::Logger logger, AfterCrash afterCrash = {});
    // The common handler; only the first call of a process does anything, and it never throws.
    static void HandleUnhandledException(std::exception_ptr error, const std::string& source) noexcept;
    static std::shared_ptr<Core::CrashReportStore> CreateCrashStore(const Platform::Context* context);
    // Offers a crash recorded by an earlier run as a problem report, once: the record is removed
    // before the dialog shows, whatever the viewer answers; sending opens the problem report form
    // with the report's text. Nothing without a record. A missing activity is an
    // ArgumentNullException; failures of the store propagate. Main thread.
    static void ShowPendingCrashReport(Platform::Activity* activity);
    // The build's version as major.minor.patch.
    static std::string VersionText();
    static void ResetForTesting();
};

}  // namespace Tavro::App
