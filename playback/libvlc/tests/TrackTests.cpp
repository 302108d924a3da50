/*
 * Runs the playback engine against real clips to check its track lists, selection, delays,
 * chapters and added subtitles, and to check that a subtitle style reaches the picture. The tests
 * use an EngineProbe to wait for a state or position and WaitFor to poll values that libVLC fills
 * in later. The fixture tests share the engine behind Engine(). The style test builds its own
 * engine for each run, because the style is a constructor argument, and compares pixel counts from
 * the two runs.
 */
#include <vlc/vlc.h>

#include "playback/libvlc/tests/EngineTestSupport.h"

namespace Tavro::Playback::LibVlc::Tests {
namespace {

using Core::PlaybackEngineState;

TEST_F(EngineTest, TrackListsSelectionDetailsAndChapters) {
    // The probe exists before the clip is opened, so the engine cannot reach Playing before there
    // is something to wait with.
    EngineProbe probe(Engine());
    Open(Clips().Matroska);
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing));
    ASSERT_TRUE(WaitFor([&] { return Engine().AudioTracks().size() == 2; }));

    const auto audio = Engine().AudioTracks();
    for (const auto& track : audio) EXPECT_NE(track.Id, -1) << track.Name;  // no "disable" entry
    EXPECT_EQ(Engine().CurrentAudioTrack(), audio[0].Id);
    const auto subtitles = Engine().SubtitleTracks();
    // Unlike the audio list, the subtitle list may hold an entry with id -1 for "off", so only
    // real tracks are counted.
    EXPECT_EQ(std::count_if(subtitles.begin(), subtitles.end(), [](auto& t) { return t.Id != -1; }), 1);

    EXPECT_TRUE(Engine().SelectAudioTrack(audio[1].Id));
    EXPECT_EQ(Engine().CurrentAudioTrack(), audio[1].Id);
    // A refused id must leave the earlier choice in place. For audio, -1 is refused as well, while
    // for subtitles it is a valid choice that switches them off.
    EXPECT_FALSE(Engine().SelectAudioTrack(9999));
    EXPECT_FALSE(Engine().SelectAudioTrack(-1));
    EXPECT_EQ(Engine().CurrentAudioTrack(), audio[1].Id);
    EXPECT_TRUE(Engine().SelectSubtitleTrack(-1));
    EXPECT_EQ(Engine().CurrentSubtitleTrack(), -1);
    EXPECT_FALSE(Engine().SelectSubtitleTrack(9999));
    ASSERT_TRUE(WaitFor([&] { return Engine().CurrentAudioTrack() == audio[1].Id; }));

    // Values read back exactly as set, although libVLC stores them inexactly.
    Engine().SetAudioDelay(150ms);
    Engine().SetSubtitleDelay(-1250ms);
    Engine().SetRate(1.1f);
    Engine().SetScaleMode(Core::VideoScaleMode::Wide);
    EXPECT_EQ(Engine().AudioDelay(), 150ms);
    EXPECT_EQ(Engine().SubtitleDelay(), -1250ms);
    EXPECT_EQ(Engine().Rate(), 1.1f);
    EXPECT_EQ(Engine().ScaleMode(), Core::VideoScaleMode::Wide);
    // A value outside the enumeration falls back to Default; it does not keep the Wide set before.
    Engine().SetScaleMode(static_cast<Core::VideoScaleMode>(9));
    EXPECT_EQ(Engine().ScaleMode(), Core::VideoScaleMode::Default);
    // libVLC counts delays in microseconds, so 150 ms reads as 150000 and -1250 ms as -1250000.
    // The values are polled because they need not have reached the player yet.
    EXPECT_TRUE(WaitFor([&] {
        return libvlc_audio_get_delay(Engine().MediaPlayer()) == 150000 &&
               libvlc_video_get_spu_delay(Engine().MediaPlayer()) == -1250000;
    }));

