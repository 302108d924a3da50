/*
 * Checks the header that describes a title or a media file on a screen: the summary it composes,
 * the lines it shows or collapses, its fade and the short core status. A small activity builds the
 * header view, Attach binds a ScreenHeader to it, ShowStatus and ShowDetail fill the lines, and
 * Hide takes the header away. SummaryLine and ReadCoreStatus are static and need no screen. Texts
 * and number formats depend on the culture, so the fixture fixes both to en-US before each test.
 */
#include <gtest/gtest.h>

#include "app/catalogue/ScreenHeader.h"
#include "core/Errors.h"
#include "core/catalogue/CatalogTitle.h"
#include "platform/app/Activity.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/app/Intent.h"
#include "platform/os/Culture.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/view/View.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/TextView.h"
#include "resources/UiTexts.h"

namespace Tavro::App {
namespace {

using Core::CatalogTitle;
using Core::CatalogTitleVariant;

// An id and a name are filled in only where the case left them empty, so a case lists just the
// parts it is about and the expected lines begin with Dune.
CatalogTitle Title(CatalogTitleVariant variant) {
    if (variant.Id.empty()) variant.Id = "t1";
    if (variant.Name.empty()) variant.Name = "Dune";
    return CatalogTitle({variant});
}

// A screen whose layout holds the header (or not).
class HeaderScreen : public Platform::Activity {
public:
    // The platform creates the activity by its registered name, so a test cannot pass this in. It
    // has to be set before Start, and TearDown puts it back for the next test.
    static inline bool WithHeader = true;
    void OnCreate(const Platform::Bundle* saved) override {
        Activity::OnCreate(saved);
        auto frame = std::make_shared<Platform::FrameLayout>(this);
        if (WithHeader) frame->AddView(ScreenHeader::CreateView(*this));
        SetContentView(frame);
    }
};

class ScreenHeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // There are two settings: this one chooses the language of the texts, while the platform
        // culture below decides how numbers are written.
        Resources::UiTexts::SetCultureSource([] { return std::string("en-US"); });
        Platform::Culture::SetCurrent("en-US");
        Platform::ActivityRegistry::Instance().RegisterActivity<HeaderScreen>("HeaderScreen");
    }
    void TearDown() override {
        Resources::UiTexts::SetCultureSource(nullptr);
        HeaderScreen::WithHeader = true;
    }

    // Returns null when the layout has no header. The activity is kept in the fixture because Text
    // and Visibility look their views up there, so neither may be called before Start.
    std::shared_ptr<ScreenHeader> Start() {
        screen = harness.StartActivity(Platform::Intent(nullptr, "HeaderScreen"));
        return ScreenHeader::Attach(screen.get());
    }
    std::string Text(int id) const { return screen->FindViewById<Platform::TextView>(id)->GetText(); }
    int Visibility(int id) const { return screen->FindViewById(id)->GetVisibility(); }

    Platform::Testing::PlatformHarness harness;
    std::shared_ptr<Platform::Activity> screen;
};

TEST_F(ScreenHeaderTest, TheSummaryLineTakesOnlyThePartsATitleHas) {
    using Core::TitleRatings;
    struct Case {
        const char* name;
        CatalogTitleVariant variant;
        std::string expected;
    };
    // Genres stop after three. A rating with both 7.84 and 81 is shown as the pair, rounded to
    // 7.8; when one of them is missing the third value is used alone, so 75 is dropped and 6.0 is
    // written as 6. An episode's own runtime, 42, wins over the title's 50, which is used only
    // when the episode has none.
    const std::vector<Case> cases = {
        {"bare", {}, "Dune"},
        {"year and runtime", {.Year = 2021, .RuntimeMinutes = 155}, "Dune (2021) · 155 min"},
        {"five genres", {.Genres = {"A", "B", "C", "D", "E"}}, "Dune · A · B · C"},
        {"three genres", {.Genres = {"A", "B", "C"}}, "Dune · A · B · C"},
        {"pair wins over fallback", {.Ratings = TitleRatings{7.84, 81, 6.0}}, "Dune · ★ 7.8 · 81 % of viewers"},
        {"fallback alone", {.Ratings = TitleRatings{std::nullopt, 75, 6.0}}, "Dune · ★ 6"},
        {"episode without runtime", {.RuntimeMinutes = 50, .Episode = Core::TitleEpisode{1, 2, std::nullopt, std::nullopt}},
         "Dune · 50 min"},
        {"episode runtime wins", {.RuntimeMinutes = 50, .Episode = Core::TitleEpisode{1, 2, "Pilot", 42}}, "Dune · 42 min"},
        {"group", {.Group = Core::TitleGroup{"g", "Saga"}}, "Dune · Collection: Saga"},
    };
    for (const auto& c : cases) EXPECT_EQ(ScreenHeader::SummaryLine(Title(c.variant)), c.expected) << c.name;

    // Only the number format changes to a decimal comma. The words stay English because the source
    // of the texts is still en-US.
    Platform::Culture::SetCurrent("cs-CZ");
    EXPECT_EQ(ScreenHeader::SummaryLine(Title({.Ratings = TitleRatings{7.84, 81, std::nullopt}})), "Dune · ★ 7,8 · 81 % of viewers");
}

