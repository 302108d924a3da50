/*
 * Draws a browse screen with five rows of cards and checks it by its pixels, by the type of the
 * loaded images and by focus. The test stores a fragment factory in the host activity, starts that
 * activity, and answers the image requests one by one through a client that holds them back. Once
 * the pictures have reached the cards it grabs the window and looks for badges and fill colours,
 * then moves down to the last row and grabs again. The factory and the image loader are static
 * state, so the fixture resets both after the test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/tests/uikit/CardTestSupport.h"
#include "app/tests/uikit/UiKitTestSupport.h"
#include "app/uikit/ImageCardPresenters.h"
#include "app/uikit/ImageLoader.h"
#include "app/uikit/Palette.h"
#include "app/uikit/RowAdapters.h"
#include "app/uikit/TextCardPresenters.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Drawable.h"
#include "platform/graphics/Paint.h"
#include "platform/leanback/BrowseSupportFragment.h"
#include "platform/leanback/ImageCardView.h"
#include "platform/leanback/ListRowPresenter.h"
#include "platform/leanback/Row.h"
#include "platform/leanback/RowsSupportFragment.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::App::Tests {
namespace {

using namespace Platform;

// Hosts one browse fragment made by the test.
class BrowseHostActivity : public Activity {
public:
    // The same id goes on the frame and into the transaction, which is how the fragment ends up
    // inside this frame.
    static constexpr int ContainerId = 0x7E0B0001;
    // Static because the activity is started by its registered name, so the test has no instance
    // to hand the factory to.
    static inline std::function<std::shared_ptr<Fragment>()> MakeFragment;
    void OnCreate(const Bundle* saved) override {
        Activity::OnCreate(saved);
        auto frame = std::make_shared<FrameLayout>(this);
        frame->SetId(ContainerId);
        SetContentView(frame);
        // Added on a first start only. When the activity is created from saved state the factory
        // is not run, so no second fragment is added.
        if (!saved && MakeFragment) GetSupportFragmentManager().BeginTransaction().Add(ContainerId, MakeFragment()).Commit();
    }
};

// Artwork as a catalogue serves it: a diagonal gradient with a large initial.
std::string Artwork(ColorInt from, ColorInt to, const std::string& initial) {
    auto bitmap = Bitmap::CreateBitmap(640, 360);
    Canvas canvas(*bitmap);
    Paint fill(Paint::AntiAliasFlag);
    fill.SetShader(LinearGradient{0, 0, 640, 360, {from, to}, {}});
    canvas.DrawRect(0, 0, 640, 360, fill);
    Paint text(Paint::AntiAliasFlag);
    text.SetColor(0xCCFFFFFF);
    text.SetTextSize(150);
    text.SetTypeface(Typeface::DefaultBold());
    text.SetTextAlign(Paint::Align::Center);
    // DrawText takes the baseline, not the middle of the letter. Ascent is negative and descent
    // positive, so with -140 and 36 the baseline is 180 + 52 = 232, and the letter's line is
    // centred on 180.
    canvas.DrawText(initial, 320, 180 - (text.Ascent() + text.Descent()) / 2, text);
    std::vector<std::uint8_t> bytes;
    bitmap->Compress(Bitmap::CompressFormat::Png, 100, bytes);
    // Built from the iterator range because PNG data contains zero bytes, at which a C string
    // would end.
    return std::string(bytes.begin(), bytes.end());
}

struct Film {
    const char* name;
    int year;
    Core::CardMark mark;
    ColorInt from, to;
};

// No gradient here has a red part above 95, and AmberPixels asks for more than 110, so the artwork
// itself is never counted as badge text. Keep to that when adding a film.
const Film Films[] = {
    {"Amber Tide", 2016, 0, 0xFF2F5F8F, 0xFF0B0F24},
    {"Brass Orchard", 1982, 1, 0xFF5F3F8F, 0xFF100B24},
    {"Cinder Vale", 1997, 2, 0xFF2F7F6A, 0xFF06160F},
    {"Dusk Harbour", 2021, 0, 0xFF3F4F9F, 0xFF0A0A20},
    {"Ember Quay", 2014, 1, 0xFF2F6F8F, 0xFF081620},
};

// The space in the name stays unescaped. The card and the held answer must use this very same
// string, or the release would find no waiting request.
std::string AddressOf(const Film& film) { return std::string("https://img.test/") + film.name + ".png"; }

class CardRowsScreenshotTest : public UiKitTest {
protected:
    void SetUp() override {
        UiKitTest::SetUp();
        ImageLoader::ResetForTesting();
        // With the held client as its source, the loader gets no picture until the test releases
        // one.
        ImageLoader::SetSources(client, {});
        // The name has to equal the one in the intent that starts the activity.
        ActivityRegistry::Instance().RegisterActivity<BrowseHostActivity>("BrowseHostActivity");
    }
    void TearDown() override {
        // The factory captures local variables of the test body by reference. They are gone by
        // now, so it must not be called again.
        BrowseHostActivity::MakeFragment = nullptr;
        ImageLoader::ResetForTesting();
        UiKitTest::TearDown();
    }
    // Runs the harness loop between checks, because work posted by the loader would otherwise
    // never be carried out, and sleeps briefly so that other threads can get on. Gives up with
    // false after 20 seconds; a condition that already holds returns at once.
    bool Eventually(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            harness.RunUntilIdle();
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::shared_ptr<HeldHttpClient> client = std::make_shared<HeldHttpClient>();
};

// Pixels of the badge's amber text, also on a dimmed card.
int AmberPixels(const Bitmap& picture, const Rect& r) {
    int count = 0;
    // The rectangle is cut to the picture, so a card partly or wholly off the screen yields fewer
    // pixels or none, not a read outside the bitmap.
    for (int y = std::max(0, r.Top); y < std::min(picture.GetHeight(), r.Bottom); ++y) {
        for (int x = std::max(0, r.Left); x < std::min(picture.GetWidth(), r.Right); ++x) {
            const ColorInt c = picture.GetPixel(x, y);
            const int red = Color::RedOf(c), green = Color::GreenOf(c), blue = Color::BlueOf(c);
            // Limits on brightness and on the gap between red and blue together pick out amber:
            // 200, 140, 30 passes, and so does the dimmed 120, 80, 20. White letters fail because
            // their blue is too high.
            if (red > 110 && green > 75 && blue < 80 && red - blue > 60 && red > green) ++count;
        }
    }
    return count;
}

TEST_F(CardRowsScreenshotTest, RowsOfBadgedTitlesLabelledEntriesAndCategories) {
    auto titleCards = std::make_shared<TitleCardPresenter>();
    auto actions = std::make_shared<ActionCardPresenter>();
    std::shared_ptr<BrowseSupportFragment> browse;
    // The factory also fills the outer browse variable, through which the test later reaches the
    // rows.
    BrowseHostActivity::MakeFragment = [&] {
        auto rows = std::make_shared<ArrayObjectAdapter>(std::make_shared<ListRowPresenter>());

        auto titles = RowAdapters::CreateRowAdapter(titleCards, actions);
        for (const auto& film : Films) {
            Core::CatalogTitleVariant variant;
            variant.Id = film.name;
            variant.Name = film.name;
            variant.Year = film.year;
            variant.BackdropUri = AddressOf(film);
            titles->Add(std::make_shared<TitleCardObject>(TitleCardModel(Core::CatalogTitle({variant}), film.mark)));
        }
        // Added after the films, so the films keep positions 0 to 4, on which the loops below
        // rely.
        RowAdapters::AddMoreItem(titles.get(), "catalogue-a");
        rows->Add(std::make_shared<ListRow>(std::make_shared<HeaderItem>(8, "Popular films"), titles));

        auto searches = RowAdapters::CreateRowAdapter(std::make_shared<LabeledEntryPresenter>(), actions);
        searches->Add(std::make_shared<LabeledEntryObject>(LabeledEntry{"amber tide", 0}));
        searches->Add(std::make_shared<LabeledEntryObject>(LabeledEntry{"brass orchard", 1}));
        searches->Add(std::make_shared<LabeledEntryObject>(LabeledEntry{"cinder vale", 2}));
        RowAdapters::AddMoreItem(searches.get(), "search-history");
        rows->Add(std::make_shared<ListRow>(std::make_shared<HeaderItem>(3, "Searches"), searches));

        auto categories = std::make_shared<ArrayObjectAdapter>(std::make_shared<CategoryCardPresenter>());
        // Just this category carries the selected flag; the colour checks compare it with its
        // neighbour.
        categories->Add(std::make_shared<CategoryCardObject>(CategoryCard{0, "Genres", true}));
        categories->Add(std::make_shared<CategoryCardObject>(CategoryCard{1, "Languages", false}));
        categories->Add(std::make_shared<CategoryCardObject>(CategoryCard{2, "Countries", false}));
        rows->Add(std::make_shared<ListRow>(std::make_shared<HeaderItem>(-1, "Categories"), categories));

        auto genres = std::make_shared<ArrayObjectAdapter>(std::make_shared<ListEntryPresenter>());
        for (const char* genre : {"Drama", "Comedy", "Documentary"}) genres->Add(std::make_shared<ListEntryObject>(CategoryEntry{genre}));
        rows->Add(std::make_shared<ListRow>(std::make_shared<HeaderItem>(-2, "Genres"), genres));

        auto empty = std::make_shared<ArrayObjectAdapter>(std::make_shared<EmptyRowPresenter>());
        empty->Add(std::make_shared<EmptyRowItem>());
        // The fifth row, at position 4. Later lookups go by position in this list, not by the
        // header ids, which follow no order.
        rows->Add(std::make_shared<ListRow>(std::make_shared<HeaderItem>(4, "Recently played"), empty));

        browse = std::make_shared<BrowseSupportFragment>();
        browse->SetTitle("Tavro");
        browse->SetAdapter(rows);
        return browse;
    };
    harness.StartActivity(Intent(nullptr, "BrowseHostActivity"));
    harness.Layout();
    ASSERT_TRUE(browse);
    for (const auto& film : Films) {
        // Exactly one request may be waiting for each address. None means the card has not asked
        // yet, and a second load of the same picture would make this fail.
        ASSERT_TRUE(Eventually([&] { return client->Waiting(AddressOf(film)) == 1; })) << film.name;
        client->Release(AddressOf(film), Artwork(film.from, film.to, std::string(1, film.name[0])));
    }
    auto* row = dynamic_cast<ListRowPresenter::ViewHolder*>(browse->GetRowsSupportFragment()->FindRowViewHolderByPosition(0));
    ASSERT_TRUE(row);
    // The cast is unchecked, so it may be used only for positions 0 to 4 of the titles row, where
    // the image cards are.
    auto cardAt = [&](int i) -> ImageCardView& { return static_cast<ImageCardView&>(*row->GetItemViewHolder(i)->GetView()); };
    ASSERT_TRUE(Eventually([&] {
        for (int i = 0; i < 5; ++i) {
            auto image = cardAt(i).GetMainImage();
            // A card may show its artwork inside a layered drawable. The artwork is then layer 0,
            // so that layer is examined for the loaded bitmap.
            if (auto layers = std::dynamic_pointer_cast<LayerDrawable>(image)) image = layers->GetDrawable(0);
            if (!std::dynamic_pointer_cast<BitmapDrawable>(image)) return false;
        }
        return true;
    }));
    harness.PressKey(KeyEvent::KeycodeDpadRight);  // into the rows: the headers fold away
    // Moving into the rows shifts the cards. They must settle before the grab, since the
    // rectangles read afterwards are used as coordinates in that picture.
    harness.Layout();
    harness.RunUntilIdle();

    auto picture = harness.Grab();
    ASSERT_TRUE(picture);
    // Saving is optional and needs the variable to name a folder; the pixel checks run either way.
    if (const char* folder = std::getenv("TAVRO_SCREENSHOT_DIR")) {
        picture->SavePng((std::filesystem::path(folder) / "card-rows.png").string());
    }
    // The badge sits at the bottom left of the marked cards' artwork, and only there.
    for (int i = 0; i < 5; ++i) {
        const Rect image = cardAt(i).GetMainImageView()->GetRectInWindow();
        // The lower left quarter of the artwork: for an image at 100, 50 that is 200 wide and 100
        // high, x runs from 100 to 200 and y from 100 to 150.
        const Rect corner{image.Left, image.Top + image.Height() / 2, image.Left + image.Width() / 2, image.Bottom};
        if (Films[i].mark == 0) {
            EXPECT_EQ(AmberPixels(*picture, corner), 0) << Films[i].name;
        } else {
            // More than 20 pixels are asked for, so a few stray ones do not pass for a badge.
            EXPECT_GT(AmberPixels(*picture, corner), 20) << Films[i].name;
        }
    }
    // The selected category is filled with the active colour, the others with the inactive one.
    auto* categoryRow = dynamic_cast<ListRowPresenter::ViewHolder*>(browse->GetRowsSupportFragment()->FindRowViewHolderByPosition(2));
    ASSERT_TRUE(categoryRow);
    const Rect selected = categoryRow->GetItemViewHolder(0)->GetView()->GetRectInWindow();
    const Rect other = categoryRow->GetItemViewHolder(1)->GetView()->GetRectInWindow();
    ASSERT_LT(selected.Bottom, 720);
    // Sampled near the left edge at half height. The alpha bits are forced to opaque, so only red,
    // green and blue are compared with the palette.
    EXPECT_EQ(picture->GetPixel(selected.Left + 8, selected.Top + selected.Height() / 2) | 0xFF000000, Palette::ActiveFill());
    EXPECT_EQ(picture->GetPixel(other.Left + 8, other.Top + other.Height() / 2) | 0xFF000000, Palette::InactiveFill());

    // Down to the last row: the empty-row placeholder.
    for (int i = 0; i < 4; ++i) harness.PressKey(KeyEvent::KeycodeDpadDown);
    harness.Layout();
    harness.RunUntilIdle();
    auto* emptyRow = dynamic_cast<ListRowPresenter::ViewHolder*>(browse->GetRowsSupportFragment()->FindRowViewHolderByPosition(4));
    ASSERT_TRUE(emptyRow);
    const Rect placeholder = emptyRow->GetItemViewHolder(0)->GetView()->GetRectInWindow();
    auto lower = harness.Grab();
    if (const char* folder = std::getenv("TAVRO_SCREENSHOT_DIR")) {
        lower->SavePng((std::filesystem::path(folder) / "card-rows-lower.png").string());
    }
    ASSERT_LT(placeholder.Bottom, 720);
    // The placeholder must take the focus, otherwise an empty row could not be reached with the
    // remote's keys.
    EXPECT_EQ(harness.FocusedView(), emptyRow->GetItemViewHolder(0)->GetView().get());
    // Even while focused, the placeholder keeps the inactive fill.
    EXPECT_EQ(lower->GetPixel(placeholder.Left + 6, placeholder.Top + placeholder.Height() / 2) | 0xFF000000,
              Palette::InactiveFill());
}

}  // namespace
}  // namespace Tavro::App::Tests
