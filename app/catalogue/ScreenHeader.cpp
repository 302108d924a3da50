/*
 * Builds and drives the overlay that describes a title or a media file, and groups it with the
 * status panel and the loading indicator. CreateView makes the views under fixed ids, and Attach
 * later finds them by these ids, so the layout must be in the activity first. ShowStatus and
 * ShowDetail write the same four lines and then call FadeIn, while Hide fades the container out;
 * its visibility is the state that FadeIn and Hide share. ScreenOverlays looks up all three
 * overlays and lets callers use them where a screen lacks some.
 */
#include "app/catalogue/ScreenHeader.h"

#include <cmath>

#include "app/uikit/CardTexts.h"
#include "app/uikit/LoadingIndicator.h"
#include "app/uikit/StatusPanel.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/search/FileNameFacts.h"
#include "core/search/MediaLabel.h"
#include "platform/app/Activity.h"
#include "platform/content/Resources.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/view/ViewPropertyAnimator.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/view/Gravity.h"
#include "platform/view/LayoutParams.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

constexpr auto FadeDuration = std::chrono::milliseconds(220);
// Two detail lines are joined with this.
constexpr std::string_view LineSeparator = "\n";

// CreateView and Attach get the same id by registering the same name, so the names must match
// exactly.
int Id(const char* name) { return Platform::Resources::Instance().RegisterIdentifier(name, "id"); }

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// The separator goes in only when text is already there, so a line never begins with one. Callers
// have to leave out empty parts, or a separator would stand with nothing after it.
void Join(std::string& text, std::string_view part) {
    if (!text.empty()) text += CardLiterals::CardSeparator;
    text += part;
}

// Ratings read with one decimal.
double Rounded(double value) { return std::round(value * 10.0) / 10.0; }

// A line without text becomes Gone and not just empty, so the lines below move up. A missing view
// is skipped, which lets a layout leave lines out.
void SetLine(const std::shared_ptr<Platform::TextView>& view, const std::optional<std::string>& text) {
    if (!view) return;
    if (!text || text->empty()) {
        view->SetVisibility(Platform::View::Gone);
        return;
    }
    view->SetText(*text);
    view->SetVisibility(Platform::View::Visible);
}

// Gives one formatted line for all tracks, or none when no track has a usable label, so that no
// bare caption is shown.
std::optional<std::string> TrackLine(const std::vector<Core::MediaTrackEntry>& tracks,
                                     const Resources::UiFormatText<1>& format) {
    std::string labels;
    for (const auto& track : tracks) {
        std::string label;
        // The name wins over the language. A track named " " with language "en" gives "en"; a
        // track with neither adds nothing.
        if (track.Name && !IsBlank(*track.Name)) {
            label = *track.Name;
        } else if (track.Language && !IsBlank(*track.Language)) {
            label = *track.Language;
        }
        if (!label.empty()) Join(labels, label);
    }
    if (labels.empty()) return std::nullopt;
    return TextFormat::Format(format, labels);
}

}  // namespace

int ScreenHeader::ContainerId() { return Id("screen_header"); }
int ScreenHeader::TitleLineId() { return Id("screen_header_title"); }
int ScreenHeader::EpisodeLineId() { return Id("screen_header_episode"); }
int ScreenHeader::DescriptionId() { return Id("screen_header_description"); }
int ScreenHeader::NoteLineId() { return Id("screen_header_note"); }

// For a root that already holds its content: a frame layout draws later children above earlier
// ones, so the header lies over the content, the panel over the header and the indicator on top.
void ScreenHeader::AddOverlays(Platform::FrameLayout& root, Platform::Context& context) {
    using Platform::FrameLayoutParams;
    using Platform::LayoutParams;
    auto headerParams = std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent,
                                                            Platform::Gravity::Bottom);
    headerParams->SetMargins(48, 0, 48, 36);
    root.AddView(CreateView(context), headerParams);
    root.AddView(StatusPanel::CreateView(context),
                 std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
    root.AddView(LoadingIndicator::CreateView(context),
                 std::make_shared<FrameLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent,
                                                     Platform::Gravity::Center));
}

