#pragma once

// The logging facade: one logger per category (the class name), message templates with named
// placeholders ("Signed in as {UserName}") filled in order from the arguments, exceptions logged
// with their message. Sinks (console, rolling file) are attached to the factory by the host.

#include <chrono>
#include <concepts>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Tavro::Core {

enum class LogLevel { Trace = 0, Debug = 1, Information = 2, Warning = 3, Error = 4, Critical = 5, None = 6 };

std::string_view LogLevelName(LogLevel level);

struct LogRecord {
    LogLevel Level = LogLevel::Information;
    std::string Category;
    std::string MessageTemplate;
    std::string Message;  // the template with its placeholders filled
    std::vector<std::pair<std::string, std::string>> Properties;
    std::optional<std::string> ExceptionMessage;
    std::chrono::system_clock::time_point Time;
};

class ILogSink {
public:
    virtual ~ILogSink() = default;
    virtual void Write(const LogRecord& record) = 0;
    virtual void Flush() {}
};

namespace detail {

template <class T>
std::string ToLogText(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(value));
    } else if constexpr (std::is_arithmetic_v<T>) {
        std::ostringstream out;
        out << value;
        return out.str();
    } else if constexpr (requires { value.has_value(); *value; }) {
        return value.has_value() ? ToLogText(*value) : std::string("(none)");
    } else if constexpr (requires { value.count(); typename T::period; }) {
        return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(value).count()) + " ms";
    } else if constexpr (requires(std::ostream& out) { out << value; }) {
        std::ostringstream out;
        out << value;
        return out.str();
    } else {
        static_assert(sizeof(T) == 0, "no log text for this type");
    }
}

// Fills the template's placeholders, in order, from values; records each placeholder's name.
std::string FormatTemplate(std::string_view messageTemplate, const std::vector<std::string>& values,
                           std::vector<std::pair<std::string, std::string>>* properties);

}  // namespace detail

class LoggerFactory;

// A cheap handle: copying it shares the factory's sinks. A default-constructed logger logs nothing.
class Logger {
public:
    Logger() = default;

    const std::string& Category() const noexcept { return m_category; }
    bool IsEnabled(LogLevel level) const noexcept;

    template <class... A>
    void Log(LogLevel level, std::string_view messageTemplate, const A&... args) const {
        if (IsEnabled(level)) Write(level, nullptr, messageTemplate, {detail::ToLogText(args)...});
    }
    template <class... A>
    void Log(LogLevel level, const std::exception& error, std::string_view messageTemplate, const A&... args) const {
        if (IsEnabled(level)) Write(level, &error, messageTemplate, {detail::ToLogText(args)...});
    }

    template <class... A> void Trace(std::string_view t, const A&... a) const { Log(LogLevel::Trace, t, a...); }
    template <class... A> void Debug(std::string_view t, const A&... a) const { Log(LogLevel::Debug, t, a...); }
    template <class... A> void Information(std::string_view t, const A&... a) const { Log(LogLevel::Information, t, a...); }
    template <class... A> void Warning(std::string_view t, const A&... a) const { Log(LogLevel::Warning, t, a...); }
    template <class... A> void Warning(const std::exception& e, std::string_view t, const A&... a) const { Log(LogLevel::Warning, e, t, a...); }
    template <class... A> void Error(std::string_view t, const A&... a) const { Log(LogLevel::Error, t, a...); }
    template <class... A> void Error(const std::exception& e, std::string_view t, const A&... a) const { Log(LogLevel::Error, e, t, a...); }
    template <class... A> void Critical(std::string_view t, const A&... a) const { Log(LogLevel::Critical, t, a...); }
    template <class... A> void Critical(const std::exception& e, std::string_view t, const A&... a) const { Log(LogLevel::Critical, e, t, a...); }

    // Logs nothing, ever.
    static Logger Null() { return Logger(); }

private:
    friend class LoggerFactory;
    struct Shared;
    Logger(std::shared_ptr<const Shared> shared, std::string category)
        : m_shared(std::move(shared)), m_category(std::move(category)) {}
    void Write(LogLevel level, const std::exception* error, std::string_view messageTemplate,
               std::vector<std::string> values) const;

    std::shared_ptr<const Shared> m_shared;
    std::string m_category;
};

// Makes loggers; thread-safe. Sinks and the minimum level are set before loggers are handed out,
// and may be changed later (the change reaches loggers made earlier).
class LoggerFactory {
public:
    LoggerFactory();
    explicit LoggerFactory(LogLevel minimumLevel);

    Logger CreateLogger(std::string category) const;
    void AddSink(std::shared_ptr<ILogSink> sink);
    void SetMinimumLevel(LogLevel level);
    LogLevel MinimumLevel() const;
    // The minimum level for loggers whose category begins with the prefix; the longest matching
    // prefix wins over the factory's minimum. Reaches loggers made earlier too.
    void SetCategoryLevel(std::string prefix, LogLevel level);
    // The minimum level that applies to a category.
    LogLevel MinimumLevelFor(std::string_view category) const;
    void Flush();

    // The process-wide factory that code without an injected one uses (none: a null factory).
    static std::shared_ptr<LoggerFactory> Default();
    static void SetDefault(std::shared_ptr<LoggerFactory> factory);

private:
    std::shared_ptr<Logger::Shared> m_shared;
};

// Writes "time level category: message" lines to standard error.
class ConsoleLogSink : public ILogSink {
public:
    void Write(const LogRecord& record) override;
};

// Keeps records in memory; tests read them.
class MemoryLogSink : public ILogSink {
public:
    void Write(const LogRecord& record) override;
    std::vector<LogRecord> Records() const;
    bool Contains(std::string_view text) const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<LogRecord> m_records;
};

}  // namespace Tavro::Core
