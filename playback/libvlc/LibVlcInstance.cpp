/*
 * Creates and owns the native libVLC instances and passes their log to the application's log with
 * addresses shortened. The constructor makes the default instance; NativeFor returns it or a
 * variant made on demand for another subtitle style or pass-through setting, and all of them live
 * until the destructor. Log lines arrive on libVLC's threads through OnNativeLog and
 * WriteNativeLog, which first removes the registered fragments and then shortens whatever
 * addresses are left. Separate mutexes guard the variants and the registered fragments.
 */
#include "playback/libvlc/LibVlcInstance.h"

#include <vlc/vlc.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "core/Errors.h"
#include "playback/libvlc/LibVlcOptionNames.h"

namespace Tavro::Playback::LibVlc {

namespace {

// Formats the message here because args is valid only during the callback. Messages longer than
// 1023 bytes are cut to fit the buffer.
void OnNativeLog(void* data, int level, const libvlc_log_t* context, const char* format, va_list args) {
    const auto* instance = static_cast<const LibVlcInstance*>(data);
    const char* module = nullptr;
    const char* file = nullptr;
    unsigned line = 0;
    libvlc_log_get_context(context, &module, &file, &line);
    char buffer[1024];
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    instance->WriteNativeLog(level, module, buffer);
}

// Debug messages and unknown levels both map to Debug.
Core::LogLevel LevelOf(int nativeLevel) {
    switch (nativeLevel) {
        case LIBVLC_ERROR: return Core::LogLevel::Error;
        case LIBVLC_WARNING: return Core::LogLevel::Warning;
        case LIBVLC_NOTICE: return Core::LogLevel::Information;
        default: return Core::LogLevel::Debug;
    }
}

}  // namespace

std::shared_ptr<LibVlcInstance> LibVlcInstance::Create(LibVlcInstanceOptions options,
                                                       std::shared_ptr<Core::LoggerFactory> loggerFactory) {
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<LibVlcInstance>(new LibVlcInstance(std::move(options), std::move(loggerFactory)));
}

LibVlcInstance::LibVlcInstance(LibVlcInstanceOptions options, std::shared_ptr<Core::LoggerFactory> loggerFactory)
    : m_options(std::move(options)),
      m_addresses(m_options.AllowedRoots),
      m_loggerFactory(loggerFactory ? std::move(loggerFactory) : Core::LoggerFactory::Default()),
      m_logger(m_loggerFactory ? m_loggerFactory->CreateLogger("LibVlc") : Core::Logger::Null()) {
    // Runs after the logger is set, because log callbacks using this object can arrive as soon as
    // CreateNative installs them.
    m_instance = CreateNative(Core::PlaybackEngineOptions{}, false);
    m_logger.Information("libVLC {Version} initialised", Version());
}

// Builds the argument list in a fixed order: the player's own settings, the style, pass-through,
// then the host's extra arguments. Throws when libVLC refuses to start.
libvlc_instance_t* LibVlcInstance::CreateNative(const Core::PlaybackEngineOptions& style, bool audioPassthrough) {
    // The player draws its own titles and controls; libVLC's own overlays stay off.
    std::vector<std::string> arguments = {"--no-video-title-show", "--no-osd", "--no-snapshot-preview"};
    if (m_options.VideoOutput == VideoOutputMode::None) arguments.emplace_back("--vout=dummy");
    if (!m_options.AudioOutput) arguments.emplace_back("--aout=dummy");
    for (auto& argument : StyleArguments(style)) arguments.push_back(std::move(argument));
    // The audio output reads it when the media player is made, so only an instance argument counts.
    if (audioPassthrough) arguments.emplace_back(OptionNames::PassthroughInstance);
    arguments.insert(arguments.end(), m_options.ExtraArguments.begin(), m_options.ExtraArguments.end());
    // argv borrows the characters of the strings in arguments, so it is filled only once that
    // vector has stopped growing.
    std::vector<const char*> argv;
    for (const auto& argument : arguments) argv.push_back(argument.c_str());

    auto* instance = libvlc_new(static_cast<int>(argv.size()), argv.data());
    if (!instance) throw Core::InvalidOperationException("libVLC could not be initialised.");
    libvlc_set_user_agent(instance, "Tavro", "Tavro");
    libvlc_log_set(instance, &OnNativeLog, this);
    return instance;
}

// The default combination needs no lock, since m_instance does not change after construction.
// Other combinations are searched for and created under one lock, so two threads asking for the
// same variant share one instance. If creation throws, nothing is stored and a later call tries
// again.
libvlc_instance_t* LibVlcInstance::NativeFor(const Core::PlaybackEngineOptions& style, bool audioPassthrough) {
    if (style == Core::PlaybackEngineOptions{} && !audioPassthrough) return m_instance;
    std::lock_guard lock(m_stylesMutex);
    for (const auto& variant : m_variants) {
        if (variant.Style == style && variant.AudioPassthrough == audioPassthrough) return variant.Instance;
    }
    auto* instance = CreateNative(style, audioPassthrough);
    m_variants.push_back(Variant{style, audioPassthrough, instance});
    return instance;
}

// Brings each value into range before it becomes text. The colour loses its top byte: 0xFFFFFF00
// becomes 0xFFFF00, written as 16776960. A text size divisor of 0 becomes 1.
std::vector<std::string> LibVlcInstance::StyleArguments(const Core::PlaybackEngineOptions& style) {
    std::vector<std::string> arguments = {
        std::string(OptionNames::TextSize) + std::to_string(std::max(1, style.SubtitleTextSizeDivisor)),
        std::string(OptionNames::TextColour) + std::to_string(style.SubtitleColour & 0xFFFFFF),
        std::string(OptionNames::TextOutline) + std::to_string(std::max(0, style.SubtitleOutlineWeight)),
        std::string(OptionNames::TextBackgroundOpacity) + std::to_string(std::clamp(style.SubtitleBackgroundAlpha, 0, 255)),
        std::string(OptionNames::SubtitleMargin) + std::to_string(std::max(0, style.SubtitleBottomOffset)),
    };
    if (style.SubtitleBackgroundAlpha > 0) arguments.emplace_back(OptionNames::TextBackgroundColour);
    return arguments;
}

LibVlcInstance::~LibVlcInstance() {
    for (auto& variant : m_variants) {
        // The log is detached before the release, because its callback holds a pointer to this
        // object.
        libvlc_log_unset(variant.Instance);
        libvlc_release(variant.Instance);
    }
    if (m_instance) {
        libvlc_log_unset(m_instance);
        libvlc_release(m_instance);
    }
}

std::string LibVlcInstance::Version() {
    const char* version = libvlc_get_version();
    return version ? version : "";
}

// The level is checked first, so a disabled message costs neither a lock nor a text search. A
// missing module name is logged as libvlc.
void LibVlcInstance::WriteNativeLog(int level, const char* module, const char* message) const {
    const auto logLevel = LevelOf(level);
    if (!m_logger.IsEnabled(logLevel)) return;
    m_logger.Log(logLevel, "{Module}: {Message}", module ? module : "libvlc",
                 RedactAddresses(RedactSensitive(message ? message : "")));
}

namespace {

// The parts of a network address that may carry a token: path with query, path, query, and each
// of them percent-decoded.
std::vector<std::string> SensitiveFragments(const std::string& address) {
    std::vector<std::string> fragments;
    const auto mark = address.find("://");
    if (mark == std::string::npos) return fragments;
    const auto pathStart = address.find_first_of("/?#", mark + 3);
    if (pathStart == std::string::npos) return fragments;
    const auto full = address.substr(pathStart);
    const auto queryStart = full.find('?');
    // A path /live/a with the query k=1 gives three fragments: /live/a?k=1, /live/a and k=1.
    std::vector<std::string> raw = {full};
    if (queryStart != std::string::npos) {
        raw.push_back(full.substr(0, queryStart));
        raw.push_back(full.substr(queryStart + 1));
    }
    for (const auto& fragment : raw) {
        // A fragment of one character, such as a bare slash, would be replaced all over the log,
        // so it is left out.
        if (fragment.size() < 2) continue;
        fragments.push_back(fragment);
        // The decoded form is added only when decoding succeeds and changes something; otherwise
        // it would be counted twice.
        if (auto decoded = MediaAddressPolicy::PercentDecode(fragment); decoded && *decoded != fragment) {
            fragments.push_back(*decoded);
        }
    }
    return fragments;
}

}  // namespace

// Counts each fragment separately, so a path shared by two open addresses stays hidden until both
// are unregistered.
void LibVlcInstance::RegisterSensitiveAddress(const std::string& address) {
    std::unique_lock lock(m_sensitiveMutex);
    for (auto& fragment : SensitiveFragments(address)) ++m_sensitive[fragment];
}

// Must get the same address text as the registration, since the fragments are worked out again
// from it. Unknown fragments are ignored.
void LibVlcInstance::UnregisterSensitiveAddress(const std::string& address) {
    std::unique_lock lock(m_sensitiveMutex);
    for (auto& fragment : SensitiveFragments(address)) {
        auto it = m_sensitive.find(fragment);
        if (it != m_sensitive.end() && --it->second <= 0) m_sensitive.erase(it);
    }
}

std::string LibVlcInstance::RedactSensitive(std::string text) const {
    std::shared_lock lock(m_sensitiveMutex);
    // Longest first, so that a path with its query goes before the path alone.
    std::vector<const std::string*> fragments;
    for (const auto& entry : m_sensitive) fragments.push_back(&entry.first);
    std::sort(fragments.begin(), fragments.end(), [](auto* a, auto* b) { return a->size() > b->size(); });
    for (const auto* fragment : fragments) {
        // The replacement is one character of three UTF-8 bytes, so the search resumes 3 bytes
        // further on.
        for (auto at = text.find(*fragment); at != std::string::npos; at = text.find(*fragment, at + 3)) {
            text.replace(at, fragment->size(), "\xE2\x80\xA6");
        }
    }
    return text;
}

// Works through the text one "://" at a time. What follows the mark, such as u:p@host/a?b, becomes
// host/…; the scheme before it stays. Whitespace and quotes end an address, so the words after it
// are kept.
std::string LibVlcInstance::RedactAddresses(std::string text) {
    std::size_t searchFrom = 0;
    while (true) {
        const auto mark = text.find("://", searchFrom);
        if (mark == std::string::npos) return text;
        const auto hostStart = mark + 3;
        auto hostEnd = hostStart;
        while (hostEnd < text.size() && text[hostEnd] != '/' && text[hostEnd] != '?' && text[hostEnd] != '#' &&
               !std::isspace(static_cast<unsigned char>(text[hostEnd])) && text[hostEnd] != '\'' &&
               text[hostEnd] != '"') {
            ++hostEnd;
        }
        // A host with user information keeps only the part after '@'.
        if (const auto at = text.rfind('@', hostEnd); at != std::string::npos && at >= hostStart && at < hostEnd) {
            text.erase(hostStart, at + 1 - hostStart);
            hostEnd -= at + 1 - hostStart;
        }
        auto end = hostEnd;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '\'' &&
               text[end] != '"') {
            ++end;
        }
        if (end > hostEnd) text.replace(hostEnd, end - hostEnd, "/\xE2\x80\xA6");
        // Steps past the slash just inserted or the character that ended the host. At the end of
        // the text this is one past its size, where find returns npos and the loop ends.
        searchFrom = hostEnd + 1;
    }
}

}  // namespace Tavro::Playback::LibVlc