// Unlike AddOverlays, this gives the header its own place above the content, so it does not cover
// it. The caller puts its fragment into the frame with containerId.
std::shared_ptr<Platform::View> ScreenHeader::CreateScreenLayout(Platform::Context& context, int containerId) {
    using Platform::LayoutParams;
    auto root = std::make_shared<Platform::FrameLayout>(&context);
    root->SetBackgroundColor(Platform::LeanbackStyle::Background);
    auto column = std::make_shared<Platform::LinearLayout>(&context, Platform::LinearLayout::Vertical);
    column->AddView(CreateView(context),
                    std::make_shared<Platform::LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));
    auto container = std::make_shared<Platform::FrameLayout>(&context);
    container->SetId(containerId);
    // Height 0 with weight 1 takes all the height that the header leaves. While the header is
    // Gone, the content fills the whole column.
    auto containerParams = std::make_shared<Platform::LinearLayoutParams>(LayoutParams::MatchParent, 0);
    containerParams->Weight = 1.0f;
    column->AddView(container, containerParams);
    root->AddView(column, std::make_shared<Platform::FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
    root->AddView(StatusPanel::CreateView(context),
                  std::make_shared<Platform::FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent,
                                                                Platform::Gravity::Center));
    root->AddView(LoadingIndicator::CreateView(context),
                  std::make_shared<Platform::FrameLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent,
                                                                Platform::Gravity::Center));
    return root;
}

std::shared_ptr<Platform::View> ScreenHeader::CreateView(Platform::Context& context) {
    using namespace Platform;
    auto container = std::make_shared<LinearLayout>(&context, LinearLayout::Vertical);
    container->SetId(ContainerId());
    container->SetPadding(DpToPx(48), DpToPx(20), DpToPx(48), DpToPx(8));
    // Captures by reference, which is fine because it is called only within this method. The order
    // of the calls below is the order on the screen.
    auto line = [&](int id, float size, ColorInt color, int maxLines, bool bold) {
        auto text = std::make_shared<TextView>(&context);
        text->SetId(id);
        text->SetTextSize(size);
        text->SetTextColor(color);
        text->SetMaxLines(maxLines);
        text->SetEllipsize(TruncateAt::End);
        if (bold) text->SetTypeface(Typeface::DefaultBold());
        auto params = std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent);
        params->BottomMargin = DpToPx(4);
        container->AddView(text, params);
    };
    line(TitleLineId(), 22, Color::White, 1, true);
    line(EpisodeLineId(), 16, 0xFFCFD8DC, 1, false);
    line(DescriptionId(), 15, 0xFFB0BEC5, 3, false);
    line(NoteLineId(), 14, 0xFF90A4AE, 1, false);
    // Starts hidden: an empty header takes no room, and the first FadeIn sees a view that is not
    // yet visible and runs its animation.
    container->SetVisibility(View::Gone);
    return container;
}

ScreenHeader::ScreenHeader(std::shared_ptr<Platform::View> container, std::shared_ptr<Platform::TextView> titleLine,
                           std::shared_ptr<Platform::TextView> episodeLine,
                           std::shared_ptr<Platform::TextView> description,
                           std::shared_ptr<Platform::TextView> noteLine)
    : m_container(std::move(container)),
      m_titleLine(std::move(titleLine)),
      m_episodeLine(std::move(episodeLine)),
      m_description(std::move(description)),
      m_noteLine(std::move(noteLine)) {
    // Only the container is required, since FadeIn and Hide use it without a test; each line view
    // may be null.
    if (!m_container) throw Core::ArgumentNullException("container");
}

std::shared_ptr<ScreenHeader> ScreenHeader::Attach(Platform::Activity* activity) {
    if (!activity) throw Core::ArgumentNullException("activity");
    auto container = activity->FindViewById(ContainerId());
    // A screen without the header layout gets null, not an exception, and ScreenOverlays relies on
    // that.
    if (!container) return nullptr;
    return std::make_shared<ScreenHeader>(container, activity->FindViewById<Platform::TextView>(TitleLineId()),
                                          activity->FindViewById<Platform::TextView>(EpisodeLineId()),
                                          activity->FindViewById<Platform::TextView>(DescriptionId()),
                                          activity->FindViewById<Platform::TextView>(NoteLineId()));
}