    const auto details = Engine().GetTrackDetails();
    ASSERT_TRUE(details.has_value());
    ASSERT_TRUE(details->Video.has_value());
    EXPECT_EQ(details->Video->Width, 320);
    EXPECT_EQ(details->Video->Height, 240);
    EXPECT_EQ(details->Video->Codec, "h264");
    ASSERT_TRUE(details->Video->FrameRate.has_value());
    EXPECT_NEAR(*details->Video->FrameRate, 25.0, 0.01);
    ASSERT_EQ(details->AudioTracks.size(), 2u);
    EXPECT_EQ(details->AudioTracks[0].Language, "eng");
    EXPECT_EQ(details->AudioTracks[1].Language, "ces");
    // Details and track list must agree on ids, so that a language found here can be used to
    // select a track.
    EXPECT_EQ(details->AudioTracks[0].Id, audio[0].Id);
    EXPECT_EQ(details->AudioTracks[1].Id, audio[1].Id);
    ASSERT_EQ(details->SubtitleTracks.size(), 1u);
    EXPECT_EQ(details->SubtitleTracks[0].Language, "eng");

    const auto chapters = Engine().Chapters();
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0].Name, "Opening");
    EXPECT_EQ(chapters[1].Name, "Middle");
    EXPECT_EQ(chapters[0].Start, 0ms);
    EXPECT_EQ(chapters[1].Start, 2000ms);
    EXPECT_EQ(chapters[1].Index, 1);
    const auto before = Engine().CurrentChapter();
    // The clip has chapters 0 and 1, so 7 and -1 are both out of range and must change nothing.
    Engine().SetChapter(7);
    Engine().SetChapter(-1);
    EXPECT_EQ(Engine().CurrentChapter(), before);
    Engine().SetChapter(1);
    EXPECT_EQ(Engine().CurrentChapter(), 1);
    // The chapter index is expected at once, but the position may follow later, so it is waited
    // for.
    ASSERT_TRUE(probe.WaitForPosition(2000ms));
}

TEST_F(EngineTest, ExternalSubtitleIsAttachedOnceTheVideoOutputExists) {
    // A name that needs percent-encoding.
    const auto subtitle = Root() / "titulky česky #1.srt";
    std::filesystem::copy_file(Clips().Subtitle, subtitle, std::filesystem::copy_options::overwrite_existing);

    EngineProbe probe(Engine());
    auto open = Engine().OpenAsync(FileLink(Clips().Matroska), std::nullopt, false, 0);
    ASSERT_TRUE(open.Wait(10s));
    // Added before the video output exists: kept until it does.
    ASSERT_TRUE(Engine().AddSubtitle(subtitle.string()));
    ASSERT_TRUE(probe.WaitForState(PlaybackEngineState::Playing));
    ASSERT_TRUE(WaitFor([&] {
        auto tracks = Engine().SubtitleTracks();
        // One embedded track plus the added file makes 2; the "off" entry is left out.
        return std::count_if(tracks.begin(), tracks.end(), [](auto& t) { return t.Id != -1; }) == 2;
    }));
    const auto tracks = Engine().SubtitleTracks();
    // An added subtitle is expected at the end of the list and becomes the selected one without a
    // call to select it.
    ASSERT_TRUE(WaitFor([&] { return Engine().CurrentSubtitleTrack() == tracks.back().Id; }));

    // Added while playing, as a file address.
    ASSERT_TRUE(Engine().AddSubtitle(MediaAddressPolicy::ToFileAddress(Clips().Subtitle)));
    ASSERT_TRUE(WaitFor([&] {
        auto now = Engine().SubtitleTracks();
        return std::count_if(now.begin(), now.end(), [](auto& t) { return t.Id != -1; }) == 3;
    }));

    // A plain absolute path and a file address were both accepted above, so the two passwd entries
    // show that a well-formed address is not enough.
    for (const std::string address : {"ftp://127.0.0.1/a.srt", "/etc/passwd", "a.srt", "file:///etc/passwd", ""}) {
        EXPECT_FALSE(Engine().AddSubtitle(address)) << address;
    }
    // Stopping right after is quick again (no stall); the disposal in TearDown waits for it.
    Engine().Stop();
}

