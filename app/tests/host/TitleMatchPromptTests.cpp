/*
 * Drives the dialog that links a file to a catalogue title, using a fake catalogue and an
 * in-memory library. A file name is split into search text, year and a film or series flag; the
 * search then leads to a list, a text dialog or a message. Choosing a title, narrowed to an
 * episode where possible, stores the link, remembers the title and calls back. The tests follow
 * that path through the recorded searches, links, toasts and callbacks. A last test checks the
 * label format used in the list.
 */
#include <gtest/gtest.h>

#include "app/host/TitleLabels.h"
#include "app/host/TitleMatchPrompt.h"
#include "core/catalogue/CatalogueIdPrefix.h"
#include "core/catalogue/IMetadataLookup.h"
#include "core/library/ILibraryStore.h"
#include "core/settings/IProfileContext.h"
#include "core/testing/FakeMetadataProvider.h"
#include "core/testing/InMemoryLibraryStore.h"
#include "platform/widget/EditText.h"
#include "resources/UiTexts.h"
#include "HostScreenFixture.h"

namespace Tavro::App {
namespace {

using Core::CatalogTitle;
using Core::CatalogTitleVariant;
using Core::Testing::FakeMetadataProvider;
using Resources::UiTexts;

// The fake catalogue, with the searches it was asked for.
class RecordingMetadata : public FakeMetadataProvider {
public:
    struct Search {
        bool series;
        std::string text;
        std::optional<std::int32_t> year;
    };
    Core::Task<TitleList> SearchFilmsAsync(std::string text, std::optional<std::int32_t> year, std::int32_t page,
                                           Language language, Core::CancellationToken token = {}) override {
        // Recorded before the base call, so a search that is set to fail is still counted. The
        // year is noted but not passed on, which keeps the fake from filtering by it: a search for
        // "Dark" with 2017 still offers "Dark Matter" from 2015.
        searches.push_back({false, text, year});
        return FakeMetadataProvider::SearchFilmsAsync(text, std::nullopt, page, language, token);
    }
    Core::Task<TitleList> SearchSeriesAsync(std::string text, std::optional<std::int32_t> year, std::int32_t page,
                                            Language language, Core::CancellationToken token = {}) override {
        // As for films, the year is recorded and then dropped before the fake searches.
        searches.push_back({true, text, year});
        return FakeMetadataProvider::SearchSeriesAsync(text, std::nullopt, page, language, token);
    }
    std::vector<Search> searches;
};

// The in-memory library, whose title links can be made to fail.
class FailingLibraryStore : public Core::InMemoryLibraryStore {
public:
    using InMemoryLibraryStore::InMemoryLibraryStore;
    Core::Task<> SaveTitleLinkAsync(std::string sourceId, std::string fileKey, std::string titleKey,
                                    std::optional<std::string> image1, std::optional<std::string> image2,
                                    Core::CancellationToken token = {}) override {
        // The error travels in the returned task instead of being thrown at the call, and the
        // refused link is not recorded.
        if (failLinks) return Core::Task<>::FromException(std::make_exception_ptr(Core::IOException("the disk is full")));
        links.push_back(titleKey);
        return InMemoryLibraryStore::SaveTitleLinkAsync(sourceId, fileKey, titleKey, image1, image2, token);
    }
    // Read at each save, so a test may switch it on after the application has started.
    bool failLinks = false;
    std::vector<std::string> links;
};

// Builds a title with a single variant. The score goes into the third rating figure, which the
// label uses only when the first is absent.
CatalogTitle Title(std::string id, std::string name, std::optional<std::int32_t> year = std::nullopt,
                   std::optional<double> score = std::nullopt) {
    CatalogTitleVariant variant;
    variant.Id = std::move(id);
    variant.Name = std::move(name);
    variant.Year = year;
    if (score) variant.Ratings = Core::TitleRatings{std::nullopt, std::nullopt, score};
    return CatalogTitle({variant});
}

class TitleMatchPromptTest : public TestSupport::HostScreenFixture {
protected:
    void SetUp() override {
        HostScreenFixture::SetUp();
        // The lambda runs when the services are registered, not here, so a test that changes
        // withLookup must do so before StartWithScreen.
        moreRegistrations = [this](Core::ServiceCollection& services) {
            services.AddSingleton<Core::IMetadataProvider>(std::static_pointer_cast<Core::IMetadataProvider>(metadata));
            if (withLookup) {
                // One object serves both catalogue interfaces, so titles added and searches
                // recorded by a test are those the prompt sees.
                services.AddSingleton<Core::IMetadataLookup>(std::static_pointer_cast<Core::IMetadataLookup>(metadata));
            } else {
                // A factory returning null makes the lookup resolve to nothing, which stands for
                // an application without a catalogue while the provider stays registered.
                services.AddTransient<Core::IMetadataLookup>(
                    [](Core::ServiceProvider&) -> std::shared_ptr<Core::IMetadataLookup> { return nullptr; });
            }
            // The library is created on first resolution because it needs the profile context from
            // the container. Until then the library field is null.
            services.AddSingleton<Core::ILibraryStore>([this](Core::ServiceProvider& provider) {
                library = std::make_shared<FailingLibraryStore>(provider.GetRequiredService<Core::IProfileContext>());
                return std::static_pointer_cast<Core::ILibraryStore>(library);
            });
        };
    }

