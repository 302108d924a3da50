/*
 * Draws whole Leanback screens through the platform harness and checks them by view rectangles and
 * pixel colours. Each test gives Show a lambda that builds its fragment; Show installs it as the
 * host's factory, starts the activity and lays it out, and Take then grabs the picture. Rectangles
 * in window coordinates index straight into that picture, so a rectangle and a picture are
 * comparable only when taken in the same screen state. The lambdas also store the fragment in a
 * local, through which the tests reach its views afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/content/Resources.h"
#include "platform/graphics/Bitmap.h"
#include "platform/leanback/BaseGridView.h"
#include "platform/leanback/BrowseSupportFragment.h"
#include "platform/leanback/GuidedStepSupportFragment.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/leanback/RowsSupportFragment.h"
#include "platform/leanback/SearchSupportFragment.h"
#include "platform/leanback/TitleView.h"
#include "platform/leanback/VerticalGridSupportFragment.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/tests/leanback/LeanbackTestSupport.h"
#include "platform/widget/EditText.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

// Pixels of a region of the picture: its colour at a point and how much of it is bright (text).
struct Picture {
    std::shared_ptr<Bitmap> bitmap;
    // Forcing the alpha bits on makes comparisons independent of the alpha stored in the bitmap.
    // The coordinates are passed on unclipped, unlike in BrightPixels.
    ColorInt At(int x, int y) const { return bitmap->GetPixel(x, y) | 0xFF000000; }
    ColorInt At(const Rect& r, int dx, int dy) const { return At(r.Left + dx, r.Top + dy); }
    // The rectangle is clipped to the picture: a view partly outside counts only its visible part,
    // and one wholly outside gives 0. All three channels must exceed 150, so (200, 200, 140) is
    // not bright.
    int BrightPixels(const Rect& r) const {
        int count = 0;
        for (int y = std::max(0, r.Top); y < std::min(bitmap->GetHeight(), r.Bottom); ++y) {
            for (int x = std::max(0, r.Left); x < std::min(bitmap->GetWidth(), r.Right); ++x) {
                const ColorInt c = bitmap->GetPixel(x, y);
                if (Color::RedOf(c) > 150 && Color::GreenOf(c) > 150 && Color::BlueOf(c) > 150) ++count;
            }
        }
        return count;
    }
};

class SimpleStep : public GuidedStepSupportFragment {
public:
    GuidanceStylist::Guidance OnCreateGuidance(const Bundle*) override {
        return {"Playback", "How films start and what they show", "Settings", nullptr};
    }
    void OnCreateActions(std::vector<std::shared_ptr<GuidedAction>>& actions, const Bundle*) override {
        const char* titles[] = {"Subtitles", "Audio language", "Quality"};
        for (int i = 0; i < 3; ++i) {
            GuidedAction::Builder builder(nullptr);
            // Ids start at 1 while view holders are looked up by position from 0, so position 0 is
            // "Subtitles" with id 1.
            actions.push_back(builder.Id(i + 1).Title(titles[i]).Description("Value").Build());
        }
    }
};

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterHost();
        presenter = std::make_shared<CountingCardPresenter>();
    }
    // The factory is static and its lambda captures locals of the finished test by reference, so
    // it must not survive into the next test.
    void TearDown() override { FragmentHostActivity::MakeFragment = nullptr; }
    // The factory has to be in place before StartActivity, because the host calls it in OnCreate.
    // The layout comes last so that the views have their rectangles when the test asks for them.
    void Show(std::function<std::shared_ptr<Fragment>()> make) {
        FragmentHostActivity::MakeFragment = std::move(make);
        harness.StartActivity(Intent(nullptr, "FragmentHostActivity"));
        harness.Layout();
    }
    Picture Take(const std::string& name) {
        Picture picture{harness.Grab()};
        EXPECT_TRUE(picture.bitmap);
        // The tests use fixed coordinates, which hold only for a picture of this size.
        EXPECT_EQ(picture.bitmap->GetWidth(), 1280);
        EXPECT_EQ(picture.bitmap->GetHeight(), 720);
        // Kept for a look by hand in the build folder.
        picture.bitmap->SavePng((std::filesystem::temp_directory_path() / ("tavro-leanback-" + name + ".png")).string());
        return picture;
    }
    std::shared_ptr<View> Find(const char* name) { return harness.FindView(LeanbackStyle::Id(name)); }
    PlatformHarness harness;
    std::shared_ptr<CountingCardPresenter> presenter;
};

TEST_F(ScreenshotTest, BrowseShowsHeadersTitleAndCards) {
    std::shared_ptr<BrowseSupportFragment> browse;
    // The lambda runs while the activity is being created, so `browse` is filled in by the time
    // Show returns.
    Show([&] {
        browse = std::make_shared<BrowseSupportFragment>();
        browse->SetTitle("Library");
        browse->SetAdapter(MovieRows(presenter, 3, 6));
        browse->SetOnSearchClickedListener([](View&) {});
        return browse;
    });
    auto picture = Take("browse");
    const Rect headers = Find("lb_browse_headers")->GetRectInWindow();
    const Rect rows = Find("lb_browse_rows")->GetRectInWindow();
    const Rect title = browse->GetTitleView()->GetTitleTextView()->GetRectInWindow();
    EXPECT_EQ(headers.Left, 0);
    EXPECT_GT(headers.Width(), 150);
    EXPECT_GE(rows.Left, headers.Right);
    // Sampled near the bottom left corner, where the three headers leave plain background.
    EXPECT_EQ(picture.At(headers, 10, headers.Height() - 10), LeanbackStyle::HeadersBackground);
    EXPECT_GT(picture.BrightPixels(title), 30);
    // 640 is the middle of the 1280-pixel picture.
    EXPECT_GT(title.Left, 640);  // the title sits at the end of the bar
    // The same row holder is used again after the key press below, to reach card 0.
    auto* row = dynamic_cast<ListRowPresenter::ViewHolder*>(browse->GetRowsSupportFragment()->FindRowViewHolderByPosition(0));
    const Rect card = static_cast<ImageCardView&>(*row->GetItemViewHolder(1)->GetView()).GetMainImageView()->GetRectInWindow();
    // CountingCardPresenter sets no image, so the centre of the image view shows the placeholder
    // colour.
    EXPECT_EQ(picture.At(card, card.Width() / 2, card.Height() / 2), LeanbackStyle::CardPlaceholder);
    EXPECT_EQ(picture.At(rows, rows.Width() - 5, rows.Height() - 5), LeanbackStyle::Background);
    // Into the rows: the headers fold and the focused card grows.
    harness.PressKey(KeyEvent::KeycodeDpadRight);
    // The rectangles read below must come from a layout made after the key press.
    harness.Layout();
    auto focused = row->GetItemViewHolder(0)->GetView();
    const Rect zoomed = focused->GetRectInWindow();
    // 280 is the image width that CountingCardPresenter sets; the focused card has to be wider
    // than that.
    EXPECT_GT(zoomed.Width(), 280);
    // A second grab is needed, since the first picture predates the key press.
    auto folded = Take("browse-rows");
    EXPECT_EQ(Find("lb_browse_headers")->GetVisibility(), View::Gone);
    // One pixel below the top edge, halfway across, lies on the frame drawn round the focused
    // card.
    EXPECT_EQ(folded.At(zoomed, zoomed.Width() / 2, 1), LeanbackStyle::FocusFrame);
}

TEST_F(ScreenshotTest, RowsFragmentShowsRowLabelsAndCards) {
    std::shared_ptr<RowsSupportFragment> rows;
    Show([&] {
        rows = std::make_shared<RowsSupportFragment>();
        rows->SetAdapter(MovieRows(presenter, 2, 4));
        return rows;
    });
    auto picture = Take("rows");
    auto* row = rows->FindRowViewHolderByPosition(1);
    // Stops the test here, because the lines below dereference the row.
    ASSERT_NE(row, nullptr);
    EXPECT_GT(picture.BrightPixels(row->GetHeaderView()->GetRectInWindow()), 10);
    const Rect card = row->GetView()->GetRectInWindow();
    // Greater than Bottom - 1 means that touching is allowed and overlap is not: if row 0 ends at
    // 300, row 1 may start at 300 but not at 299.
    EXPECT_GT(card.Top, rows->FindRowViewHolderByPosition(0)->GetView()->GetRectInWindow().Bottom - 1);
}

TEST_F(ScreenshotTest, GridShowsColumnsUnderTheTitle) {
    std::shared_ptr<VerticalGridSupportFragment> grid;
    Show([&] {
        grid = std::make_shared<VerticalGridSupportFragment>();
        grid->SetTitle("All films");
        // Ten films in four columns make rows of 4, 4 and 2, so child 4 is the first of the second
        // row.
        grid->SetGridPresenter(std::make_shared<VerticalGridPresenter>(4));
        grid->SetAdapter(MovieRow(presenter, "G", 10));
        return grid;
    });
    auto picture = Take("grid");
    auto* view = grid->GetGridView();
    // `first` is child 1, not child 0; children 1 and 3 both lie in the top row, which is why
    // their tops must be equal.
    const Rect first = view->GetChildAt(1)->GetRectInWindow();
    const Rect fourth = view->GetChildAt(3)->GetRectInWindow();
    const Rect fifth = view->GetChildAt(4)->GetRectInWindow();
    EXPECT_EQ(first.Top, fourth.Top);
    EXPECT_GT(fifth.Top, first.Bottom);
    EXPECT_GE(first.Top, grid->GetTitleView()->GetRectInWindow().Bottom);
    // 40 pixels below the top of the card is inside its image, which is 158 high.
    EXPECT_EQ(picture.At(first, first.Width() / 2, 40), LeanbackStyle::CardPlaceholder);
    EXPECT_GT(picture.BrightPixels(grid->GetTitleView()->GetTitleTextView()->GetRectInWindow()), 30);
}

TEST_F(ScreenshotTest, SearchShowsTheBarAndResults) {
    std::shared_ptr<SearchSupportFragment> search;
    // Hands out the same rows whatever the query, so the result row does not depend on how the
    // typed text is handled.
    struct Provider : SearchSupportFragment::SearchResultProvider {
        std::shared_ptr<ArrayObjectAdapter> rows;
        std::shared_ptr<ObjectAdapter> GetResultsAdapter() override { return rows; }
        bool OnQueryTextChange(const std::string&) override { return false; }
        bool OnQueryTextSubmit(const std::string&) override { return true; }
    };
    auto provider = std::make_shared<Provider>();
    provider->rows = MovieRows(presenter, 1, 5);
    Show([&] {
        search = std::make_shared<SearchSupportFragment>();
        search->SetSearchResultProvider(provider);
        return search;
    });
    // The test focuses nothing itself, so the screen must have given the editor the focus for the
    // text to arrive there.
    harness.TypeText("space");
    auto picture = Take("search");
    const Rect bar = Find("lb_search_bar")->GetRectInWindow();
    const Rect editor = Find("lb_search_text_editor")->GetRectInWindow();
    const Rect orb = Find("lb_search_bar_speech_orb")->GetRectInWindow();
    const Rect results = Find("lb_results_frame")->GetRectInWindow();
    EXPECT_LT(orb.Right, editor.Left);
    EXPECT_GE(results.Top, bar.Bottom);
    EXPECT_GT(picture.BrightPixels(editor), 30);  // the typed text and the focus outline
    // The point is three quarters of the way down the orb: for a height of 80 it is 40 + 20 = 60.
    // The check only asks that something other than the background is drawn there.
    EXPECT_NE(picture.At(orb, orb.Width() / 2, orb.Height() / 2 + orb.Height() / 4), LeanbackStyle::Background);
    auto* row = dynamic_cast<ListRowPresenter::ViewHolder*>(search->GetRowsSupportFragment()->FindRowViewHolderByPosition(0));
    const Rect card = static_cast<ImageCardView&>(*row->GetItemViewHolder(0)->GetView()).GetMainImageView()->GetRectInWindow();
    EXPECT_EQ(picture.At(card, card.Width() / 2, card.Height() / 2), LeanbackStyle::CardPlaceholder);
}

TEST_F(ScreenshotTest, GuidedStepShowsGuidanceAndActions) {
    ActivityRegistry::Instance().RegisterFragment<SimpleStep>("SimpleStep");
    std::shared_ptr<SimpleStep> step;
    Show([&] {
        step = std::make_shared<SimpleStep>();
        return step;
    });
    auto picture = Take("guidedstep");
    const Rect guidance = Find("guidance_container")->GetRectInWindow();
    const Rect list = Find("guidedactions_list")->GetRectInWindow();
    EXPECT_EQ(guidance.Left, 0);
    EXPECT_GT(guidance.Width(), 400);
    EXPECT_GE(list.Left, guidance.Right);
    EXPECT_EQ(picture.At(guidance, 8, 8), LeanbackStyle::GuidanceBackground);
    EXPECT_GT(picture.BrightPixels(step->GetGuidanceStylist()->GetTitleView()->GetRectInWindow()), 50);
    // No key is pressed in this test, so action 0 has to take the focus on its own to differ from
    // action 1.
    auto* first = step->GetActionViewHolder(0);
    auto* second = step->GetActionViewHolder(1);
    EXPECT_GT(picture.BrightPixels(first->GetTitleView()->GetRectInWindow()), 20);
    // The focused row is lit, the others are not.
    const Rect focusedRow = first->GetItemView()->GetRectInWindow();
    const Rect plainRow = second->GetItemView()->GetRectInWindow();
    // Both rows are sampled at the same offset, 6 pixels in from the top right corner, so that
    // only the focus can account for a difference.
    EXPECT_NE(picture.At(focusedRow, focusedRow.Width() - 6, 6), picture.At(plainRow, plainRow.Width() - 6, 6));
    EXPECT_EQ(picture.At(plainRow, plainRow.Width() - 6, 6), LeanbackStyle::Background);
}

}  // namespace
}  // namespace Tavro::Platform::Tests