TEST_F(EngineTest, SubtitleIsRefusedWhenNothingIsOpen) {
    EXPECT_FALSE(Engine().AddSubtitle(Clips().Subtitle.string()));
    // Even "off", which succeeds with a clip open, is refused without one.
    EXPECT_FALSE(Engine().SelectSubtitleTrack(-1));
    EXPECT_FALSE(Engine().SelectAudioTrack(0));
    EXPECT_TRUE(Engine().AudioTracks().empty());
    EXPECT_EQ(Engine().GetTrackDetails(), std::nullopt);
}

}  // namespace
}  // namespace Tavro::Playback::LibVlc::Tests

namespace Tavro::Playback::LibVlc::Tests {
namespace {

// Pixels close to the colour in the lower third of the picture shown at about 2.5 s, where the
// clip's second embedded cue is on screen.
int SubtitlePixels(const Core::PlaybackEngineOptions& style, std::uint32_t rgb) {
    auto& environment = EngineTestEnvironment::Get();
    LibVlcPlaybackEngine engine(environment.Instance, style);
    EngineProbe probe(engine);
    // EXPECT is used throughout because the ASSERT macros need a function returning void.
    EXPECT_TRUE(engine.OpenAsync(Core::ResolvedLink{MediaAddressPolicy::ToFileAddress(environment.Clips.Matroska)},
                                 std::nullopt, false, 0)
                    .Wait(10s));
    EXPECT_TRUE(probe.WaitForState(Core::PlaybackEngineState::Playing));
    // Two entries are the "off" entry and the embedded track.
    EXPECT_TRUE(WaitFor([&] { return engine.SubtitleTracks().size() >= 2; }));
    for (const auto& track : engine.SubtitleTracks()) {
        if (track.Id != -1) engine.SelectSubtitleTrack(track.Id);
    }
    EXPECT_TRUE(probe.WaitForPosition(2500ms));
    const auto frame = engine.FrameSink()->LatestFrame();
    probe.Detach();
    EXPECT_TRUE(engine.DisposeAsync().Wait(10s));
    // Checked only after disposal, so the engine is shut down on this path too.
    if (!frame) return -1;
    const int red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    int count = 0;
    // With a height of 240, for example, this covers rows 160 to 239.
    for (std::uint32_t y = frame->Height * 2 / 3; y < frame->Height; ++y) {
        for (std::uint32_t x = 0; x < frame->Width; ++x) {
            // Pitch is the length of a row in bytes and may exceed Width * 4, so rows must be
            // stepped by it.
            const auto* pixel = &frame->Pixels[y * frame->Pitch + x * 4];  // B G R X
            // For 0xFF00FF this accepts red and blue from 216 up and green up to 39, which allows
            // for small colour shifts.
            if (std::abs(pixel[2] - red) < 40 && std::abs(pixel[1] - green) < 40 && std::abs(pixel[0] - blue) < 40) {
                ++count;
            }
        }
    }
    return count;
}

TEST(SubtitleStyleTests, TheEnginesStyleColoursItsSubtitles) {
    Core::PlaybackEngineOptions magenta;
    magenta.SubtitleColour = 0xFF00FF;
    magenta.SubtitleTextSizeDivisor = 8;
    // The baseline counts the same magenta with the default style, so any magenta already in the
    // picture is not credited to the style.
    const int plain = SubtitlePixels(Core::PlaybackEngineOptions{}, 0xFF00FF);
    const int styled = SubtitlePixels(magenta, 0xFF00FF);
    // Without this check a baseline of -1 would lower the threshold below. A styled run without a
    // frame gives -1 and fails the comparison by itself.
    ASSERT_GE(plain, 0);
    EXPECT_GT(styled, plain + 300) << "plain " << plain << ", styled " << styled;
}

}  // namespace
}  // namespace Tavro::Playback::LibVlc::Tests