    void Run(const std::string& fileName) {
        // The awaited task ends once the list, text dialog or message is up. What follows a choice
        // runs later, so the tests wait for its effects with RunUntil.
        Await(TitleMatchPrompt::RunAsync(screen.get(), "memory", "file-1", fileName,
                                         [this](std::optional<CatalogTitle> title) { matched.push_back(title); }));
    }
    // Chooses a row of the shown title list.
    void Choose(int index) {
        auto list = Dialog();
        // A failed ASSERT leaves only this helper, not the calling test, which then carries on
        // with its own checks.
        ASSERT_TRUE(list && list->IsSingleChoice());
        ASSERT_TRUE(list->ClickItem(index));
        harness->RunUntilIdle();
    }
    std::optional<CatalogTitle> Remembered() {
        const auto all = metadata->RememberedTitles();
        // The key is the same source and file pair that Run passes, so this reads what the prompt
        // remembered for that file.
        auto found = all.find({"memory", "file-1"});
        return found == all.end() ? std::nullopt : found->second;
    }

    std::shared_ptr<RecordingMetadata> metadata = std::make_shared<RecordingMetadata>();
    std::shared_ptr<FailingLibraryStore> library;
    bool withLookup = true;
    std::vector<std::optional<CatalogTitle>> matched;
};

// The S02E05 mark makes this a series search, and the text ends before the year: "Dark" with 2017.
// The film of the same name must therefore not be offered.
TEST_F(TitleMatchPromptTest, AnEpisodesNameSearchesSeriesWithTheYearAndOffersTheTitles) {
    StartWithScreen();
    metadata->AddTitle(Title("ct:dark", "Dark", 2017, 8.74), FakeMetadataProvider::Kind::Series);
    metadata->AddTitle(Title("ct:dark-matter", "Dark Matter", 2015), FakeMetadataProvider::Kind::Series);
    metadata->AddTitle(Title("dark-film", "Dark", 2017), FakeMetadataProvider::Kind::Film);
    Run("Dark.2017.S02E05.1080p.WEB.mkv");
    ASSERT_EQ(metadata->searches.size(), 1u);
    EXPECT_TRUE(metadata->searches[0].series);
    EXPECT_EQ(metadata->searches[0].text, "Dark");
    EXPECT_EQ(metadata->searches[0].year, 2017);
    EXPECT_TRUE(ToastsContain(UiTexts::TitleMatchSearching(), Platform::Toast::LengthShort));
    auto list = Dialog();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Title(), UiTexts::TitleMatchChoose());
    // No row is checked at first, so the viewer has to choose one deliberately.
    EXPECT_EQ(list->CheckedItem(), -1);
    // Row 0 always leads to another search text, so titles start at row 1. The score 8.74 is shown
    // as 8.7, and a title without a score shows only its year.
    EXPECT_EQ(list->Items(), (std::vector<std::string>{UiTexts::TitleMatchOtherText(), "Dark (2017, rating 8.7)",
                                                       "Dark Matter (2015)"}));
    Snap("title-match-list");
}

// Twelve films match, but the list stops at eight. With the row for another text that makes nine
// items, so index 8 holds "Alien 8".
TEST_F(TitleMatchPromptTest, AFilmsNameSearchesFilmsAndAtMostEightAreOffered) {
    StartWithScreen();
    for (int i = 1; i <= 12; ++i) metadata->AddTitle(Title("film-" + std::to_string(i), "Alien " + std::to_string(i)));
    Run("Alien.mkv");
    ASSERT_EQ(metadata->searches.size(), 1u);
    EXPECT_FALSE(metadata->searches[0].series);
    EXPECT_EQ(metadata->searches[0].year, std::nullopt);
    ASSERT_TRUE(Dialog());
    EXPECT_EQ(Dialog()->Items().size(), 9u);
    EXPECT_EQ(Dialog()->Items()[8], "Alien 8");
}

TEST_F(TitleMatchPromptTest, AnotherSearchTextIsAskedForAndSearchedWithoutTheYear) {
    StartWithScreen();
    metadata->AddTitle(Title("ct:office", "The Office", 2005), FakeMetadataProvider::Kind::Series);
    metadata->AddTitle(Title("ct:office-uk", "The Office UK", 2001), FakeMetadataProvider::Kind::Series);
    Run("The.Office.2005.S01E01.mkv");
    // Row 0 opens the text dialog instead of linking anything.
    Choose(0);
    auto query = Dialog();
    ASSERT_TRUE(query);
    EXPECT_EQ(query->Title(), UiTexts::TitleMatchQueryTitle());
    auto field = std::dynamic_pointer_cast<Platform::EditText>(query->CustomView());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->GetText(), "The Office") << "pre-filled with the last search";
    Snap("title-match-query");

