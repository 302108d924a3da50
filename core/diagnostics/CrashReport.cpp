/*
 * Turns an exception into a plain record, renders that record as text and keeps one such record on
 * disk as JSON. Creation walks the chain of nested exceptions, so the report holds only strings
 * and a time and no longer depends on the exception object. The store writes through a temporary
 * file and reads leniently, so a damaged report counts as no report.
 */
#include "core/diagnostics/CrashReport.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "core/Errors.h"

namespace Tavro::Core {

namespace {

std::string TypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. When
    // demangling fails, the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

// The failure's type and message, then those of the failures nested in it.
void Describe(std::exception_ptr error, CrashReport& report, bool outermost) {
    // Stays in place for a thrown value that is not a std::exception, which then has an empty
    // message as well.
    std::string type = "unknown";
    std::string message;
    std::exception_ptr nested;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        // The exception is caught by reference, so typeid gives the type actually thrown rather
        // than std::exception.
        type = TypeName(typeid(failure));
        message = failure.what();
        // An exception thrown with std::throw_with_nested derives from both its own type and
        // std::nested_exception, so this cross-cast finds the holder. A null nested_ptr ends the
        // chain.
        if (const auto* holder = dynamic_cast<const std::nested_exception*>(&failure)) nested = holder->nested_ptr();
    } catch (...) {
    }
    if (outermost) {
        report.ErrorType = type;
        report.Message = message;
    } else {
        report.Causes.push_back(type + ": " + message);
    }
    // The size is tested after the current cause was added, so a report holds at most 16 causes
    // and a very long chain cannot recurse further.
    if (nested && report.Causes.size() < 16) Describe(nested, report, false);
}

std::int64_t ToMilliseconds(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

}  // namespace

CrashReport CrashReport::Create(std::exception_ptr error, std::string version, std::chrono::system_clock::time_point at) {
    CrashReport report;
    // The file stores whole milliseconds. Dropping the finer part here lets a report read back
    // from the store compare equal to the one written.
    report.OccurredAt = std::chrono::time_point_cast<std::chrono::milliseconds>(at);
    report.Version = std::move(version);
    if (error) {
        Describe(error, report, true);
    } else {
        report.ErrorType = "unknown";
    }
    return report;
}

CrashReport CrashReport::Create(const std::exception& error, std::string version,
                                std::chrono::system_clock::time_point at) {
    CrashReport report;
    report.OccurredAt = std::chrono::time_point_cast<std::chrono::milliseconds>(at);
    report.Version = std::move(version);
    report.ErrorType = TypeName(typeid(error));
    report.Message = error.what();
    // The outermost failure is already recorded from the reference, so Describe starts with the
    // nested one and adds it as the first cause.
    if (const auto* holder = dynamic_cast<const std::nested_exception*>(&error); holder && holder->nested_ptr()) {
        Describe(holder->nested_ptr(), report, false);
    }
    return report;
}

std::string CrashReport::FormatForReport(const CrashReport& report) {
    // The zone's offset at the crash's own instant, daylight saving included.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(report.OccurredAt);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &parts);
    // tm_gmtoff is in seconds and becomes whole minutes: 3600 gives 60 and prints +01:00, while
    // -12600 gives -210 and prints -03:30. The sign comes from the total, so an offset of -30
    // minutes keeps its minus although its hour part is 0.
    const long offset = parts.tm_gmtoff / 60;
    char zone[24];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', std::labs(offset) / 60,
                  std::labs(offset) % 60);
    std::ostringstream out;
    out << "Crash at " << time << " " << zone << "\n";
    out << "Version: " << report.Version << "\n";
    out << "Error: " << report.ErrorType;
    if (!report.Message.empty()) out << ": " << report.Message;
    out << "\n";
    for (const auto& cause : report.Causes) out << "Caused by: " << cause << "\n";
    return out.str();
}

CrashReportStore::CrashReportStore(std::filesystem::path filePath) : m_path(std::move(filePath)) {
    if (m_path.empty()) throw ArgumentNullException("filePath");
}

void CrashReportStore::Write(const CrashReport& report) const {
    nlohmann::json json = nlohmann::json::object();
    json["occurredAt"] = ToMilliseconds(report.OccurredAt);
    json["version"] = report.Version;
    json["errorType"] = report.ErrorType;
    json["message"] = report.Message;
    json["causes"] = report.Causes;
    const std::string text = json.dump();
    std::error_code error;
    // The error is not checked here, because a missing directory makes the open below fail and
    // raises IOException there.
    if (m_path.has_parent_path()) std::filesystem::create_directories(m_path.parent_path(), error);
    // The temporary file sits beside the target, so the rename stays within one directory and an
    // earlier report remains readable until the new one is complete.
    const auto temporary = std::filesystem::path(m_path.string() + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        // Checked after the flush, since a failed open, write or flush each leaves the stream in a
        // failed state. The stream closes at the end of this block, before the rename.
        if (!out) throw IOException("The crash report cannot be written.");
    }
    std::filesystem::rename(temporary, m_path, error);
    if (error) {
        // This call overwrites the rename's error code, which is no longer needed because the
        // throw follows in either case.
        std::filesystem::remove(temporary, error);
        throw IOException("The crash report cannot be stored.");
    }
}

std::optional<CrashReport> CrashReportStore::ReadPending() const {
    std::ifstream in(m_path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    try {
        const auto json = nlohmann::json::parse(text.str());
        CrashReport report;
        // The time is the one required field: without it, at() throws and the file counts as no
        // report. The texts below default to empty when absent, but a value of the wrong type
        // throws too.
        report.OccurredAt = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::milliseconds(json.at("occurredAt").get<std::int64_t>())));
        report.Version = json.value("version", std::string());
        report.ErrorType = json.value("errorType", std::string());
        report.Message = json.value("message", std::string());
        // Operator[] on a const object needs the key to exist, so contains() has to come first.
        // Entries that are not strings are skipped without rejecting the report.
        if (json.contains("causes") && json["causes"].is_array()) {
            for (const auto& cause : json["causes"]) {
                if (cause.is_string()) report.Causes.push_back(cause.get<std::string>());
            }
        }
        return report;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

void CrashReportStore::Clear() const {
    std::error_code error;
    // The overload with an error code does not throw on a file system error, and an absent file is
    // not an error.
    std::filesystem::remove(m_path, error);
}

}  // namespace Tavro::Core
