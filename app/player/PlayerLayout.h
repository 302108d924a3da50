#pragma once

#include <memory>

namespace Tavro::Platform {
class Context;
class View;
}  // namespace Tavro::Platform

namespace Tavro::App {

// The views of the player screen, by role.
enum class PlayerView {
    VideoContainer,
    UpperControls,
    TitleText,
    MetaText,
    FileText,
    CloseButton,
    HomeButton,
    LowerControls,
    PositionText,
    TimeLabelsText,
    SeekBar,
    PlayPauseButton,
    RewindButton,
    ForwardButton,
    PreviousEpisodeButton,
    NextEpisodeButton,
    OptionsButton,
    CastButton,
    CastingBanner,
    CastingText,
    StatusLine,
    StatusText,
    NextPanel,
    NextHeadingText,
    NextNameText,
    NextCountdownText,
    NextPlayButton,
    NextCancelButton,
    ThumbnailPanel,
    ThumbnailImage,
    ThumbnailTimeText,
};

// The player layout: a full-screen video container under the control layers (upper group with
// the titles, close and home; lower group with the position, seek bar and buttons), the status
// line, the casting banner, the next-episode panel and the seek-thumbnail panel. The layers over
// the video are native layers, so they show over a native video window.
class PlayerLayout {
public:
    static constexpr const char* Name = "player";

    // The view id of a role (the same for the whole process).
    static int Id(PlayerView view);
    // Registers the layout under Name (once; later calls do nothing).
    static void Register();
    static std::shared_ptr<Platform::View> Build(Platform::Context& context);
};

}  // namespace Tavro::App
