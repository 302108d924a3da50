/*
 * Checks the models behind the cards: watch progress, the choice of image and subtitle, numbers
 * read from file names, and the wrapper objects that carry a model as a row item. Small builders
 * make a film, an episode or a file, and the tests compare what the model's getters return. The
 * fixture pins the culture before each test because the expected texts are English.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <typeinfo>

#include "app/tests/uikit/UiKitTestSupport.h"
#include "app/uikit/CardObjects.h"
#include "app/uikit/DetailCardModel.h"
#include "app/uikit/MediaCardInfo.h"
#include "app/uikit/StreamItemCardModel.h"
#include "app/uikit/TitleCardModel.h"
#include "core/Errors.h"
#include "core/search/FileNameFacts.h"
#include "core/testing/InMemoryStreamItem.h"
#include "platform/os/Culture.h"

namespace Tavro::App::Tests {
namespace {

using namespace std::chrono_literals;
using Core::CatalogTitle;
using Core::CatalogTitleVariant;
using Core::Testing::InMemoryStreamItem;

// The single variant has no episode, which is why the detail card test can also use this builder
// for a title that must be refused.
CatalogTitle Title(std::optional<std::string> poster, std::optional<std::string> backdrop,
                   std::optional<std::int32_t> year = std::nullopt) {
    CatalogTitleVariant variant;
    variant.Id = "tt1";
    variant.Name = "Amber Tide";
    variant.PosterUri = std::move(poster);
    variant.BackdropUri = std::move(backdrop);
    variant.Year = year;
    return CatalogTitle({variant});
}

CatalogTitle Episode(std::optional<std::string> name, std::optional<std::int32_t> minutes) {
    CatalogTitleVariant variant;
    variant.Id = "tt2";
    variant.Name = "Dusk Harbour";
    variant.BackdropUri = "https://img.example/backdrop.jpg";
    // Season 2, episode 5: the source of S02E05 in the subtitles and of Episode 5 when the name is
    // missing or blank.
    variant.Episode = Core::TitleEpisode{2, 5, std::move(name), minutes};
    return CatalogTitle({variant});
}

std::shared_ptr<const Core::IStreamItem> Item(std::string name = "Amber.Tide.2016.1080p.mkv") {
    return std::make_shared<InMemoryStreamItem>("key-1", std::move(name), 1536, "https://files.example/amber.mkv");
}

class CardModelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Expected strings such as Watched and 42 min must not depend on the culture of the
        // machine running the tests.
        Resources::UiTexts::SetCultureSource([] { return std::string("en-US"); });
        Platform::Culture::SetCurrent("en-US");
    }
    // The source is static state shared by the whole process, so it is taken out again before
    // another test runs.
    void TearDown() override { Resources::UiTexts::SetCultureSource(nullptr); }
};

TEST_F(CardModelsTest, ProgressIsPositionOverDurationHeldToZeroToOne) {
    struct Case {
        std::chrono::milliseconds position, duration;
        double progress;
    };
    // 50 / 40 is 1.25 and is cut to 1. 10 / 40 stays 0.25. A duration of zero or less gives 0
    // instead of a division, and a negative position is raised to 0.
    const Case cases[] = {
        {50min, 40min, 1.0},
        {10min, 40min, 0.25},
        {10min, 0ms, 0.0},
        {10min, -5min, 0.0},
        {-3min, 40min, 0.0},
    };
    for (const auto& c : cases) {
        Core::WatchHistoryEntry entry;
        entry.FileName = "a.mkv";
        entry.Position = c.position;
        entry.Duration = c.duration;
        MediaCardInfo info(entry, std::nullopt, std::nullopt, 0);
        EXPECT_DOUBLE_EQ(info.Progress(), c.progress) << c.position.count() << " / " << c.duration.count();
    }
}

TEST_F(CardModelsTest, HistoryCardCarriesTheEntryAndItsArtwork) {
    Core::WatchHistoryEntry entry;
    entry.FileName = "Amber.Tide.2016.mkv";
    entry.Image1 = "poster.jpg";
    entry.Image2 = "backdrop.jpg";
    // The extra title has a poster of its own, yet the card must show the entry's second image:
    // the history entry's artwork comes first.
    const auto extra = Title("p", std::nullopt);
    MediaCardInfo info(entry, std::nullopt, extra, 2);
    EXPECT_EQ(info.Title(), "Amber.Tide.2016.mkv");
    EXPECT_EQ(info.ImageUrl(), std::optional<std::string>("backdrop.jpg"));
    EXPECT_EQ(info.Extra(), extra);
    EXPECT_EQ(info.Mark(), 2);
    // Compared with the static builder and not with a fixed text, so this proves that the card
    // uses the builder but says nothing about its wording.
    EXPECT_EQ(info.ContentText(), MediaCardInfo::BuildContentText(entry, std::nullopt));
}

TEST_F(CardModelsTest, TitleCardSubtitleIsTheGivenOneElseTheYearElseEmpty) {
    // An empty subtitle that is given differs from none at all: it stays empty although the title
    // has a year, while leaving it out brings up 2016.
    EXPECT_EQ(TitleCardModel(Title("p", "b", 2016), 0, std::string()).Subtitle(), "");
    EXPECT_EQ(TitleCardModel(Title("p", "b", 2016), 0, std::string("Continue")).Subtitle(), "Continue");
    EXPECT_EQ(TitleCardModel(Title("p", "b", 2016), 0).Subtitle(), "2016");
    EXPECT_EQ(TitleCardModel(Title("p", "b"), 0).Subtitle(), "");
    const TitleCardModel model(Title("p", "b", 1999), 1);
    EXPECT_EQ(model.Name(), "Amber Tide");
    EXPECT_EQ(model.Mark(), 1);
}

TEST_F(CardModelsTest, ImageUrlIsTheBackdropThenThePoster) {
    EXPECT_EQ(TitleCardModel(Title("poster", "backdrop"), 0).ImageUrl(), std::optional<std::string>("backdrop"));
    EXPECT_EQ(TitleCardModel(Title("poster", std::nullopt), 0).ImageUrl(), std::optional<std::string>("poster"));
    // With neither picture the result is no value, not an empty string, so callers can test for it
    // directly.
    EXPECT_EQ(TitleCardModel(Title(std::nullopt, std::nullopt), 0).ImageUrl(), std::nullopt);

    StreamItemCardModel file(Item());
    EXPECT_EQ(file.ImageUrl(), std::nullopt);  // never the file's own link
    // The title arrives after construction and may be set again; the image follows the latest one,
    // here from the poster to the backdrop.
    file.SetTitle(Title("poster", std::nullopt));
    EXPECT_EQ(file.ImageUrl(), std::optional<std::string>("poster"));
    file.SetTitle(Title("poster", "backdrop"));
    EXPECT_EQ(file.ImageUrl(), std::optional<std::string>("backdrop"));
}

TEST_F(CardModelsTest, FileCardReadsItsItemOnceAndStartsWithoutDuplicates) {
    StreamItemCardModel model(Item());
    EXPECT_EQ(model.Name(), "Amber.Tide.2016.1080p.mkv");
    // The builder gives the item 1536 bytes, and 1536 / 1024 is 1.5.
    EXPECT_EQ(model.SizeText(), "1.5 KB");
    EXPECT_EQ(model.Link(), std::optional<std::string>("https://files.example/amber.mkv"));
    EXPECT_TRUE(model.Duplicates().empty());
    EXPECT_FALSE(model.IsPasswordProtected());
    model.SetDuplicates({Item("b.mkv"), Item("c.mkv")});
    EXPECT_EQ(model.Duplicates().size(), 2u);
    // A null item is refused in the constructor, so a model that exists has had an item to read
    // its name, size and link from.
    EXPECT_THROW(StreamItemCardModel(nullptr), Core::ArgumentNullException);
}

TEST_F(CardModelsTest, FileCardAsksTheCoreForKindAndNumbers) {
    StreamItemCardModel model(Item("Dusk.Harbour.S02E05.720p.mkv"));
    ASSERT_TRUE(model.ParsedNumbers());
    // S02E05 in the name becomes the pair 2, 5, season first.
    EXPECT_EQ(*model.ParsedNumbers(), (Core::NumberPair{2, 5}));
    // No kind has been set on this model yet, and without one nothing matches.
    EXPECT_FALSE(model.MatchesKind());
    StreamItemCardModel sample(Item("Dusk.Harbour.sample.mkv"));
    // The word sample in the name fits the extras kind but not the camera kind, so the answer must
    // follow the kind set last.
    sample.SetKind(Core::FileNameFacts::ExtrasKind);
    EXPECT_TRUE(sample.MatchesKind());
    sample.SetKind(Core::FileNameFacts::CameraKind);
    EXPECT_FALSE(sample.MatchesKind());
    // The last argument marks the item as protected; Item() leaves it out, which is why the
    // ordinary file card reports false.
    auto locked = std::make_shared<InMemoryStreamItem>("k", "x.mkv", 1, std::nullopt, true);
    EXPECT_TRUE(StreamItemCardModel(locked).IsPasswordProtected());
}

TEST_F(CardModelsTest, DetailCardRejectsAMissingTitleAndATitleWithoutEpisode) {
    // A plain try block stands in for EXPECT_THROW because the parameter name of the exception is
    // checked as well. FAIL() right after the constructor catches the case where nothing is
    // thrown.
    try {
        DetailCardModel(std::nullopt, 0);
        FAIL();
    } catch (const Core::ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "title");
    }
    try {
        DetailCardModel(Title("p", "b"), 0);
        // The null exception is caught ahead of the general one. Behind it, a title that is
        // present but wrongly reported as missing could pass unnoticed.
        FAIL();
    } catch (const Core::ArgumentNullException&) {
        FAIL() << "a title without an episode is no missing title";
    } catch (const Core::ArgumentException& error) {
        EXPECT_EQ(error.ParamName(), "title");
    }
}

TEST_F(CardModelsTest, DetailCardTexts) {
    struct Case {
        std::optional<std::string> name;
        std::optional<std::int32_t> minutes;
        Core::CardMark mark;
        std::string headline, subtitle;
    };
    // A name that is missing, empty or only spaces falls back to the episode number. The subtitle
    // joins just the parts that apply: zero minutes are dropped like unknown ones, mark 1 adds
    // Watched, mark 2 adds In progress, and mark 3 adds nothing. So no name, 42 minutes and mark 1
    // give S02E05 · 42 min · Watched.
    const Case cases[] = {
        {"The Pier", std::nullopt, 0, "The Pier", "S02E05"},
        {"The Pier", 42, 0, "The Pier", "S02E05 · 42 min"},
        {"The Pier", 0, 0, "The Pier", "S02E05"},
        {std::string("   "), std::nullopt, 0, "Episode 5", "S02E05"},
        {std::string(), std::nullopt, 0, "Episode 5", "S02E05"},
        {std::nullopt, 42, 1, "Episode 5", "S02E05 · 42 min · Watched"},
        {"The Pier", std::nullopt, 2, "The Pier", "S02E05 · In progress"},
        {"The Pier", std::nullopt, 3, "The Pier", "S02E05"},
    };
    for (const auto& c : cases) {
        const DetailCardModel model(Episode(c.name, c.minutes), c.mark);
        EXPECT_EQ(model.Headline(), c.headline);
        EXPECT_EQ(model.Subtitle(), c.subtitle);
        EXPECT_EQ(model.ImageUrl(), std::optional<std::string>("https://img.example/backdrop.jpg"));
        EXPECT_EQ(model.Episode().Episode, 5);
    }
}

TEST_F(CardModelsTest, WrappersAreTheirOwnClassesAndHoldTheirModel) {
    const ActionItemObject action(ActionItem{"id", "Title"});
    const LabeledEntryObject entry(LabeledEntry{"query", 1});
    const ListEntryObject listEntry(CategoryEntry{"Drama"});
    EXPECT_EQ(action.Model().Id, "id");
    EXPECT_EQ(entry.Model().Mark, 1);
    EXPECT_EQ(listEntry.Model(), CategoryEntry{"Drama"});
    // Each wrapper needs a class of its own, because an item in a row is told apart by its type
    // and not by its content.
    EXPECT_NE(typeid(action), typeid(entry));
    EXPECT_NE(typeid(TitleCardObject), typeid(BrowseCardObject));
    // Held through the base pointer, so IsExactly has to look at the type of the object itself; a
    // null pointer matches no type.
    std::shared_ptr<Platform::Object> item = std::make_shared<ActionItemObject>(ActionItem{"a", "b"});
    EXPECT_TRUE(IsExactly<ActionItemObject>(item));
    EXPECT_FALSE(IsExactly<LabeledEntryObject>(item));
    EXPECT_FALSE(IsExactly<ActionItemObject>(std::shared_ptr<Platform::Object>()));
    EXPECT_THROW(TitleCardObject(std::shared_ptr<const TitleCardModel>()), Core::ArgumentNullException);
    // Equality includes the last flag: two cards that differ in nothing else are not equal.
    EXPECT_EQ((CategoryCard{1, "A", true}), (CategoryCard{1, "A", true}));
    EXPECT_NE((CategoryCard{1, "A", true}), (CategoryCard{1, "A", false}));
}

}  // namespace
}  // namespace Tavro::App::Tests
