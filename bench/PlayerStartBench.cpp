// The player's start: PlayerActivity::Start of a demonstration stream until the player's video view
// has its first decoded picture, against bare libVLC playing the same file on the same instance
// (a media player, a memory frame sink, play) until its first picture. The whole program runs
// offscreen in this process, signed in on a fresh home; the runs alternate, after a warm-up of
// each. Prints both medians and their ratio (goal: player / bare <= 1.15).
//
// Usage: tavro_bench_player_start [runs]   (at least 10; 15 by default)
#include <vlc/vlc.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/host/AppService.h"
#include "app/host/MainApplication.h"
#include "app/host/SettingsStores.h"
#include "app/player/PlayerActivity.h"
#include "app/player/StreamLink.h"
#include "core/catalogue/IStreamSource.h"
#include "core/playback/IPlaybackEngine.h"
#include "core/di/ServiceCollection.h"
#include "platform/Platform.h"
#include "platform/PlatformApplication.h"
#include "platform/app/ActivityLifecycleCallbacks.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/Application.h"
#include "platform/os/Looper.h"
#include "platform/widget/VideoSurfaceView.h"
#include "playback/libvlc/LibVlcInstance.h"
#include "playback/libvlc/VideoFrameSink.h"

// Qt last: its keyword macros clash with names in the headers above.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

using namespace Tavro;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* StreamKey = "df0001";
constexpr const char* StreamName = "Copper.Meadow.2012.1080p.BluRay.x264.mkv";

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

std::string MakeFolder(const char* pattern) {
    std::string path = (std::filesystem::temp_directory_path() / pattern).string();
    if (!::mkdtemp(path.data())) std::abort();
    return path;
}

// The player screens as they are made.
struct PlayerWatch : Platform::IActivityLifecycleCallbacks {
    std::shared_ptr<App::PlayerActivity> Last;
    void OnActivityCreated(Platform::Activity& activity, const Platform::Bundle*) override {
        if (auto* player = dynamic_cast<App::PlayerActivity*>(&activity)) {
            Last = std::static_pointer_cast<App::PlayerActivity>(player->shared_from_this());
        }
    }
};

// Runs the program's main loop until the condition holds (or ten seconds pass). The loop sleeps
// until something is posted to it (a picture posts the video view's repaint), so the waiting
// takes no processor time from the decoder; a slow tick only bounds the wait.
bool Pump(Platform::Platform& platform, const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    QTimer tick;
    tick.start(20);
    platform.MainLooper()->RunPending();
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double RunPlayer(Platform::Platform& platform, PlayerWatch& watch) {
    watch.Last.reset();
    const auto start = Clock::now();
    App::PlayerActivity::Start(platform.GetApplication(), StreamKey, StreamName, true, std::nullopt, std::nullopt,
                               App::PlayerStartKind::MainScreen, false);
    const bool shown = Pump(platform, [&] {
        return watch.Last && watch.Last->VideoView && watch.Last->VideoView->FrameCount() > 0;
    });
    const auto elapsed = Clock::now() - start;
    if (!shown) {
        std::fprintf(stderr, "the player showed no picture\n");
        std::exit(1);
    }
    auto player = watch.Last;
    player->Finish();
    Pump(platform, [&] { return player->IsDestroyed(); });
    // The engine is released in the background; let it finish before the next run.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    platform.MainLooper()->RunPending();
    return Milliseconds(elapsed);
}

double RunBare(Playback::LibVlc::LibVlcInstance& instance, const std::string& address) {
    auto* player = libvlc_media_player_new(instance.Native());
    Playback::LibVlc::VideoFrameSink sink;
    sink.Attach(player);
    const auto start = Clock::now();
    auto* media = libvlc_media_new_location(instance.Native(), address.c_str());
    libvlc_media_player_set_media(player, media);
    libvlc_media_player_play(player);
    sink.WaitForFrames(1, std::chrono::seconds(10));
    const auto elapsed = Clock::now() - start;
    std::thread([&] {
        libvlc_media_player_stop(player);
        libvlc_media_player_release(player);
        libvlc_media_release(media);
    }).join();
    return Milliseconds(elapsed);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 15;
    // A fresh home with the demonstration configuration, offscreen, no sound device.
    const std::string home = MakeFolder("tavro-bench-home-XXXXXX");
    const std::string runtime = MakeFolder("tavro-bench-runtime-XXXXXX");
    ::chmod(runtime.c_str(), 0700);
    ::setenv("TAVRO_HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("TAVRO_ASSETS_DIR", TAVRO_SOURCE_DIR "/assets", 1);
    ::setenv("TAVRO_DEMO_MEDIA", TAVRO_BINARY_DIR "/demo-media", 1);
    ::setenv("TAVRO_PROP_TAVRO_DEMO_SOURCE", "1", 1);
    {
        // Signed in, as after the start gate.
        Platform::Application context;
        App::EncryptedPreferenceStore(context).SetValueAsync(App::AppService::SourceCredentialsKey, "demo-session:bench").Wait();
    }

    int qtArgc = 1;
    char name[] = "tavro_bench_player_start";
    char* qtArgv[] = {name, nullptr};
    Platform::PlatformApplication qt(qtArgc, qtArgv);
    Platform::PlatformOptions options;
    options.QuitWhenStackEmpty = false;
    Platform::Platform platform(options);
    App::MainApplication::RegisterActivities();
    auto application = std::make_shared<App::MainApplication>();
    platform.SetApplication(application);
    auto watch = std::make_shared<PlayerWatch>();
    application->RegisterActivityLifecycleCallbacks(watch);
    auto startup = App::MainApplication::StartupTask();
    Pump(platform, [&] { return startup.IsCompleted(); });
    if (!startup.Result()) {
        std::fprintf(stderr, "the start-up did not restore the demonstration session\n");
        return 1;
    }

    auto services = App::MainApplication::Services();
    auto instance = services->GetRequiredService<Playback::LibVlc::LibVlcInstance>();
    auto source = services->GetRequiredService<Core::IStreamSource>();
    auto item = std::make_shared<App::StreamLink>(StreamKey, StreamName, std::nullopt, false);
    const auto address = source->ResolveProtectedLinkAsync(item, std::nullopt).Result().Address;

    RunPlayer(platform, *watch);  // warm-up: plugin cache, decoders, the database
    RunBare(*instance, address);
    std::vector<double> player;
    std::vector<double> bare;
    for (int i = 0; i < runs; ++i) {
        player.push_back(RunPlayer(platform, *watch));
        bare.push_back(RunBare(*instance, address));
    }
    const double playerMedian = Median(player);
    const double bareMedian = Median(bare);
    std::printf("PlayerActivity::Start to the first decoded picture, %d runs each (demo stream %s)\n", runs, StreamKey);
    std::printf("  player median: %.2f ms\n", playerMedian);
    std::printf("  bare libVLC median: %.2f ms\n", bareMedian);
    std::printf("  ratio player / bare: %.3f (goal <= 1.15)\n", playerMedian / bareMedian);
    platform.Activities().FinishAll();
    platform.MainLooper()->RunPending();
    std::error_code error;
    std::filesystem::remove_all(home, error);
    std::filesystem::remove_all(runtime, error);
    return 0;
}
