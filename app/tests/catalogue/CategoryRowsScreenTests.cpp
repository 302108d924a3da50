/*
 * Tests the category rows screen, which shows a row of mode cards, a row of letter cards and then
 * one row per provider section that has titles. Tests register sections and their titles on the
 * scripted catalogue, open the screen for a kind and wait for the number of rows. Row 0 is always
 * read as the modes and row 1 as the letters, so sections start at index 2. Clicks are sent
 * straight to the fragment, and their effect is read from recorded section requests or started
 * intents.
 */
#include <gtest/gtest.h>

#include "app/catalogue/CategoryGridActivity.h"
#include "app/catalogue/CategoryRowsActivity.h"
#include "app/catalogue/CategoryRowsFragment.h"
#include "app/catalogue/CategoryTable.h"
#include "app/tests/catalogue/CatalogueBrowsingSupport.h"
#include "app/uikit/TextCardPresenters.h"
#include "platform/app/Bundle.h"
#include "resources/UiTexts.h"

namespace Tavro::App {
namespace {

using Resources::UiTexts;
using TestSupport::Title;

// Adds access to the rows screen: opening it by kind, reading the cards of a row and scripting a
// standard set of sections.
class CategoryRowsScreenTest : public TestSupport::CatalogueScreenFixture {
protected:
    std::shared_ptr<CategoryRowsActivity> OpenRows(std::int32_t kind) {
        Platform::Intent intent(app.get(), CategoryRowsActivity::ClassName);
        intent.PutExtra(CategoryRowsActivity::CategoryRowsKindExtra, kind);
        return Open<CategoryRowsActivity>(intent);
    }

    static std::shared_ptr<CategoryRowsFragment> FragmentOf(CategoryRowsActivity& activity) {
        return std::dynamic_pointer_cast<CategoryRowsFragment>(
            activity.GetSupportFragmentManager().FindFragmentById(CategoryRowsActivity::FragmentContainerId()));
    }

    // Null when the row is no ListRow. The index counts the two fixed rows, so the first section
    // is 2.
    static std::shared_ptr<Platform::ObjectAdapter> RowCards(const CategoryRowsFragment& fragment, int index) {
        auto row = std::dynamic_pointer_cast<Platform::ListRow>(fragment.RowsAdapter()->Get(index));
        return row ? row->GetAdapter() : nullptr;
    }

    static std::vector<bool> ModeSelection(const CategoryRowsFragment& fragment) {
        std::vector<bool> selected;
        auto cards = RowCards(fragment, 0);
        for (int i = 0; cards && i < cards->Size(); ++i) {
            // Valid only because row 0 holds nothing but category cards; using this on another row
            // would be a wrong cast.
            selected.push_back(static_cast<const CategoryCardObject&>(*cards->Get(i)).Model().IsSelected);
        }
        return selected;
    }