// Builds the line from left to right: name and year, running time, ratings, genres, group. A part
// whose value is missing is left out together with its separator.
std::string ScreenHeader::SummaryLine(const Core::CatalogTitle& title) {
    std::string line;
    const auto year = title.Year();
    line = year ? TextFormat::Format(UiTexts::HeaderNameYear(), title.Name(), *year) : title.Name();
    const auto episode = title.Episode();
    // The episode's own running time goes first; without an episode, or when it has none, the
    // title's value is used.
    std::optional<std::int32_t> runtime = episode && episode->RuntimeMinutes ? episode->RuntimeMinutes : title.RuntimeMinutes();
    if (runtime) Join(line, TextFormat::Format(UiTexts::HeaderRunningTime(), *runtime));
    const auto ratings = Core::CatalogTitle::GetRatings(title);
    // HasPair must hold before both values are read. The single fallback rating appears only when
    // the pair is not there.
    if (Core::TitleRatings::HasPair(ratings)) {
        // Rounding to one decimal turns 7.46 into 74.6, then 75, then 7.5.
        Join(line, TextFormat::Format(UiTexts::HeaderFirstRating(), Rounded(*ratings.First)));
        Join(line, TextFormat::Format(UiTexts::HeaderSecondRating(), Rounded(*ratings.Second)));
    } else if (ratings.Fallback) {
        Join(line, TextFormat::Format(UiTexts::HeaderRating(), Rounded(*ratings.Fallback)));
    }
    const auto genres = title.Genres();
    if (!genres.empty()) {
        std::string joined;
        // At most three genres: of five, the last two are left out. They are joined on their own
        // first and then added as one part.
        for (std::size_t i = 0; i < genres.size() && i < 3; ++i) Join(joined, genres[i]);
        Join(line, joined);
    }
    if (const auto group = title.Group()) Join(line, TextFormat::Format(UiTexts::HeaderGroup(), group->Name));
    return line;
}

// None for a title without an episode, which makes SetLine hide the line. An episode with a
// missing or empty name gets the shorter text with season and number only.
std::optional<std::string> ScreenHeader::EpisodeText(const Core::CatalogTitle& title) {
    const auto episode = title.Episode();
    if (!episode) return std::nullopt;
    if (episode->Name && !episode->Name->empty()) {
        return TextFormat::Format(UiTexts::HeaderSeasonEpisodeName(), episode->Season, episode->Episode, *episode->Name);
    }
    return TextFormat::Format(UiTexts::HeaderSeasonEpisode(), episode->Season, episode->Episode);
}

// Audio comes before subtitles. With only one of them there is a single line and no line break;
// with neither the result is none.
std::optional<std::string> ScreenHeader::DetailLines(const Core::MediaDetails& details) {
    std::string lines;
    for (const auto& line : {TrackLine(details.AudioTracks, UiTexts::HeaderAudioTracks()),
                             TrackLine(details.SubtitleTracks, UiTexts::HeaderSubtitleTracks())}) {
        if (!line) continue;
        if (!lines.empty()) lines += LineSeparator;
        lines += *line;
    }
    if (lines.empty()) return std::nullopt;
    return lines;
}

// Each call sets all four lines, so nothing remains from an earlier title or from ShowDetail.
void ScreenHeader::ShowStatus(const Core::CatalogTitle* title, const std::optional<std::string>& note) {
    if (!title) throw Core::ArgumentNullException("title");
    if (m_titleLine) m_titleLine->SetText(SummaryLine(*title));
    SetLine(m_episodeLine, EpisodeText(*title));
    const std::string description = title->Description();
    // SetLine hides only missing or empty text, so a description made of spaces is turned into
    // none here.
    SetLine(m_description, IsBlank(description) ? std::nullopt : std::optional<std::string>(description));
    SetLine(m_noteLine, note);
    FadeIn();
}