TEST_F(ScreenHeaderTest, EpisodeDescriptionAndNoteLinesShowOnlyWithContent) {
    auto header = Start();
    ASSERT_TRUE(header);
    // A description made of spaces counts as missing, and an episode with an empty name is shown
    // by its numbers alone.
    const auto series = Title({.Description = "   ", .Episode = Core::TitleEpisode{2, 5, "", std::nullopt}});
    header->ShowStatus(&series, std::nullopt);
    EXPECT_EQ(Text(ScreenHeader::EpisodeLineId()), "Season 2, episode 5");
    EXPECT_EQ(Visibility(ScreenHeader::DescriptionId()), Platform::View::Gone);
    EXPECT_EQ(Visibility(ScreenHeader::NoteLineId()), Platform::View::Gone);

    const auto film = Title({.Description = "A desert planet.", .Episode = std::nullopt});
    // The second call reuses the same header, so the episode line left by the series has to be
    // collapsed again and not just left unset.
    header->ShowStatus(&film, std::string("1080p H.264"));
    EXPECT_EQ(Visibility(ScreenHeader::EpisodeLineId()), Platform::View::Gone);
    EXPECT_EQ(Text(ScreenHeader::DescriptionId()), "A desert planet.");
    EXPECT_EQ(Text(ScreenHeader::NoteLineId()), "1080p H.264");
    EXPECT_THROW(header->ShowStatus(nullptr, std::nullopt), Core::ArgumentNullException);
}

TEST_F(ScreenHeaderTest, DetailModeListsTrackLabelsAndSkipsBlankOnes) {
    auto header = Start();
    Core::MediaDetails details;
    // A label is the track's name, or its language code when there is no name. The second track
    // has only blanks in both and is skipped without leaving a separator.
    details.AudioTracks = {{1, "ces", "Czech", std::nullopt}, {2, "  ", " ", std::nullopt}, {3, "eng", std::nullopt, std::nullopt}};
    header->ShowDetail("Dune.2021.mkv", &details);
    EXPECT_EQ(Text(ScreenHeader::DescriptionId()), "Audio: Czech · eng");
    Core::MediaDetails blank;
    blank.SubtitleTracks = {{1, " ", "", std::nullopt}};
    // With no usable label the whole line goes, instead of showing a bare prefix or the audio line
    // of the previous call.
    header->ShowDetail("Dune.2021.mkv", &blank);
    EXPECT_EQ(Visibility(ScreenHeader::DescriptionId()), Platform::View::Gone);
    EXPECT_EQ(Visibility(ScreenHeader::EpisodeLineId()), Platform::View::Gone);
}

TEST_F(ScreenHeaderTest, FadesInOnceAndOutToGone) {
    auto header = Start();
    auto container = screen->FindViewById(ScreenHeader::ContainerId());
    EXPECT_EQ(container->GetVisibility(), Platform::View::Gone);
    header->Hide();  // hiding a hidden header does nothing
    EXPECT_EQ(container->GetVisibility(), Platform::View::Gone);

    const auto title = Title({});
    header->ShowStatus(&title, std::nullopt);
    EXPECT_EQ(container->GetVisibility(), Platform::View::Visible);
    // The clock of the harness is moved past the end of the fade, so full opacity can be checked
    // without real waiting.
    harness.Advance(std::chrono::milliseconds(300));
    EXPECT_FLOAT_EQ(container->GetAlpha(), 1.0f);
    header->ShowStatus(&title, std::string("note"));  // already shown: texts only
    // Read without advancing the clock: a fade started anew by the second call would show here as
    // an alpha below 1.
    EXPECT_FLOAT_EQ(container->GetAlpha(), 1.0f);

    header->Hide();
    harness.Advance(std::chrono::milliseconds(300));
    // The container becomes Gone at the end of the fade, so this is checked only after the time
    // has been moved on.
    EXPECT_EQ(container->GetVisibility(), Platform::View::Gone);
}

TEST_F(ScreenHeaderTest, ALayoutWithoutAHeaderGivesNone) {
    HeaderScreen::WithHeader = false;
    // A layout without a header is an accepted case and gives null, while a null activity is a
    // caller's error and throws.
    EXPECT_FALSE(Start());
    EXPECT_THROW(ScreenHeader::Attach(nullptr), Core::ArgumentNullException);
}

TEST_F(ScreenHeaderTest, TheCoreStatusComesFromTheDetailsElseTheFileName) {
    EXPECT_FALSE(ScreenHeader::ReadCoreStatus(std::nullopt, std::string()));
    EXPECT_FALSE(ScreenHeader::ReadCoreStatus(std::nullopt, std::nullopt));
    // Without details the file name alone is enough to give a status.
    EXPECT_TRUE(ScreenHeader::ReadCoreStatus(std::nullopt, std::string("Dune.2021.1080p.x265.mkv")));
    Core::MediaDetails details;
    details.Video = Core::VideoTrackDetails{};
    // Only the width is set. It has to give 2160p although the file name says 1080p, which shows
    // that the details win over the name.
    details.Video->Width = 3840;
    const auto fromDetails = ScreenHeader::ReadCoreStatus(details, std::string("Dune.2021.1080p.x265.mkv"));
    ASSERT_TRUE(fromDetails);
    EXPECT_NE(fromDetails->find("2160p"), std::string::npos) << *fromDetails;
}

}  // namespace
}  // namespace Tavro::App
