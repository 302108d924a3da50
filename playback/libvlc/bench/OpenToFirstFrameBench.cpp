// Time from opening a file to its first decoded picture: LibVlcPlaybackEngine against bare libVLC
// (libvlc_media_player_play on the same file, same instance and options), interleaved runs in one
// process, reported as medians and their ratio (goal: engine / bare <= 1.15).

#include <vlc/vlc.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "playback/libvlc/LibVlcInstance.h"
#include "playback/libvlc/LibVlcPlaybackEngine.h"
#include "playback/libvlc/VideoFrameSink.h"
#include "testing/TestClips.h"

using namespace Tavro;
using namespace Tavro::Playback::LibVlc;
using Clock = std::chrono::steady_clock;

namespace {

// Keeps fractions of a millisecond, which duration_cast to whole milliseconds would drop.
double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts its own copy, so the caller's order stays. Needs at least one value; an even count
// averages the middle two: 1, 2, 3, 10 gives 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double RunEngine(const std::shared_ptr<LibVlcInstance>& instance, const std::string& address) {
    // Created before the clock starts, as the player is in RunBare, so that neither side's time
    // includes the set-up.
    LibVlcPlaybackEngine engine(instance, Core::PlaybackEngineOptions{});
    const auto start = Clock::now();
    engine.OpenAsync(Core::ResolvedLink{address}, std::nullopt, false, 0).Wait();
    engine.FrameSink()->WaitForFrames(1, std::chrono::seconds(10));
    // Taken before the disposal, so that the teardown is not measured.
    const auto elapsed = Clock::now() - start;
    engine.DisposeAsync().Wait();
    return Milliseconds(elapsed);
}

double RunBare(const std::shared_ptr<LibVlcInstance>& instance, const std::string& address) {
    auto* player = libvlc_media_player_new(instance->Native());
    // Must live until the player is released, because the player's callbacks point to it.
    VideoFrameSink sink;
    sink.Attach(player);
    const auto start = Clock::now();
    auto* media = libvlc_media_new_location(instance->Native(), address.c_str());
    libvlc_media_player_set_media(player, media);
    libvlc_media_player_play(player);
    sink.WaitForFrames(1, std::chrono::seconds(10));
    const auto elapsed = Clock::now() - start;
    // The lambda uses the locals by reference; join keeps them alive until the player is stopped
    // and released, and only then may the sink go out of scope.
    std::thread([&] {
        libvlc_media_player_stop(player);
        libvlc_media_player_release(player);
        libvlc_media_release(media);
    }).join();
    return Milliseconds(elapsed);
}

}  // namespace

int main(int argc, char** argv) {
    // At least 10 runs: "5", or a text that is no number (atoi gives 0), becomes 10, "40" stays
    // 40, and no argument means 15.
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 15;
    const auto clips = Testing::TestClips::Make(Testing::TestClips::SharedFolder());
    LibVlcInstanceOptions options;
    // The clip lies in this folder, and the engine opens files only inside the allowed ones.
    options.AllowedRoots = {Testing::TestClips::SharedFolder()};
    // RunEngine needs this mode: in any other, FrameSink() returns none.
    options.VideoOutput = VideoOutputMode::FrameSink;
    options.AudioOutput = false;
    auto loggers = std::make_shared<Core::LoggerFactory>(Core::LogLevel::None);
    auto instance = LibVlcInstance::Create(options, loggers);
    const auto address = MediaAddressPolicy::ToFileAddress(clips.Mp4);

    RunEngine(instance, address);  // warm-up: plugin cache, decoder libraries
    RunBare(instance, address);
    std::vector<double> engine;
    std::vector<double> bare;
    // The two take turns, so that a slow spell of the machine falls on both and distorts the ratio
    // less.
    for (int i = 0; i < runs; ++i) {
        engine.push_back(RunEngine(instance, address));
        bare.push_back(RunBare(instance, address));
    }
    const double engineMedian = Median(engine);
    const double bareMedian = Median(bare);
    std::printf("open to first frame, %d runs each (clip: 320x240 H.264 MP4)\n", runs);
    std::printf("  engine median: %.2f ms\n", engineMedian);
    std::printf("  bare libVLC median: %.2f ms\n", bareMedian);
    // 115 ms against 100 ms prints 1.150. The goal is only printed; the exit code does not depend
    // on it.
    std::printf("  ratio engine / bare: %.3f (goal <= 1.15)\n", engineMedian / bareMedian);
    return 0;
}
