/*
 * Checks the information text of a title, the menu rows built from its group and credits, and the
 * dialogs that present them. The text is tested without a running screen, by filling one variant
 * per case and comparing the complete result. The menu tests need Start first, because entries and
 * dialogs work on the screen. Showing a menu by id adds a lookup in front, and each way that
 * lookup can miss must end in the same message.
 */
#include <gtest/gtest.h>

#include "app/catalogue/TitleGridActivity.h"
#include "app/catalogue/TitleMenus.h"
#include "app/tests/catalogue/CatalogueFixture.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "platform/content/Resources.h"
#include "resources/UiTexts.h"

namespace Tavro::App {
namespace {

using Resources::UiTexts;

class TitleMenusTest : public TestSupport::CatalogueFixture {};

// Expected values use the same text resources as the code under test, so the cases check which
// text and number are chosen, not the wording.
std::string Runtime(int minutes) { return TextFormat::Format(UiTexts::HeaderRunningTime(), minutes); }

TEST_F(TitleMenusTest, TheInformationTextHasItsLinesInOrderAndOnlyWithContent) {
    // Items within a line are joined by this separator and lines by a newline; neither may appear
    // beside missing content.
    const std::string sep = " · ";
    struct Case {
        const char* name;
        std::function<void(Core::CatalogTitleVariant&)> fill;
        TitleMenus::ExtraLines extra;
        std::string expected;
    };
    // With both ratings present the fallback of 5.0 is left out, and 7.84 must read like 7.8. With
    // only the first, 7.0, the line shows the fallback of 6.5 instead.
    const Case cases[] = {
        {"nothing", [](Core::CatalogTitleVariant&) {}, std::nullopt, ""},
        {"year only", [](Core::CatalogTitleVariant& v) { v.Year = 1999; }, std::nullopt, "1999"},
        {"title running time",
         [](Core::CatalogTitleVariant& v) {
             // Year and running time share one line, so this gives the year, the separator and 120
             // minutes.
             v.Year = 2001;
             v.RuntimeMinutes = 120;
         },
         std::nullopt, "2001" + sep + Runtime(120)},
        {"episode running time wins",
         [](Core::CatalogTitleVariant& v) {
             // The episode's 42 minutes replace the title's 50. With no year, the line starts
             // directly with the running time, and the episode gets a line of its own.
             v.RuntimeMinutes = 50;
             v.Episode = Core::TitleEpisode{.Season = 2, .Episode = 5, .Name = std::string("Pilot"), .RuntimeMinutes = 42};
         },
         std::nullopt,
         Runtime(42) + "\n" + TextFormat::Format(UiTexts::HeaderSeasonEpisodeName(), 2, 5, std::string("Pilot"))},
        {"unnamed episode",
         [](Core::CatalogTitleVariant& v) { v.Episode = Core::TitleEpisode{.Season = 1, .Episode = 3}; }, std::nullopt,
         TextFormat::Format(UiTexts::HeaderSeasonEpisode(), 1, 3)},
        {"rating pair",
         [](Core::CatalogTitleVariant& v) { v.Ratings = Core::TitleRatings{.First = 7.84, .Second = 91.0, .Fallback = 5.0}; },
         std::nullopt,
         TextFormat::Format(UiTexts::HeaderFirstRating(), 7.8) + sep + TextFormat::Format(UiTexts::HeaderSecondRating(), 91.0)},
        {"rating fallback",
         [](Core::CatalogTitleVariant& v) { v.Ratings = Core::TitleRatings{.First = 7.0, .Fallback = 6.5}; }, std::nullopt,
         TextFormat::Format(UiTexts::HeaderRating(), 6.5)},
        {"lists, genres and extra lines",
         [](Core::CatalogTitleVariant& v) {
             // Sets every part of this case's text in the order expected: description, countries
             // from ListA, languages from ListB, genres, then the extra lines unchanged at the
             // end.
             v.Description = "A story.";
             v.ListA = {"Czechia", "Slovakia"};
             v.ListB = {"Czech"};
             v.Genres = {"Drama", "Comedy"};
         },
         std::vector<std::string>{"File: a.mkv", "Size: 1 GB"},
         "A story.\n" + std::string(UiTexts::TitleMenuCountriesLabel()) + ": Czechia" + sep + "Slovakia\n" +
             std::string(UiTexts::TitleMenuLanguagesLabel()) + ": Czech\n" + std::string(UiTexts::TitleMenuGenresLabel()) +
             ": Drama" + sep + "Comedy\nFile: a.mkv\nSize: 1 GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Core::CatalogTitleVariant variant;
        // Id and name are set in each case but never show in the text: the "nothing" case expects
        // an empty string.
        variant.Id = "ct:1";
        variant.Name = "Name";
        c.fill(variant);
        const auto title = TestSupport::MakeTitle(variant);
        EXPECT_EQ(TitleMenus::BuildInfoText(&title, c.extra), c.expected);
    }
    // A null title is an error, while a title without details just gives empty text.
    EXPECT_THROW(TitleMenus::BuildInfoText(nullptr), Core::ArgumentNullException);
}

TEST_F(TitleMenusTest, TheEntriesOpenTheGridOfTheGroupAndOfEachCredit) {
    Start();
    Core::CatalogTitleVariant variant;
    variant.Id = "ct:1";
    variant.Name = "Film";
    variant.Group = Core::TitleGroup{"g7", "Trilogy"};
    variant.Credits = {{"p1", "Anna"}, {"p2", "Ben"}};
    const auto title = TestSupport::MakeTitle(variant);
    // The group comes first and the credits follow in their own order: one group and two credits
    // make three entries.
    auto entries = TitleMenus::BuildMenuEntries(screen.get(), title);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].first, (ChoiceItem{Platform::Resources::DrawableIcMenuGallery,
                                            TextFormat::Format(UiTexts::TitleMenuGroupTitles(), std::string("Trilogy"))}));
    EXPECT_EQ(entries[1].first, (ChoiceItem{Platform::Resources::DrawableIcMenuSearch, "Anna"}));
    EXPECT_EQ(entries[2].first, (ChoiceItem{Platform::Resources::DrawableIcMenuSearch, "Ben"}));
    for (auto& entry : entries) entry.second();
    const auto grids = Started(TitleGridActivity::ClassName);
    ASSERT_EQ(grids.size(), 3u);
    // Mode 1 goes with the group and mode 2 with a credit. A missing mode reads as -1 below, which
    // matches neither.
    const std::tuple<int, const char*, const char*> expected[] = {{1, "g7", "Trilogy"}, {2, "p1", "Anna"}, {2, "p2", "Ben"}};
    for (std::size_t i = 0; i < grids.size(); ++i) {
        EXPECT_EQ(grids[i].GetIntExtra(TitleGridActivity::TitleGridModeExtra, -1), std::get<0>(expected[i]));
        EXPECT_EQ(grids[i].GetStringExtra(TitleGridActivity::TitleGridKeyExtra), std::get<1>(expected[i]));
        EXPECT_EQ(grids[i].GetStringExtra(TitleGridActivity::TitleGridTitleExtra), std::get<2>(expected[i]));
    }

