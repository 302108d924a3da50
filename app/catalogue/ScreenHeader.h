#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/uikit/LoadingIndicator.h"
#include "core/playback/MediaDetails.h"

namespace Tavro::Core {
class CatalogTitle;
}
namespace Tavro::Platform {
class FrameLayout;
class Activity;
class Context;
class TextView;
class View;
}  // namespace Tavro::Platform

namespace Tavro::App {

class StatusPanel;

// The information header at the top of the catalogue, browse and search screens: the summary of
// the focused title (name and year, running time, ratings, genres, group, episode, description,
// a note), or a file's name and the labels of its tracks. It fades in when shown and out when
// hidden. It works over views of the screen's layout (CreateView builds them) and makes none.
class ScreenHeader {
public:
    // The header's views in a screen layout: the container and its four lines.
    static int ContainerId();
    static int TitleLineId();
    static int EpisodeLineId();
    static int DescriptionId();
    static int NoteLineId();
    // The header's views, hidden until the first show, for a screen's layout.
    static std::shared_ptr<Platform::View> CreateView(Platform::Context& context);
    // Adds what a catalogue screen shows over its content: this header along the bottom, the
    // status panel and the busy indicator in the middle.
    static void AddOverlays(Platform::FrameLayout& root, Platform::Context& context);
    // A whole screen: this header on top, the fragment container with the id below it, the status
    // panel and the busy indicator over the content.
    static std::shared_ptr<Platform::View> CreateScreenLayout(Platform::Context& context, int containerId);

    // The header over the activity's layout; none when it has no header container.
    static std::shared_ptr<ScreenHeader> Attach(Platform::Activity* activity);

    // A title's summary; the note goes on its own line (none or empty: hidden).
    void ShowStatus(const Core::CatalogTitle* title, const std::optional<std::string>& note);
    // A file's name with its details' label, and a line per track list.
    void ShowDetail(const std::string& name, const Core::MediaDetails* details);
    void Hide();

    // The note of a library card: the label of the stored details, else the one the file name
    // gives; none when neither says anything.
    static std::optional<std::string> ReadCoreStatus(const std::optional<Core::MediaDetails>& details,
                                                     const std::optional<std::string>& fileName);
    // The texts the header shows, for the screens' tests.
    static std::string SummaryLine(const Core::CatalogTitle& title);
    static std::optional<std::string> EpisodeText(const Core::CatalogTitle& title);
    static std::optional<std::string> DetailLines(const Core::MediaDetails& details);

    ScreenHeader(std::shared_ptr<Platform::View> container, std::shared_ptr<Platform::TextView> titleLine,
                 std::shared_ptr<Platform::TextView> episodeLine, std::shared_ptr<Platform::TextView> description,
                 std::shared_ptr<Platform::TextView> noteLine);

private:
    void FadeIn();

    std::shared_ptr<Platform::View> m_container;
    std::shared_ptr<Platform::TextView> m_titleLine;
    std::shared_ptr<Platform::TextView> m_episodeLine;
    std::shared_ptr<Platform::TextView> m_description;
    std::shared_ptr<Platform::TextView> m_noteLine;
};

// What a screen built with CreateScreenLayout or AddOverlays shows over its content: the header,
// the status panel and the busy indicator, found once after the layout is set. Each call does
// nothing when its view is missing.
struct ScreenOverlays {
    std::shared_ptr<StatusPanel> Status;
    std::shared_ptr<ScreenHeader> Header;
    std::shared_ptr<LoadingIndicator> Busy;

    static ScreenOverlays Find(Platform::Activity* activity);
    void ShowStatus(const std::string& title, const std::optional<std::string>& detail) const;
    void HideStatus() const;
    std::optional<LoadingIndicatorLease> ShowBusy() const;
    // The title's summary in the header; none hides the header.
    void ShowTitle(const Core::CatalogTitle* title, const std::optional<std::string>& note = std::nullopt) const;
};

}  // namespace Tavro::App
