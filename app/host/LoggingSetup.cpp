/*
 * Turns the core log records into spdlog messages and sends them to stderr, when asked for, and to
 * a daily file. Apply sets the levels on a LoggerFactory, then adds one SpdlogOutput that owns the
 * spdlog sinks. Two globals under g_mutex carry the process state: g_logger is the logger handed
 * to the rest of the program, g_output the output of the latest Apply, which CloseAndFlush closes.
 * Configure ties these together for the application and reuses a logger set earlier.
 */
#include "app/host/LoggingSetup.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <atomic>
#include <mutex>
#include <system_error>

#include "app/host/Configuration.h"
#include "app/host/ConfigurationValues.h"
#include "app/host/DailyLogFile.h"
#include "app/host/HostNames.h"
#include "core/Errors.h"
#include "core/di/ServiceCollection.h"
#include "platform/app/Context.h"

namespace Tavro::App {

namespace {

// The daily file as an spdlog output.
class DailyFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit DailyFileSink(std::filesystem::path folder) : m_file(DailyLogFile::Options{std::move(folder)}) {}
    void Close() { m_file.Close(); }

protected:
    // Runs with base_sink's mutex held, so formatter_ and the file need no lock here. The record's
    // own time goes along with the formatted line, so the file is told when the event happened,
    // not when it was written.
    void sink_it_(const spdlog::details::log_msg& message) override {
        spdlog::memory_buf_t formatted;
        formatter_->format(message, formatted);
        m_file.Write(message.time, std::string(formatted.data(), formatted.size()));
    }
    void flush_() override { m_file.Flush(); }

private:
    DailyLogFile m_file;
};

spdlog::level::level_enum ToSpdlog(Core::LogLevel level) {
    switch (level) {
        case Core::LogLevel::Trace: return spdlog::level::trace;
        case Core::LogLevel::Debug: return spdlog::level::debug;
        case Core::LogLevel::Information: return spdlog::level::info;
        case Core::LogLevel::Warning: return spdlog::level::warn;
        case Core::LogLevel::Error: return spdlog::level::err;
        case Core::LogLevel::Critical: return spdlog::level::critical;
        // None, like a value outside the enum, leaves the switch and ends as off.
        case Core::LogLevel::None: break;
    }
    return spdlog::level::off;
}

// Hands the facade's records to the spdlog outputs: the category is the logger name, the
// exception's message follows the message.
class SpdlogOutput final : public Core::ILogSink {
public:
    SpdlogOutput(std::vector<spdlog::sink_ptr> sinks, std::shared_ptr<DailyFileSink> file)
        : m_sinks(std::move(sinks)), m_file(std::move(file)) {
        for (auto& sink : m_sinks) sink->set_pattern(LoggingSetup::Template);
    }

    // Records that arrive after Close are dropped, because the file is closed by then. The sinks
    // are called directly, with no spdlog logger in between, so the level filtering has to happen
    // before this point. A message "Save failed" with the exception text "disk full" comes out as
    // "Save failed -- disk full".
    void Write(const Core::LogRecord& record) override {
        if (m_closed.load()) return;
        std::string text = record.Message;
        if (record.ExceptionMessage) text += " -- " + *record.ExceptionMessage;
        // log_msg keeps views of the category and the text, not copies, so both must stay alive
        // until the loop below is done.
        const spdlog::details::log_msg message(record.Time, spdlog::source_loc{}, record.Category,
                                               ToSpdlog(record.Level), text);
        for (auto& sink : m_sinks) sink->log(message);
    }

    void Flush() override {
        for (auto& sink : m_sinks) sink->flush();
    }

    void Close() {
        // The exchange lets a single caller through, even when two threads close at once, and
        // turns new writes away before the sinks are flushed and the file is closed.
        if (m_closed.exchange(true)) return;
        Flush();
        if (m_file) m_file->Close();
    }

private:
    std::vector<spdlog::sink_ptr> m_sinks;
    std::shared_ptr<DailyFileSink> m_file;
    std::atomic<bool> m_closed{false};
};

std::mutex g_mutex;
std::shared_ptr<Core::LoggerFactory> g_logger;
std::shared_ptr<SpdlogOutput> g_output;

std::shared_ptr<SpdlogOutput> MakeOutput(const std::filesystem::path& logFolder, bool console) {
    std::error_code error;
    // The error code overload keeps a folder that can't be made from throwing here; the code is
    // not looked at.
    std::filesystem::create_directories(logFolder, error);
    std::vector<spdlog::sink_ptr> sinks;
    if (console) sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    auto file = std::make_shared<DailyFileSink>(logFolder);
    // The file sink is held twice: in the list for writing, and by its own type because Close is
    // not part of spdlog's sink interface.
    sinks.push_back(file);
    return std::make_shared<SpdlogOutput>(std::move(sinks), std::move(file));
}

}  // namespace