    // Without group and credits the list is empty, which is what makes the item menu show its
    // information alone.
    variant.Group.reset();
    variant.Credits.clear();
    EXPECT_TRUE(TitleMenus::BuildMenuEntries(screen.get(), TestSupport::MakeTitle(variant)).empty());
}

TEST_F(TitleMenusTest, AMenuWithoutEntriesIsTheInformationAlone) {
    Start();
    Core::CatalogTitleVariant variant;
    variant.Id = "ct:1";
    variant.Name = "Film";
    variant.Year = 1999;
    // ShowItemMenu takes a pointer, so the title is kept in a named variable that outlives the
    // call.
    const auto plain = TestSupport::MakeTitle(variant);
    TitleMenus::ShowItemMenu(screen.get(), &plain);
    auto dialog = harness->ShownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Title(), std::optional<std::string>("Film"));
    EXPECT_EQ(dialog->Message(), std::optional<std::string>("1999"));
    // The text is the dialog's plain message here, with no list built around it.
    EXPECT_EQ(dialog->CustomView(), nullptr);
    // Closed so that the next ShownDialog returns the second menu.
    dialog->Dismiss();

    // With entries: the rows follow the information; choosing one opens its grid.
    variant.Credits = {{"p1", "Anna"}};
    const auto credited = TestSupport::MakeTitle(variant);
    TitleMenus::ShowItemMenu(screen.get(), &credited);
    dialog = harness->ShownDialog();
    ASSERT_EQ(Icons(dialog), std::vector<int>{Platform::Resources::DrawableIcMenuSearch});
    // The information takes position 0 of the list, so the only entry is at position 1, although
    // Icons reports a single icon.
    std::dynamic_pointer_cast<Platform::ListView>(dialog->CustomView())->PerformItemClick(1);
    EXPECT_EQ(Started(TitleGridActivity::ClassName).size(), 1u);
    EXPECT_THROW(TitleMenus::ShowItemMenu(nullptr, &credited), Core::ArgumentNullException);
    EXPECT_THROW(TitleMenus::ShowItemMenu(screen.get(), nullptr), Core::ArgumentNullException);
}

TEST_F(TitleMenusTest, TheMenuForAnIdLooksTheTitleUpOrSaysItIsUnavailable) {
    struct Case {
        const char* name;
        bool lookup;
        bool fails;
        const char* id;
        // True expects the item menu, false the unavailable message.
        bool menu;
    } cases[] = {
        {"found", true, false, "ct:1", true},
        {"unknown id", true, false, "ct:404", false},
        {"no lookup", false, false, "ct:1", false},
        {"lookup failure", true, true, "ct:1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on a new host with new fakes, so a dialog or a failure from the
        // previous one cannot decide the result.
        screen.reset();
        app.reset();
        Restart();
        metadata = std::make_shared<Core::Testing::FakeMetadataProvider>();
        // The title is present in every case, so a miss comes from the id, the absent lookup or
        // the failure, not from an empty catalogue.
        metadata->AddTitle(TestSupport::MakeTitle("ct:1", "Looked up"));
        if (c.fails) metadata->SetFailure("GetTitleMediaAsync", std::make_exception_ptr(Core::HttpRequestException("down")));
        withLookup = c.lookup;
        Start();
        auto task = TitleMenus::ShowItemMenuForIdAsync(screen.get(), c.id, "Shown name");
        ASSERT_TRUE(Finish(task));
        // A failed lookup is reported by the dialog alone; the task still completes without an
        // error.
        EXPECT_TRUE(task.IsCompletedSuccessfully());
        auto dialog = harness->ShownDialog();
        ASSERT_TRUE(dialog);
        if (c.menu) {
            // The name found by the lookup replaces the one passed in. The passed name heads the
            // dialog only when there is no title to show.
            EXPECT_EQ(dialog->Title(), std::optional<std::string>("Looked up"));
        } else {
            EXPECT_EQ(dialog->Title(), std::optional<std::string>("Shown name"));
            EXPECT_EQ(dialog->Message(), std::optional<std::string>(std::string(UiTexts::TitleMenuDetailsUnavailable())));
        }
    }
}

}  // namespace
}  // namespace Tavro::App