    // A blank text searches nothing.
    field->SetText("   ");
    ASSERT_TRUE(query->ClickButton(Platform::DialogInterface::ButtonPositive));
    harness->RunUntilIdle();
    // The count is still 1, the search made by Run itself.
    EXPECT_EQ(metadata->searches.size(), 1u);

    // This second run adds search number two, so the typed text below is the third, at index 2.
    Run("The.Office.2005.S01E01.mkv");
    Choose(0);
    field = std::dynamic_pointer_cast<Platform::EditText>(Dialog()->CustomView());
    // The outer spaces must be gone from the recorded text, "office uk", while the fake still
    // finds "The Office UK" despite the different case.
    field->SetText("  office uk ");
    ASSERT_TRUE(Dialog()->ClickButton(Platform::DialogInterface::ButtonPositive));
    RunUntil([&] { return metadata->searches.size() == 3; });
    EXPECT_TRUE(metadata->searches[2].series) << "the series flag is kept";
    EXPECT_EQ(metadata->searches[2].text, "office uk");
    // The year 2005 from the file name is dropped, because a text typed by the viewer may mean
    // another title altogether.
    EXPECT_EQ(metadata->searches[2].year, std::nullopt);
    // One match plus the row for another text.
    EXPECT_EQ(Dialog()->Items().size(), 2u);
}