    // Three sections, of which Comedy (35) gets no titles. A finished load therefore has four
    // rows: modes, letters, Drama (18) and Western (37). Call it before the screen is opened.
    void AddSections(Core::Testing::FakeMetadataProvider::Kind kind) {
        catalogue->AddCategory(kind, {"Drama", 18}, {});
        catalogue->AddCategory(kind, {"Comedy", 35}, {});
        catalogue->AddCategory(kind, {"Western", 37}, {});
        catalogue->SetSectionTitles(18, {Title("ct:1", "Heat")});
        catalogue->SetSectionTitles(37, {Title("ct:2", "Unforgiven"), Title("ct:3", "Tombstone")});
    }
};

TEST_F(CategoryRowsScreenTest, SectionsAnsweringOutOfOrderKeepTheProviderOrderAndEmptyOnesAreLeftOut) {
    catalogue->AddCategory(Core::Testing::FakeMetadataProvider::Kind::Film, {"Drama", 18}, {});
    catalogue->AddCategory(Core::Testing::FakeMetadataProvider::Kind::Film, {"Comedy", 35}, {});
    catalogue->AddCategory(Core::Testing::FakeMetadataProvider::Kind::Film, {"Western", 37}, {});
    // Holds every section request so that the test can decide the order in which the answers
    // arrive.
    catalogue->holdSections = true;
    Start();
    auto activity = OpenRows(CatalogueKind::Primary);
    auto fragment = FragmentOf(*activity);
    ASSERT_TRUE(fragment);
    // None of the three is answered yet, so seeing them all proves that the screen does not wait
    // for one section before asking for the next.
    ASSERT_TRUE(RunUntil([&] { return catalogue->Sections().size() == 3; }));
    const auto calls = catalogue->Sections();
    // All three were asked at once, in the provider's order, each with mode 0.
    EXPECT_EQ(calls[0].Number, 18);
    EXPECT_EQ(calls[1].Number, 35);
    EXPECT_EQ(calls[2].Number, 37);
    for (const auto& call : calls) EXPECT_EQ(call.Mode, 0);
    // Answers in reverse order, last section first. If rows were added as answers came in, 37
    // would stand before 18 in the header check below.
    calls[2].Held->SetResult({Title("ct:2", "Unforgiven")});
    // An empty answer still completes the section; it has no row of its own, so four rows are
    // expected and not five.
    calls[1].Held->SetResult({});
    calls[0].Held->SetResult({Title("ct:1", "Heat")});
    ASSERT_TRUE(RunUntil([&] { return fragment->RowsAdapter()->Size() == 4; }));
    EXPECT_EQ(HeaderIds(fragment->RowsAdapter()),
              (std::vector<std::int64_t>{CategoryRowsFragment::ModesRowId, CategoryRowsFragment::LettersRowId, 18, 37}));
    EXPECT_EQ(Names(RowCards(*fragment, 2)), std::vector<std::string>{"Heat"});
    EXPECT_EQ(Names(RowCards(*fragment, 3)), std::vector<std::string>{"Unforgiven"});
    auto letters = RowCards(*fragment, 1);
    // 26 letters at indexes 0 to 25 and the other-titles card at 26.
    ASSERT_EQ(letters->Size(), 27);
    EXPECT_EQ(static_cast<const ListEntryObject&>(*letters->Get(26)).Model().Key, CategoryTable::OtherTitlesKey);
    EXPECT_EQ(StatusTitle(*activity), "");
    EXPECT_EQ(fragment->GetTitle(), UiTexts::CategoryRowsPrimaryTitle());
}

TEST_F(CategoryRowsScreenTest, TheThirdModeCardReloadsAndStaysSelectedAcrossRecreation) {
    AddSections(Core::Testing::FakeMetadataProvider::Kind::Series);
    Start();
    auto activity = OpenRows(CatalogueKind::Secondary);
    auto fragment = FragmentOf(*activity);
    ASSERT_TRUE(RunUntil([&] { return fragment->RowsAdapter()->Size() == 4; }));
    EXPECT_EQ(ModeSelection(*fragment), (std::vector<bool>{true, false, false}));
    // Baselines taken after the first load, so the two clicks can be told apart: the first must
    // leave both numbers alone and the second must raise them.
    const auto loads = fragment->LoadCount();
    const auto asked = catalogue->Sections().size();

    // The card of the mode in force changes nothing.
    fragment->OnItemClicked(RowCards(*fragment, 0)->Get(0));
    Settle();
    EXPECT_EQ(fragment->LoadCount(), loads);
    EXPECT_EQ(catalogue->Sections().size(), asked);

    fragment->OnItemClicked(RowCards(*fragment, 0)->Get(2));
    // The row count was 4 before the click too, so it cannot show a reload by itself; the raised
    // load count rules out the old rows, and the size then waits for the new ones.
    ASSERT_TRUE(RunUntil([&] { return fragment->LoadCount() > loads && fragment->RowsAdapter()->Size() == 4; }));
    EXPECT_EQ(activity->Mode(), 2);
    EXPECT_EQ(ModeSelection(*fragment), (std::vector<bool>{false, false, true}));
    const auto calls = catalogue->Sections();
    ASSERT_GT(calls.size(), asked);
    // The catalogue gives the same titles in every mode, so the recorded request is the only place
    // where the change of mode reaches the provider visibly.
    EXPECT_EQ(calls.back().Mode, 2);
    EXPECT_TRUE(calls.back().Series);

    auto again = Recreate(activity);
    ASSERT_TRUE(again);
    // Read from the new instance: a screen that lost its state would be back at mode 0.
    EXPECT_EQ(again->Mode(), 2);
}

TEST_F(CategoryRowsScreenTest, AStoredModeOutsideTheThreeReadsAsTheFirst) {
    // Values 0 to 2 pass through; 7 and -1, one beyond each end, fall back to 0 and are not
    // clamped to the nearest mode.
    for (const auto& [stored, read] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {7, 0}, {-1, 0}}) {
        EXPECT_EQ(CategoryRowsActivity::ReadMode(stored), read) << stored;
    }
}

TEST_F(CategoryRowsScreenTest, NoSectionsOrAFailingSectionLeaveTheTwoRowsAndTheStatus) {
    // The catalogue kind and the two flags separate an empty provider, no provider at all and
    // sections that exist but fail. All three must end in the same status and the same two rows.
    struct Case {
        const char* name;
        Catalogue catalogueKind;
        bool sections;
        bool failSection;
    };
    for (const auto& c : std::vector<Case>{{"no sections", Catalogue::Full, false, false},
                                           {"no provider", Catalogue::None, false, false},
                                           {"a failing section", Catalogue::Full, true, true}}) {
        SCOPED_TRACE(c.name);
        // A new catalogue for each round, so sections, failures and recorded requests do not carry
        // over. It has to be replaced before Start, which registers whatever this member points
        // to.
        catalogue = std::make_shared<TestSupport::ScriptedCatalogue>();
        if (c.sections) AddSections(Core::Testing::FakeMetadataProvider::Kind::Film);
        // Fails every section request, so the titles scripted by AddSections never reach the
        // screen.
        if (c.failSection) catalogue->sectionFailure = std::make_exception_ptr(std::runtime_error("section down"));
        Start(c.catalogueKind);
        auto activity = OpenRows(CatalogueKind::Primary);
        auto fragment = FragmentOf(*activity);
        // Waits on the status text and not on the rows, because no section row will ever appear to
        // wait for.
        ASSERT_TRUE(RunUntil([&] { return !StatusTitle(*activity).empty(); }));
        EXPECT_EQ(StatusTitle(*activity), UiTexts::CatalogueLookupUnavailableTitle());
        EXPECT_EQ(HeaderIds(fragment->RowsAdapter()),
                  (std::vector<std::int64_t>{CategoryRowsFragment::ModesRowId, CategoryRowsFragment::LettersRowId}));
        // The screen goes before the platform it lives on.
        fragment.reset();
        activity.reset();
        Restart();
        // The next round starts the application and opens the screen by class name again, so the
        // screens are registered once more after the restart.
        MainApplication::RegisterActivities();
    }
}

TEST_F(CategoryRowsScreenTest, ALetterCardOpensTheGridOfItsKindAndKey) {
    Start();
    auto activity = OpenRows(CatalogueKind::Secondary);
    auto fragment = FragmentOf(*activity);
    ASSERT_TRUE(RunUntil([&] { return fragment->RowsAdapter()->Size() >= 2; }));
    auto letters = RowCards(*fragment, 1);
    // Index 10 is K, counting from A at 0; index 26 is the other-titles card, which passes its key
    // where a letter would pass itself.
    fragment->OnItemClicked(letters->Get(10));
    fragment->OnItemClicked(letters->Get(26));
    const auto grids = Started(CategoryGridActivity::ClassName);
    ASSERT_EQ(grids.size(), 2u);
    // The fallback of -1 makes a missing extra fail the check instead of passing as a valid kind;
    // 1 is the secondary kind the rows were opened with.
    EXPECT_EQ(grids[0].GetIntExtra(CategoryGridActivity::CategoryGridKindExtra, -1), 1);
    EXPECT_EQ(grids[0].GetStringExtra(CategoryGridActivity::CategoryGridPrefixExtra), std::string("K"));
    EXPECT_EQ(grids[1].GetStringExtra(CategoryGridActivity::CategoryGridPrefixExtra),
              std::string(CategoryTable::OtherTitlesKey));
}

}  // namespace
}  // namespace Tavro::App
