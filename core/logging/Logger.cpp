/*
 * Carries log messages from loggers to sinks. A factory and the loggers it creates share one
 * Shared block with the sinks and level settings, so a change made through the factory also
 * reaches loggers that already exist. Write fills a record from a message template and hands it to
 * each sink in the order they were added. A process-wide default factory, silent until replaced,
 * sits behind its own mutex.
 */
#include "core/logging/Logger.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <shared_mutex>

namespace Tavro::Core {

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Trace: return "trace";
        case LogLevel::Debug: return "debug";
        case LogLevel::Information: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
        case LogLevel::Critical: return "critical";
        case LogLevel::None: break;
    }
    // Reached for None and for values outside the enumeration.
    return "none";
}

namespace detail {

// Fills placeholders by position; the names only label the properties. "Loaded {Count} of {Total}"
// with the single value "3" gives "Loaded 3 of {Total}" and one property, Count = 3. Surplus
// values are ignored, and inserted values are not scanned for braces.
std::string FormatTemplate(std::string_view messageTemplate, const std::vector<std::string>& values,
                           std::vector<std::pair<std::string, std::string>>* properties) {
    std::string out;
    out.reserve(messageTemplate.size() + 16 * values.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < messageTemplate.size(); ++i) {
        const char c = messageTemplate[i];
        // Doubled braces are tested before placeholders, so "{{x}}" comes out as "{x}" and uses up
        // no value.
        if (c == '{' && i + 1 < messageTemplate.size() && messageTemplate[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (c == '}' && i + 1 < messageTemplate.size() && messageTemplate[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c == '{') {
            const auto close = messageTemplate.find('}', i + 1);
            // Without a closing brace, the "{" falls through and is copied as ordinary text.
            if (close != std::string_view::npos) {
                const auto name = messageTemplate.substr(i + 1, close - i - 1);
                if (next < values.size()) {
                    out += values[next];
                    if (properties) properties->emplace_back(std::string(name), values[next]);
                    ++next;
                } else {
                    out.append(messageTemplate.substr(i, close - i + 1));
                }
                i = close;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace detail

// State shared by a factory and its loggers. The mutex guards both vectors, while the atomics let
// a level check run without a lock as long as no category prefix is set.
struct Logger::Shared {
    mutable std::shared_mutex mutex;
    std::vector<std::shared_ptr<ILogSink>> sinks;
    std::atomic<LogLevel> minimum{LogLevel::Information};
    // Category prefixes with their own minimum, guarded by mutex; hasPrefixes skips the lookup
    // while there are none.
    std::vector<std::pair<std::string, LogLevel>> prefixes;
    std::atomic<bool> hasPrefixes{false};

    // The longest matching prefix wins, and the general minimum applies if none matches. With
    // "Net" at Warning and "Net.Http" at Debug, "Net.Http.Client" gets Debug. The match is on
    // plain text, so "Network" falls under "Net" too.
    LogLevel MinimumFor(std::string_view category) const {
        if (!hasPrefixes.load(std::memory_order_acquire)) return minimum.load(std::memory_order_relaxed);
        std::shared_lock lock(mutex);
        std::size_t best = 0;
        // Needed besides best so that an empty prefix, whose size is 0, can still match.
        bool found = false;
        LogLevel level = minimum.load(std::memory_order_relaxed);
        for (const auto& [prefix, prefixLevel] : prefixes) {
            if (category.substr(0, prefix.size()) == prefix && (!found || prefix.size() > best)) {
                best = prefix.size();
                level = prefixLevel;
                found = true;
            }
        }
        return level;
    }
};

bool Logger::IsEnabled(LogLevel level) const noexcept {
    // A logger without shared state is disabled, and None is refused as the level of a message.
    return m_shared && level != LogLevel::None && level >= m_shared->MinimumFor(m_category);
}

// Does not check the level itself and needs m_shared to be set; IsEnabled tests both.
void Logger::Write(LogLevel level, const std::exception* error, std::string_view messageTemplate,
                   std::vector<std::string> values) const {
    LogRecord record;
    record.Level = level;
    record.Category = m_category;
    record.MessageTemplate = std::string(messageTemplate);
    record.Message = detail::FormatTemplate(messageTemplate, values, &record.Properties);
    if (error) record.ExceptionMessage = error->what();
    record.Time = std::chrono::system_clock::now();
    // Taken only once the record is complete, so formatting happens outside the lock. Because it
    // is a shared lock, several threads may be inside the same sink at once, and sinks must do
    // their own locking. A sink must not call AddSink or SetCategoryLevel from here, as both need
    // this mutex exclusively.
    std::shared_lock lock(m_shared->mutex);
    for (const auto& sink : m_shared->sinks) {
        try {
            sink->Write(record);
        } catch (...) {
            // A failing output must never break the code that logs.
        }
    }
}

LoggerFactory::LoggerFactory() : m_shared(std::make_shared<Logger::Shared>()) {}

LoggerFactory::LoggerFactory(LogLevel minimumLevel) : LoggerFactory() { SetMinimumLevel(minimumLevel); }

Logger LoggerFactory::CreateLogger(std::string category) const { return Logger(m_shared, std::move(category)); }

void LoggerFactory::AddSink(std::shared_ptr<ILogSink> sink) {
    std::unique_lock lock(m_shared->mutex);
    m_shared->sinks.push_back(std::move(sink));
}

void LoggerFactory::SetMinimumLevel(LogLevel level) { m_shared->minimum.store(level); }

LogLevel LoggerFactory::MinimumLevel() const { return m_shared->minimum.load(); }

void LoggerFactory::SetCategoryLevel(std::string prefix, LogLevel level) {
    std::unique_lock lock(m_shared->mutex);
    // Setting a prefix again replaces its level, so each prefix appears once and two matches of
    // equal length cannot occur.
    for (auto& entry : m_shared->prefixes) {
        if (entry.first == prefix) {
            entry.second = level;
            return;
        }
    }
    m_shared->prefixes.emplace_back(std::move(prefix), level);
    // Set after the entry is in place, and never cleared, since prefixes are not removed.
    m_shared->hasPrefixes.store(true, std::memory_order_release);
}

LogLevel LoggerFactory::MinimumLevelFor(std::string_view category) const { return m_shared->MinimumFor(category); }

void LoggerFactory::Flush() {
    std::shared_lock lock(m_shared->mutex);
    for (const auto& sink : m_shared->sinks) sink->Flush();
}

namespace {
std::mutex g_defaultMutex;
std::shared_ptr<LoggerFactory>& DefaultSlot() {
    // Allocated once and never deleted, so the slot remains usable while other static objects are
    // being destroyed. Callers hold g_defaultMutex while they use the returned reference.
    static auto* slot = new std::shared_ptr<LoggerFactory>(std::make_shared<LoggerFactory>(LogLevel::None));
    return *slot;
}
}  // namespace

// Returns a shared reference, so a caller's factory stays alive even if SetDefault replaces it
// meanwhile.
std::shared_ptr<LoggerFactory> LoggerFactory::Default() {
    std::lock_guard lock(g_defaultMutex);
    return DefaultSlot();
}

void LoggerFactory::SetDefault(std::shared_ptr<LoggerFactory> factory) {
    std::lock_guard lock(g_defaultMutex);
    // Null brings back a factory with minimum None and no sinks, so Default does not return null.
    DefaultSlot() = factory ? std::move(factory) : std::make_shared<LoggerFactory>(LogLevel::None);
}

void ConsoleLogSink::Write(const LogRecord& record) {
    const auto time = std::chrono::system_clock::to_time_t(record.Time);
    std::tm parts{};
    // The reentrant form is used because several threads may write at once, and localtime would
    // share one static buffer.
    localtime_r(&time, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &parts);
    std::string line = std::string(stamp) + " [" + std::string(LogLevelName(record.Level)) + "] " + record.Category +
                       ": " + record.Message;
    if (record.ExceptionMessage) line += " -- " + *record.ExceptionMessage;
    line += '\n';
    // The whole line goes out in one call, which keeps lines from different threads from mixing.
    std::fputs(line.c_str(), stderr);
}

void MemoryLogSink::Write(const LogRecord& record) {
    std::lock_guard lock(m_mutex);
    m_records.push_back(record);
}

std::vector<LogRecord> MemoryLogSink::Records() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, so the caller can go through it while other threads keep
    // logging.
    return m_records;
}

// Case-sensitive search of the formatted message and the exception text, not of the category or
// template. An empty text is found as soon as there is one record.
bool MemoryLogSink::Contains(std::string_view text) const {
    std::lock_guard lock(m_mutex);
    for (const auto& record : m_records) {
        if (record.Message.find(text) != std::string::npos) return true;
        if (record.ExceptionMessage && record.ExceptionMessage->find(text) != std::string::npos) return true;
    }
    return false;
}

void MemoryLogSink::Clear() {
    std::lock_guard lock(m_mutex);
    m_records.clear();
}

}  // namespace Tavro::Core