std::optional<Core::LogLevel> LoggingSetup::TryParseLevel(const std::optional<std::string>& text) {
    static const std::vector<std::pair<std::string_view, Core::LogLevel>> levels = {
        {"verbose", Core::LogLevel::Trace},     {"debug", Core::LogLevel::Debug},
        {"information", Core::LogLevel::Information}, {"warning", Core::LogLevel::Warning},
        {"error", Core::LogLevel::Error},       {"fatal", Core::LogLevel::Critical}};
    return ConfigurationValues::ParseEnum(text, levels);
}

Core::LogLevel LoggingSetup::ParseLevel(const std::optional<std::string>& text) {
    return TryParseLevel(text).value_or(Core::LogLevel::Information);
}

std::vector<std::pair<std::string, Core::LogLevel>> LoggingSetup::ReadLevelOverrides(
    const Configuration& configuration) {
    std::vector<std::pair<std::string, Core::LogLevel>> overrides;
    const auto section = configuration.GetSection(HostNames::LevelOverridesSection);
    if (!section) return overrides;
    for (const auto& [key, value] : *section) {
        if (ConfigurationValues::IsBlank(key) || ConfigurationValues::IsBlank(value)) continue;
        // An unknown level name drops the entry instead of falling back to Information as
        // ParseLevel does, so a misspelt override leaves that category without a level of its own.
        if (auto level = TryParseLevel(value)) overrides.emplace_back(key, *level);
    }
    return overrides;
}

std::filesystem::path LoggingSetup::GetLogDirectory(const Platform::Context* context) {
    if (!context) throw Core::ArgumentNullException("context");
    const auto files = context->GetFilesDir();
    if (!files) throw Core::InvalidOperationException("There is no private files folder.");
    return std::filesystem::absolute(*files) / HostNames::LogFolder;
}

std::shared_ptr<Core::LoggerFactory> LoggingSetup::BuildLogger(const Configuration& configuration,
                                                               const Platform::Context& context) {
    return BuildLogger(configuration, GetLogDirectory(&context));
}

std::shared_ptr<Core::LoggerFactory> LoggingSetup::BuildLogger(const Configuration& configuration,
                                                               const std::filesystem::path& logFolder, bool console) {
    auto factory = std::make_shared<Core::LoggerFactory>();
    Apply(*factory, configuration, logFolder, console);
    return factory;
}

void LoggingSetup::Apply(Core::LoggerFactory& factory, const Configuration& configuration,
                         const std::filesystem::path& logFolder, bool console) {
    factory.SetMinimumLevel(ParseLevel(configuration.Get(HostNames::MinimumLevelKey)));
    for (auto& [prefix, level] : ReadLevelOverrides(configuration)) factory.SetCategoryLevel(prefix, level);
    auto output = MakeOutput(logFolder, console);
    factory.AddSink(output);
    // Locked only for the swap. A later Apply, also one made through BuildLogger, replaces the
    // output that CloseAndFlush will close.
    std::lock_guard lock(g_mutex);
    g_output = output;
}

void LoggingSetup::Configure(Core::ServiceCollection& services, const Configuration& configuration,
                             const Platform::Context& context) {
    // The process logger may exist already (libVLC logs through it from the start).
    auto factory = Logger();
    if (!factory) factory = std::make_shared<Core::LoggerFactory>();
    // Working on the existing factory object gives the outputs to those who already hold it.
    Apply(*factory, configuration, GetLogDirectory(&context), true);
    SetLogger(factory);
    services.AddSingleton<Core::LoggerFactory>(factory);
}

std::shared_ptr<Core::LoggerFactory> LoggingSetup::Logger() {
    std::lock_guard lock(g_mutex);
    return g_logger;
}

void LoggingSetup::SetLogger(std::shared_ptr<Core::LoggerFactory> logger) {
    {
        std::lock_guard lock(g_mutex);
        g_logger = logger;
    }
    // Called after the lock is released, so SetDefault does not run under g_mutex.
    Core::LoggerFactory::SetDefault(std::move(logger));
}

void LoggingSetup::CloseAndFlush() {
    std::shared_ptr<SpdlogOutput> output;
    {
        std::lock_guard lock(g_mutex);
        // Copied under the lock and closed outside it, so slow file work does not hold up callers
        // of Logger().
        output = g_output;
    }
    if (output) output->Close();
}

}  // namespace Tavro::App
