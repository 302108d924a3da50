#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Tavro::Core {

// One recorded crash: when it happened, the application version and the failure (its type and
// message, then those of the failures nested in it).
struct CrashReport {
    std::chrono::system_clock::time_point OccurredAt;
    std::string Version;
    std::string ErrorType;
    std::string Message;
    std::vector<std::string> Causes;  // "type: message" of each nested failure, outermost first

    static CrashReport Create(std::exception_ptr error, std::string version, std::chrono::system_clock::time_point at);
    static CrashReport Create(const std::exception& error, std::string version, std::chrono::system_clock::time_point at);

    // The text for the problem-report form, with the time in the device's time zone and the
    // offset from UTC that the zone had at that instant:
    //   Crash at 2025-03-14 10:00:00 +01:00
    //   Version: 1.2.3
    //   Error: <type>: <message>
    //   Caused by: <type>: <message>   (one line per nested failure)
    static std::string FormatForReport(const CrashReport& report);

    bool operator==(const CrashReport&) const = default;
};

// One pending crash report kept in a file (JSON, replaced atomically).
class CrashReportStore {
public:
    // An empty path is an argument error.
    explicit CrashReportStore(std::filesystem::path filePath);

    // Stores the report, replacing an earlier one; failures raise IOException.
    void Write(const CrashReport& report) const;
    // The stored report; none when there is none or the file cannot be read as one.
    std::optional<CrashReport> ReadPending() const;
    // Deletes the stored report (no error when there is none).
    void Clear() const;

private:
    std::filesystem::path m_path;
};

}  // namespace Tavro::Core
