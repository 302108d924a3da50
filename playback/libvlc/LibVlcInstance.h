#pragma once

// The process-wide libVLC instance: created once by the host (or once per test program) and handed
// to every LibVlcPlaybackEngine as its one service. It owns the native instance, routes libVLC's log
// into the application's log at matching levels (addresses shortened to their host, since links
// may carry tokens), and holds what every engine shares: the folders whose files may be played and
// how video is output.
//
// libVLC takes the subtitle style and audio pass-through only as instance arguments, so an engine
// whose style differs from the default, or a stream played with pass-through, gets a native
// instance of its own for that variant, made on first use (a few milliseconds with the plugin
// cache) and kept for later engines of the same variant.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core/logging/Logger.h"
#include "core/playback/PlaybackEngineOptions.h"
#include "playback/libvlc/MediaAddressPolicy.h"

struct libvlc_instance_t;

namespace Tavro::Playback::LibVlc {

enum class VideoOutputMode {
    Window,     // the platform's video view attaches a native window to each engine's player
    FrameSink,  // each engine renders into its own VideoFrameSink (offscreen platform, tests)
    None,       // no picture at all (libVLC's dummy video output)
};

struct LibVlcInstanceOptions {
    // Folders whose files may be opened or added as subtitles: the host passes its private, cache
    // and demonstration-media folders; tests pass their temporary folder.
    std::vector<std::filesystem::path> AllowedRoots;
    VideoOutputMode VideoOutput = VideoOutputMode::Window;
    // False: no sound device (libVLC's dummy audio output), for tests and benchmarks.
    bool AudioOutput = true;
    // Further libVLC arguments ("--option=value").
    std::vector<std::string> ExtraArguments;
};

class LibVlcInstance {
public:
    // Initialises libVLC; throws Core::InvalidOperationException when it cannot be initialised.
    // loggerFactory: where libVLC's log goes (none: the default factory).
    static std::shared_ptr<LibVlcInstance> Create(LibVlcInstanceOptions options,
                                                  std::shared_ptr<Core::LoggerFactory> loggerFactory = nullptr);
    ~LibVlcInstance();
    LibVlcInstance(const LibVlcInstance&) = delete;
    LibVlcInstance& operator=(const LibVlcInstance&) = delete;

    // The native instance with the default subtitle style.
    libvlc_instance_t* Native() const noexcept { return m_instance; }
    // The native instance for a subtitle style, with or without audio pass-through (the default
    // one for the default style without it); it lives as long as this object. Throws
    // Core::InvalidOperationException when libVLC cannot start.
    libvlc_instance_t* NativeFor(const Core::PlaybackEngineOptions& style, bool audioPassthrough = false);
    // The instance arguments of a subtitle style.
    static std::vector<std::string> StyleArguments(const Core::PlaybackEngineOptions& style);
    const LibVlcInstanceOptions& Options() const noexcept { return m_options; }
    const MediaAddressPolicy& Addresses() const noexcept { return m_addresses; }
    std::shared_ptr<Core::LoggerFactory> LoggerFactory() const { return m_loggerFactory; }
    // "3.0.24 Vetinari" and the like.
    static std::string Version();

    // libVLC's own log: called from libVLC threads (public for the native callback).
    void WriteNativeLog(int level, const char* module, const char* message) const;

    // Shortens every address in text to scheme and host ("https://host/…").
    static std::string RedactAddresses(std::string text);

    // While registered, the path and query of this network address never reach the log (libVLC
    // also logs them without the scheme and host). Registrations are counted.
    void RegisterSensitiveAddress(const std::string& address);
    void UnregisterSensitiveAddress(const std::string& address);
    // text with every registered fragment replaced by "…".
    std::string RedactSensitive(std::string text) const;

private:
    LibVlcInstance(LibVlcInstanceOptions options, std::shared_ptr<Core::LoggerFactory> loggerFactory);
    libvlc_instance_t* CreateNative(const Core::PlaybackEngineOptions& style, bool audioPassthrough);
    struct Variant {
        Core::PlaybackEngineOptions Style;
        bool AudioPassthrough = false;
        libvlc_instance_t* Instance = nullptr;
    };

    LibVlcInstanceOptions m_options;
    MediaAddressPolicy m_addresses;
    std::shared_ptr<Core::LoggerFactory> m_loggerFactory;
    Core::Logger m_logger;
    libvlc_instance_t* m_instance = nullptr;
    std::mutex m_stylesMutex;
    std::vector<Variant> m_variants;  // besides m_instance
    mutable std::shared_mutex m_sensitiveMutex;
    std::map<std::string, int> m_sensitive;  // fragment -> registrations
};

}  // namespace Tavro::Playback::LibVlc
