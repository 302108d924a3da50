// Every distinct link that the demonstration source hands out opens and plays in libVLC (no
// video or sound device: frames go to memory).
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "metadata/fake/DemoMetadataProvider.h"
#include "playback/libvlc/LibVlcInstance.h"
#include "playback/libvlc/LibVlcPlaybackEngine.h"
#include "sources/fake/DemoMediaLocation.h"
#include "sources/fake/DemoStreamSource.h"

using namespace std::chrono_literals;
using namespace Tavro::Core;
using Tavro::Metadata::Fake::DemoMetadataProvider;
using namespace Tavro::Playback::LibVlc;
using namespace Tavro::Sources::Fake;

namespace {

// The links of the first files found for every catalogue title.
std::set<std::string> DemoLinks() {
    DemoStreamSource source;
    DemoMetadataProvider catalogue(std::nullopt);
    // Many files share one clip, so the set reduces them to distinct addresses and each clip is
    // played once.
    std::set<std::string> links;
    for (const auto& entry : catalogue.Catalogue().Titles()) {
        auto found = source.SearchAsync(entry.Title.Name(), 0, 5).Result();
        for (const auto& item : found.Items) {
            // The subtitle files the source keeps beside some films are not played.
            if (item->Name().ends_with(".srt")) continue;
            auto capability = dynamic_cast<const IPasswordProtectedItem*>(item.get());
            const bool locked = capability && capability->IsPasswordProtected();
            // The explicit optional gives both branches of the conditional one common type, which
            // std::nullopt alone could not.
            auto link = source.ResolveProtectedLinkAsync(item, locked ? std::optional<std::string>(DemoFilePassword)
                                                                      : std::nullopt)
                            .Result();
            links.insert(link.Address);
        }
    }
    return links;
}

// Polls every 10 ms until the condition holds or the time is up. The condition is tested before
// the clock, so it is checked at least once even with a zero time-out.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

}  // namespace

// Opens each link in an engine of its own on one shared libVLC instance, then expects the playing
// state, no error and a position that moves.
TEST(DemoPlayback, EveryDemoLinkOpensAndPlays) {
    const auto links = DemoLinks();
    ASSERT_FALSE(links.empty());

    LibVlcInstanceOptions options;
    // The demonstration links all point into this folder, so it is the only root the instance
    // needs.
    options.AllowedRoots = {DemoMediaFolder()};
    options.VideoOutput = VideoOutputMode::FrameSink;
    options.AudioOutput = false;
    auto instance = LibVlcInstance::Create(options);

    for (const auto& address : links) {
        SCOPED_TRACE(address);
        auto engine = std::make_shared<LibVlcPlaybackEngine>(instance, PlaybackEngineOptions{});
        // Atomic because the state handler sets the flags while this thread polls them.
        std::atomic<bool> playing{false};
        std::atomic<bool> failed{false};
        auto token = engine->StateChanged().Subscribe([&](IPlaybackEngine&, const PlaybackStateChange& change) {
            if (change.State == PlaybackEngineState::Playing) playing = true;
            if (change.State == PlaybackEngineState::Error) failed = true;
        });
        ResolvedLink link;
        link.Address = address;
        engine->OpenAsync(link, std::nullopt, false, 0).Wait();
        // Waiting for either outcome lets an error end the wait at once instead of after the full
        // ten seconds.
        EXPECT_TRUE(WaitFor([&] { return playing.load() || failed.load(); }, 10s));
        EXPECT_TRUE(playing.load());
        EXPECT_FALSE(failed.load());
        // The playing state alone does not show that the clip advances; a position above zero
        // does.
        EXPECT_TRUE(WaitFor([&] { return engine->Position() > 0ms; }, 10s));
        // The handler holds references to the two flags of this loop pass, so it is removed before
        // they go out of scope.
        engine->StateChanged().Unsubscribe(token);
        engine->DisposeAsync().Wait();
    }
}