TEST_F(TitleMatchPromptTest, ASeriesBecomesTheEpisodeWhenTheCatalogueKnowsIt) {
    StartWithScreen();
    metadata->AddTitle(Title("ct:dark", "Dark", 2017), FakeMetadataProvider::Kind::Series);
    auto episode = Title("ct:dark-s2e5", "Lost and Found");
    // The variants are copied, changed and wrapped in a new title, which is then handed to the
    // fake as part of the season.
    auto withRecord = episode.Variants();
    withRecord[0].Episode = Core::TitleEpisode{};
    withRecord[0].Episode->Season = 2;
    withRecord[0].Episode->Episode = 5;
    // Season 2 holds only episode 5. S02E05 is therefore linked to the episode "ct:dark-s2e5",
    // while S02E06 is not found and falls back to the series "ct:dark".
    metadata->SetSeason("ct:dark", 2, {CatalogTitle(withRecord)});
    struct Case {
        const char* file;
        std::string linked;
    };
    for (const auto& c : std::vector<Case>{{"Dark.S02E05.mkv", "ct:dark-s2e5"}, {"Dark.S02E06.mkv", "ct:dark"}}) {
        SCOPED_TRACE(c.file);
        // Emptied for each file, or the wait below would end at once on the previous callback.
        matched.clear();
        Run(c.file);
        Choose(1);
        RunUntil([&] { return !matched.empty(); });
        // The links pile up over both passes, so only the last one belongs to this file.
        EXPECT_EQ(library->links.back(), c.linked);
        ASSERT_TRUE(matched[0]);
        ASSERT_TRUE(Remembered());
        // The callback and the remembered title must agree, so that the screen and the catalogue
        // show the same match.
        EXPECT_EQ(Remembered()->Id(), matched[0]->Id());
    }
    EXPECT_TRUE(ToastsContain("The file is now linked to Lost and Found.", Platform::Toast::LengthShort));
    EXPECT_TRUE(ToastsContain("The file is now linked to Dark.", Platform::Toast::LengthShort));
}

TEST_F(TitleMatchPromptTest, AFailedLinkKeepsTheEarlierTitleAndTellsTheViewer) {
    StartWithScreen();
    metadata->AddTitle(Title("alien", "Alien", 1979));
    const auto earlier = Title("aliens", "Aliens", 1986);
    metadata->RememberTitleAsync("memory", "file-1", earlier).Wait();
    // Resolving the store creates the library object; without this line the pointer used next
    // would still be null.
    Services()->GetRequiredService<Core::ILibraryStore>();
    library->failLinks = true;
    Run("Alien.1979.mkv");
    Choose(1);
    // A failed link brings no callback to wait for, so the log entry marks the end of the attempt.
    RunUntil([&] { return LogsContain("could not be stored"); });
    EXPECT_TRUE(matched.empty()) << "no callback";
    EXPECT_TRUE(ToastsContain(UiTexts::TitleMatchFailed(), Platform::Toast::LengthShort));
    ASSERT_TRUE(Remembered());
    // The new title "alien" must not replace the remembered "aliens" when its link was not stored.
    EXPECT_EQ(Remembered()->Id(), "aliens");
}

TEST_F(TitleMatchPromptTest, NothingFoundOpensTheSearchTextDialog) {
    StartWithScreen();
    Run("Unknown.Film.2020.mkv");
    EXPECT_TRUE(ToastsContain(UiTexts::TitleMatchNone(), Platform::Toast::LengthShort));
    ASSERT_TRUE(Dialog());
    auto field = std::dynamic_pointer_cast<Platform::EditText>(Dialog()->CustomView());
    ASSERT_TRUE(field);
    // The text dialog opens without a list in between and holds the search text with the dots
    // turned into spaces and the year 2020 removed.
    EXPECT_EQ(field->GetText(), "Unknown Film");
}

TEST_F(TitleMatchPromptTest, AFailedSearchIsToldAndShowsNoList) {
    StartWithScreen();
    // The failure is attached by method name and affects only film searches, which is the kind
    // "Alien.mkv" leads to.
    metadata->SetFailure("SearchFilmsAsync", std::make_exception_ptr(Core::HttpRequestException("offline")));
    Run("Alien.mkv");
    EXPECT_TRUE(ToastsContain(UiTexts::TitleMatchFailed(), Platform::Toast::LengthShort));
    // After an error the viewer gets a message only, unlike an empty result, which opens the text
    // dialog.
    EXPECT_EQ(DialogCount(), 0u);
}