// Shows a file by its name instead of a catalogue title. An empty name is refused in the same way
// as missing details.
void ScreenHeader::ShowDetail(const std::string& name, const Core::MediaDetails* details) {
    if (name.empty()) throw Core::ArgumentNullException("name");
    if (!details) throw Core::ArgumentNullException("details");
    if (m_titleLine) {
        std::string line = name;
        // The label is optional; without one the line is the bare name.
        if (auto label = Core::MediaLabel::FromDetails(*details); label && !label->empty()) Join(line, *label);
        m_titleLine->SetText(line);
    }
    // The episode and note lines may still show the last title, so they are hidden explicitly.
    SetLine(m_episodeLine, std::nullopt);
    // The track lines take the place of the description, the one line view that allows more than
    // one row.
    SetLine(m_description, DetailLines(*details));
    SetLine(m_noteLine, std::nullopt);
    FadeIn();
}

void ScreenHeader::FadeIn() {
    // A header that is already visible only gets its new texts; starting again from alpha 0 would
    // make it blink on every change of title.
    if (m_container->GetVisibility() == Platform::View::Visible) return;
    // Alpha goes to 0 before the view becomes visible, otherwise it could show at full strength
    // before the fade.
    m_container->SetAlpha(0.0f);
    m_container->SetVisibility(Platform::View::Visible);
    m_container->Animate().Alpha(1.0f).SetDuration(FadeDuration).Start();
}

// Does nothing when the header is not visible. The view becomes Gone only in the end action, since
// doing it at once would cut off the fade.
void ScreenHeader::Hide() {
    if (m_container->GetVisibility() != Platform::View::Visible) return;
    // The end action holds the view weakly, so a running animation does not keep it alive after
    // its screen has gone.
    std::weak_ptr<Platform::View> weak = m_container;
    m_container->Animate()
        .Alpha(0.0f)
        .SetDuration(FadeDuration)
        .WithEndAction([weak] {
            if (auto container = weak.lock()) container->SetVisibility(Platform::View::Gone);
        })
        .Start();
}

// Details are asked first, and the file name is used only when they are missing or give no label.
// None when neither source gives one.
std::optional<std::string> ScreenHeader::ReadCoreStatus(const std::optional<Core::MediaDetails>& details,
                                                        const std::optional<std::string>& fileName) {
    if (details) {
        if (auto label = Core::MediaLabel::FromDetails(details); label && !label->empty()) return label;
    }
    if (fileName && !fileName->empty()) {
        if (auto label = Core::FileNameFacts::MediaLabelOf(*fileName); label && !label->empty()) return label;
    }
    return std::nullopt;
}

// ---- overlays ----

ScreenOverlays ScreenOverlays::Find(Platform::Activity* activity) {
    // The views are looked up once, so this has to run after the content view is set. An overlay
    // may be null, and the methods below test for that.
    return ScreenOverlays{StatusPanel::Find(activity), ScreenHeader::Attach(activity),
                          LoadingIndicator::Find(activity)};
}

void ScreenOverlays::ShowStatus(const std::string& title, const std::optional<std::string>& detail) const {
    if (Status) Status->Show(title, detail);
}

void ScreenOverlays::HideStatus() const {
    if (Status) Status->Hide();
}

// The lease is handed to the caller; a screen without an indicator gives none, so callers must
// accept that.
std::optional<LoadingIndicatorLease> ScreenOverlays::ShowBusy() const {
    if (!Busy) return std::nullopt;
    return Busy->Show();
}

// A null title hides the header here, whereas the header's own ShowStatus throws for it. The test
// above that call keeps the two apart.
void ScreenOverlays::ShowTitle(const Core::CatalogTitle* title, const std::optional<std::string>& note) const {
    if (!Header) return;
    if (!title) {
        Header->Hide();
        return;
    }
    Header->ShowStatus(title, note);
}

}  // namespace Tavro::App
