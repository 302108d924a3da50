#pragma once

// The real libVLC engine for player screens in tests: frames instead of a window, no sound, and
// only the shared test clips (and any further folders given) allowed to open.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/logging/Logger.h"
#include "core/playback/IPlaybackEngine.h"
#include "playback/libvlc/LibVlcInstance.h"
#include "playback/libvlc/LibVlcPlaybackEngine.h"
#include "testing/TestClips.h"

namespace Tavro::App::Tests {

inline std::shared_ptr<Playback::LibVlc::LibVlcInstance> MakeTestEngineInstance(
    const std::shared_ptr<Core::LoggerFactory>& loggers, std::vector<std::filesystem::path> moreRoots = {}) {
    Playback::LibVlc::LibVlcInstanceOptions options;
    options.AllowedRoots = {Testing::TestClips::SharedFolder()};
    for (auto& root : moreRoots) options.AllowedRoots.push_back(std::move(root));
    options.VideoOutput = Playback::LibVlc::VideoOutputMode::FrameSink;
    options.AudioOutput = false;
    return Playback::LibVlc::LibVlcInstance::Create(options, loggers);
}

// A new engine on the instance for each player screen.
inline std::function<std::shared_ptr<Core::IPlaybackEngine>()> EngineMakerFor(
    std::shared_ptr<Playback::LibVlc::LibVlcInstance> instance) {
    return [instance] {
        return std::make_shared<Playback::LibVlc::LibVlcPlaybackEngine>(instance, Core::PlaybackEngineOptions{});
    };
}

}  // namespace Tavro::App::Tests