TEST_F(TitleMatchPromptTest, WithoutACatalogueThereIsOnlyAMessage) {
    // Must come before StartWithScreen, which registers the services.
    withLookup = false;
    StartWithScreen();
    Run("Alien.mkv");
    EXPECT_TRUE(ToastsContain(UiTexts::TitleMatchUnavailable(), Platform::Toast::LengthLong));
    EXPECT_EQ(DialogCount(), 0u);
    // The missing catalogue is noticed before any search is tried.
    EXPECT_TRUE(metadata->searches.empty());
}

TEST_F(TitleMatchPromptTest, MissingArgumentsAreRefused) {
    StartWithScreen();
    auto callback = [](std::optional<CatalogTitle>) {};
    EXPECT_THROW(Await(TitleMatchPrompt::RunAsync(nullptr, "memory", "k", "a.mkv", callback)), Core::ArgumentNullException);
    // A missing callback is refused at the start, not when a title has already been chosen and
    // linked.
    EXPECT_THROW(Await(TitleMatchPrompt::RunAsync(screen.get(), "memory", "k", "a.mkv", nullptr)),
                 Core::ArgumentNullException);
    // The source id and the file key together identify the link, so neither may be empty.
    EXPECT_THROW(Await(TitleMatchPrompt::RunAsync(screen.get(), "", "k", "a.mkv", callback)), Core::ArgumentException);
    EXPECT_THROW(Await(TitleMatchPrompt::RunAsync(screen.get(), "memory", "", "a.mkv", callback)), Core::ArgumentException);
}

TEST(TitleLabelsTest, YearAndScoreChooseTheFormat) {
    Platform::Testing::PlatformHarness::EnsureQtApplication();
    // The wording follows the culture source and the number format follows the platform culture,
    // so the test sets both to the same language.
    Resources::UiTexts::SetCultureSource([] { return std::string("en-US"); });
    Platform::Culture::SetCurrent("en-US");
    EXPECT_EQ(TitleLabels::Format(Title("a", "Alien", 1979, 8.46)), "Alien (1979, rating 8.5)");
    EXPECT_EQ(TitleLabels::Format(Title("a", "Alien", 1979)), "Alien (1979)");
    // One decimal is kept even for a whole score: 7.0, not 7.
    EXPECT_EQ(TitleLabels::Format(Title("a", "Alien", std::nullopt, 7.0)), "Alien (rating 7.0)");
    EXPECT_EQ(TitleLabels::Format(Title("a", "Alien")), "Alien");
    // The first rating figure wins over the fallback one.
    CatalogTitleVariant both;
    both.Name = "Heat";
    both.Ratings = Core::TitleRatings{7.9, 83.0, 6.0};
    // The first figure is 7.9, so the second, 83.0, and the fallback, 6.0, are both ignored.
    EXPECT_EQ(TitleLabels::Format(CatalogTitle({both})), "Heat (rating 7.9)");
    Platform::Culture::SetCurrent("cs-CZ");
    Resources::UiTexts::SetCultureSource([] { return std::string("cs-CZ"); });
    // Czech changes the word and the decimal separator together: 8.46 becomes "8,5".
    EXPECT_EQ(TitleLabels::Format(Title("a", "Vetřelec", 1979, 8.46)), "Vetřelec (1979, hodnocení 8,5)");
    // Both settings are process-wide and this test has no fixture to restore them, so it resets
    // them itself to keep Czech from reaching later tests.
    Platform::Culture::ResetForTesting();
    Resources::UiTexts::SetCultureSource(nullptr);
}

}  // namespace
}  // namespace Tavro::App
