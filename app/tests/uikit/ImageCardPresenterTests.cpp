/*
 * Checks what card presenters put on an ImageCardView and what they take off again. A test creates
 * a holder, binds an item and then releases the held HTTP answer, so it decides whether a picture
 * arrives before or after a rebind or unbind. Title and browse cards show a badge at once for
 * marks 1 and 2, while the picture loads on pool threads and arrives as Eventually keeps the loop
 * turning. The image loader is shared by the whole process, so the fixture resets it around each
 * test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/tests/uikit/CardTestSupport.h"
#include "app/tests/uikit/UiKitTestSupport.h"
#include "app/uikit/CardBadges.h"
#include "app/uikit/ImageCardPresenters.h"
#include "app/uikit/ImageLoader.h"
#include "app/uikit/Palette.h"
#include "core/Errors.h"
#include "platform/Platform.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Drawable.h"
#include "platform/leanback/ImageCardView.h"
#include "platform/widget/FrameLayout.h"

namespace Tavro::App::Tests {
namespace {

using namespace Platform;

// Both are opaque, so neither can equal the 0 that PictureColour returns without a picture. PNG is
// lossless, which allows exact comparison after decoding.
constexpr ColorInt Red = 0xFFD03030;
constexpr ColorInt Blue = 0xFF3050D0;

Core::CatalogTitle Title(std::string name, std::optional<std::string> backdrop) {
    Core::CatalogTitleVariant variant;
    // Reads the name before the next line moves it away; swapped, the id could lose its suffix.
    variant.Id = "tt-" + name;
    variant.Name = std::move(name);
    variant.BackdropUri = std::move(backdrop);
    variant.Year = 2016;
    return Core::CatalogTitle({variant});
}

std::shared_ptr<Object> TitleItem(std::string name, std::optional<std::string> backdrop, Core::CardMark mark) {
    return std::make_shared<TitleCardObject>(TitleCardModel(Title(std::move(name), std::move(backdrop)), mark));
}

// The first layer of a badged image, or the image itself.
std::shared_ptr<Drawable> BaseOf(const std::shared_ptr<Drawable>& image) {
    if (auto layers = std::dynamic_pointer_cast<LayerDrawable>(image)) return layers->GetDrawable(0);
    return image;
}

ColorInt PictureColour(const std::shared_ptr<Drawable>& image) {
    auto bitmap = std::dynamic_pointer_cast<BitmapDrawable>(BaseOf(image));
    return bitmap ? bitmap->GetBitmap()->GetPixel(1, 1) : 0;
}

class ImageCardPresenterTest : public UiKitTest {
protected:
    // The base set-up comes first because it provides the activity whose content view becomes the
    // parent. A fatal failure here makes GoogleTest skip the test body, so tests use parent
    // without checking it.
    void SetUp() override {
        UiKitTest::SetUp();
        ImageLoader::ResetForTesting();
        ImageLoader::SetSources(client, {});
        parent = std::dynamic_pointer_cast<FrameLayout>(activity->GetContentView());
        ASSERT_TRUE(parent);
    }
    void TearDown() override {
        ImageLoader::ResetForTesting();
        UiKitTest::TearDown();
    }

    // Runs the loop (the pool decodes meanwhile) until the condition holds.
    bool Eventually(const std::function<bool()>& condition) {
        // Real time, because the pool threads decode in real time. A condition that already holds
        // returns before the loop is run at all; one that never holds gives false after 20
        // seconds, so the test fails instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            harness.RunUntilIdle();
            if (std::chrono::steady_clock::now() > deadline) return false;
            // An idle loop may only mean that a decode is still running, so this gives the pool
            // threads time.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The cast is unchecked and needs a holder whose view is an ImageCardView, like those created
    // in these tests.
    ImageCardView& CardOf(Presenter::ViewHolder& holder) { return static_cast<ImageCardView&>(*holder.GetView()); }
    bool ShowsPicture(Presenter::ViewHolder& holder) {
        return std::dynamic_pointer_cast<BitmapDrawable>(BaseOf(CardOf(holder).GetMainImage())) != nullptr;
    }

    std::shared_ptr<HeldHttpClient> client = std::make_shared<HeldHttpClient>();
    std::shared_ptr<FrameLayout> parent;
};

TEST_F(ImageCardPresenterTest, MarkedCardShowsTheBadgeAtOnceAndKeepsItOverThePicture) {
    TitleCardPresenter presenter;
    auto holder = presenter.OnCreateViewHolder(parent.get());
    ASSERT_EQ(typeid(*holder), typeid(TitleCardViewHolder));
    auto& card = CardOf(*holder);
    EXPECT_EQ(card.GetMainImageWidth(), 280);
    EXPECT_EQ(card.GetMainImageHeight(), 158);
    EXPECT_TRUE(card.IsFocusable());

    presenter.OnBindViewHolder(*holder, TitleItem("Amber Tide", "https://img.test/a.png", 1));
    EXPECT_EQ(card.GetTitleText(), "Amber Tide");
    EXPECT_EQ(card.GetContentText(), "2016");
    EXPECT_FLOAT_EQ(card.GetAlpha(), 0.55f);
    EXPECT_EQ(card.GetContentDescription(), std::optional<std::string>("Amber Tide, No files"));
    // CenterCrop, which cards without a badge use, can cut off the edges of an image, and the
    // badge sits near one. FitCenter keeps the layered image whole.
    EXPECT_EQ(card.GetMainImageScaleType(), ImageView::ScaleType::FitCenter);
    auto layers = std::dynamic_pointer_cast<LayerDrawable>(card.GetMainImage());
    ASSERT_TRUE(layers);
    ASSERT_EQ(layers->GetNumberOfLayers(), 2);
    auto placeholder = std::dynamic_pointer_cast<ColorDrawable>(layers->GetDrawable(0));
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->GetColor(), TitleCardPresenter::ImagePlaceholderColor());
    auto badge = std::dynamic_pointer_cast<BadgeDrawable>(layers->GetDrawable(1));
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->Label(), "No files");
    EXPECT_EQ(layers->GetLayerGravity(1), 0x53);
    EXPECT_EQ(layers->GetLayerWidth(1), badge->GetIntrinsicWidth());
    EXPECT_EQ(layers->GetLayerHeight(1), badge->GetIntrinsicHeight());
    // At the bottom left, 6 dp in.
    const int inset = CardBadges::DpToPx(*activity, TypedValue::ComplexUnitDip, 6);
    // Placed within the 280 by 158 image area. Where 6 dp is 6 pixels, the left edge lies at 6 and
    // the bottom edge at 158 - 6 = 152.
    const Rect placed = layers->LayerBounds(1, Rect{0, 0, 280, 158});
    EXPECT_EQ(placed.Left, inset);
    EXPECT_EQ(placed.Bottom, 158 - inset);

    client->Release("https://img.test/a.png", PngBytes(640, 360, Red));
    ASSERT_TRUE(Eventually([&] { return ShowsPicture(*holder); }));
    auto shown = std::dynamic_pointer_cast<LayerDrawable>(card.GetMainImage());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(std::dynamic_pointer_cast<BadgeDrawable>(shown->GetDrawable(1)));
    EXPECT_EQ(PictureColour(card.GetMainImage()), Red);
    EXPECT_EQ(card.GetMainImageScaleType(), ImageView::ScaleType::FitCenter);
}

TEST_F(ImageCardPresenterTest, RebindBeforeThePictureArrivesNeverShowsTheFirstPicture) {
    TitleCardPresenter presenter;
    auto holder = presenter.OnCreateViewHolder(parent.get());
    presenter.OnBindViewHolder(*holder, TitleItem("First", "https://img.test/first.png", 0));
    // Waits until the first request has reached the client, so that the rebind has to cancel a
    // request already under way.
    ASSERT_TRUE(Eventually([&] { return client->Waiting("https://img.test/first.png") == 1; }));
    presenter.OnBindViewHolder(*holder, TitleItem("Second", "https://img.test/second.png", 0));
    EXPECT_TRUE(client->WasCancelled("https://img.test/first.png"));
    ASSERT_TRUE(Eventually([&] { return client->Waiting("https://img.test/second.png") == 1; }));

    // The first answer comes although its request was cancelled. Running the loop gives it the
    // chance to be delivered, and the card must still show no picture.
    client->Release("https://img.test/first.png", PngBytes(320, 180, Red));
    harness.RunUntilIdle();
    EXPECT_FALSE(ShowsPicture(*holder));
    client->Release("https://img.test/second.png", PngBytes(320, 180, Blue));
    ASSERT_TRUE(Eventually([&] { return ShowsPicture(*holder); }));
    EXPECT_EQ(PictureColour(CardOf(*holder).GetMainImage()), Blue);
    EXPECT_EQ(CardOf(*holder).GetTitleText(), "Second");
}

// Unbinding must leave nothing behind for the next item. Mark 2 has changed the alpha, the
// description and the scale type, and all three have to return to their values without a badge.
TEST_F(ImageCardPresenterTest, UnbindRestoresTheCardAndCancelsTheLoad) {
    TitleCardPresenter presenter;
    auto holder = presenter.OnCreateViewHolder(parent.get());
    presenter.OnBindViewHolder(*holder, TitleItem("Amber Tide", "https://img.test/u.png", 2));
    auto& viewHolder = static_cast<TitleCardViewHolder&>(*holder);
    EXPECT_TRUE(viewHolder.HasPendingImageLoad());
    EXPECT_TRUE(viewHolder.BoundModel());
    presenter.OnUnbindViewHolder(*holder);
    auto& card = CardOf(*holder);
    EXPECT_FLOAT_EQ(card.GetAlpha(), 1.0f);
    EXPECT_EQ(card.GetContentDescription(), std::nullopt);
    EXPECT_EQ(card.GetMainImage(), nullptr);
    EXPECT_EQ(card.GetMainImageScaleType(), ImageView::ScaleType::CenterCrop);
    EXPECT_FALSE(viewHolder.HasPendingImageLoad());
    EXPECT_FALSE(viewHolder.BoundModel());
    // The client counts the request as waiting even though it is already cancelled, which gives
    // the release below something to answer. That late answer must not put a picture on the
    // emptied card.
    ASSERT_TRUE(Eventually([&] { return client->Waiting("https://img.test/u.png") == 1; }));
    EXPECT_TRUE(client->WasCancelled("https://img.test/u.png"));
    client->Release("https://img.test/u.png", PngBytes(320, 180, Red));
    harness.RunUntilIdle();
    EXPECT_EQ(card.GetMainImage(), nullptr);
}

TEST_F(ImageCardPresenterTest, OnlyMarksOneAndTwoShowABadge) {
    BrowseCardPresenter presenter;
    // One holder serves all the marks, with an unbind after each. Mark 3 follows mark 2, so
    // dimming or a scale type left over from the badge would show in its checks.
    auto holder = presenter.OnCreateViewHolder(parent.get());
    for (Core::CardMark mark : {0, 1, 2, 3, -1}) {
        Core::WatchHistoryEntry entry;
        entry.FileName = "Holiday film";
        entry.Position = std::chrono::seconds(75);
        presenter.OnBindViewHolder(*holder, std::make_shared<BrowseCardObject>(MediaCardInfo(entry, std::nullopt, std::nullopt, mark)));
        auto& card = CardOf(*holder);
        const bool badged = mark == 1 || mark == 2;
        EXPECT_EQ(std::dynamic_pointer_cast<LayerDrawable>(card.GetMainImage()) != nullptr, badged) << mark;
        EXPECT_FLOAT_EQ(card.GetAlpha(), badged ? 0.55f : 1.0f) << mark;
        // LabelFor gives nullopt for marks without a badge, so it is dereferenced only when
        // badged. Mark 2 reads "Holiday film, No files before".
        EXPECT_EQ(card.GetContentDescription(),
                  std::optional<std::string>(badged ? "Holiday film, " + *CardBadges::LabelFor(mark) : "Holiday film"));
        EXPECT_EQ(card.GetContentText(), "1:15");
        EXPECT_EQ(card.GetMainImageScaleType(), badged ? ImageView::ScaleType::FitCenter : ImageView::ScaleType::CenterCrop);
        presenter.OnUnbindViewHolder(*holder);
    }
}

TEST_F(ImageCardPresenterTest, DetailAndJobCardsNeverShowABadge) {
    Core::CatalogTitleVariant variant;
    variant.Name = "Dusk Harbour";
    variant.Episode = Core::TitleEpisode{1, 3, std::string("The Pier"), 40};
    DetailCardPresenter details;
    auto detailHolder = details.OnCreateViewHolder(parent.get());
    details.OnBindViewHolder(*detailHolder, std::make_shared<DetailCardObject>(DetailCardModel(Core::CatalogTitle({variant}), 1)));
    auto& detailCard = CardOf(*detailHolder);
    EXPECT_EQ(detailCard.GetTitleText(), "The Pier");
    EXPECT_EQ(detailCard.GetContentText(), "S01E03 · 40 min · Watched");
    EXPECT_TRUE(std::dynamic_pointer_cast<ColorDrawable>(detailCard.GetMainImage()));
    EXPECT_FLOAT_EQ(detailCard.GetAlpha(), 1.0f);
    EXPECT_EQ(detailCard.GetContentDescription(), std::nullopt);

    auto job = std::make_shared<Core::BackgroundJob>("id", "src", "item", "Amber Tide", std::nullopt, 100,
                                                     Core::BackgroundJobState::Running, 25);
    JobCardPresenter jobs;
    auto jobHolder = jobs.OnCreateViewHolder(parent.get());
    jobs.OnBindViewHolder(*jobHolder, std::make_shared<JobCardObject>(JobCardModel(job, false)));
    auto& jobCard = CardOf(*jobHolder);
    EXPECT_EQ(jobCard.GetTitleText(), "Amber Tide");
    EXPECT_EQ(jobCard.GetContentText(), "Downloading: 25 %");
    EXPECT_TRUE(std::dynamic_pointer_cast<ColorDrawable>(jobCard.GetMainImage()));
    EXPECT_FALSE(static_cast<JobCardViewHolder&>(*jobHolder).HasPendingImageLoad());  // no artwork, no load
}

TEST_F(ImageCardPresenterTest, ForeignItemsAndHoldersAreIgnored) {
    TitleCardPresenter presenter;
    auto holder = presenter.OnCreateViewHolder(parent.get());
    // Another kind of item, another presenter's card with a mark that would earn a badge, and
    // null. None of them may throw or touch the card, so not even the placeholder appears.
    presenter.OnBindViewHolder(*holder, std::make_shared<ActionItemObject>(ActionItem{"id", "Title"}));
    presenter.OnBindViewHolder(*holder, std::make_shared<BrowseCardObject>(MediaCardInfo({}, std::nullopt, std::nullopt, 1)));
    presenter.OnBindViewHolder(*holder, nullptr);
    EXPECT_EQ(CardOf(*holder).GetTitleText(), "");
    EXPECT_EQ(CardOf(*holder).GetMainImage(), nullptr);

    // A holder of another presenter is left alone.
    BrowseCardPresenter other;
    auto otherHolder = other.OnCreateViewHolder(parent.get());
    presenter.OnBindViewHolder(*otherHolder, TitleItem("Amber Tide", std::nullopt, 1));
    EXPECT_EQ(CardOf(*otherHolder).GetTitleText(), "");
    // Creating is stricter than binding: a null parent throws, while a null item was passed over.
    EXPECT_THROW(presenter.OnCreateViewHolder(nullptr), Core::ArgumentNullException);
}

TEST_F(ImageCardPresenterTest, MenuOpensOnLongPressOrMenuKeyOnlyWhileBound) {
    std::vector<std::string> opened;
    TitleCardPresenter presenter([&](const std::shared_ptr<const TitleCardModel>& model, View& view) {
        opened.push_back(model->Name());
        EXPECT_TRUE(dynamic_cast<ImageCardView*>(&view));
    });
    auto holder = presenter.OnCreateViewHolder(parent.get());
    auto& card = CardOf(*holder);
    // Keys go to the focused view, so the card has to be in the view tree and laid out before it
    // can take focus.
    parent->AddView(holder->GetView());
    harness.Layout();
    ASSERT_TRUE(card.RequestFocus());
    EXPECT_FALSE(card.PerformLongClick());
    EXPECT_FALSE(harness.KeyDown(KeyEvent::KeycodeMenu));
    presenter.OnBindViewHolder(*holder, TitleItem("Amber Tide", std::nullopt, 0));
    EXPECT_TRUE(card.PerformLongClick());
    EXPECT_TRUE(harness.KeyDown(KeyEvent::KeycodeMenu));
    // Only pressing the key opens the menu. The long click and the key press therefore add one
    // entry each, and letting go of the key adds none.
    EXPECT_FALSE(harness.KeyUp(KeyEvent::KeycodeMenu));
    EXPECT_EQ(opened, (std::vector<std::string>{"Amber Tide", "Amber Tide"}));
    presenter.OnUnbindViewHolder(*holder);
    EXPECT_FALSE(card.PerformLongClick());
    EXPECT_FALSE(harness.KeyDown(KeyEvent::KeycodeMenu));
    EXPECT_EQ(opened.size(), 2u);

    // Without a callback the card has no menu.
    TitleCardPresenter plain;
    auto plainHolder = plain.OnCreateViewHolder(parent.get());
    plain.OnBindViewHolder(*plainHolder, TitleItem("Amber Tide", std::nullopt, 0));
    EXPECT_FALSE(CardOf(*plainHolder).PerformLongClick());
}

// The result of BindImageAsync is dropped, so its exception can surface only through the
// platform's handler. Mark 1 causes it: a badge needs a context, and this card was made without
// one.
TEST_F(ImageCardPresenterTest, AFailedImageBindGoesToTheUnobservedFailureHandler) {
    std::atomic<int> unobserved{0};
    harness.GetPlatform().SetUncaughtExceptionHandler([&](std::exception_ptr error, FailureSource source) {
        if (source != FailureSource::UnobservedTask) return;
        try {
            // Rethrowing reveals the type inside the exception_ptr. Any other type leaves the
            // count at 0, and the wait for 1 then fails.
            std::rethrow_exception(error);
        } catch (const Core::InvalidOperationException&) {
            ++unobserved;
        } catch (...) {
        }
    });
    auto orphan = std::make_shared<ImageCardView>(nullptr);
    TitleCardPresenter::BindImageAsync(orphan, "https://img.test/orphan.png", 1, {});
    ASSERT_TRUE(Eventually([&] { return client->Waiting("https://img.test/orphan.png") == 1; }));
    client->Release("https://img.test/orphan.png", PngBytes(320, 180, Red));
    EXPECT_TRUE(Eventually([&] { return unobserved.load() == 1; }));
    EXPECT_EQ(orphan->GetMainImage(), nullptr);
    // The handler refers to the local counter, so it is removed before the counter goes out of
    // scope.
    harness.GetPlatform().SetUncaughtExceptionHandler(std::function<void(std::exception_ptr, FailureSource)>());
}

TEST_F(ImageCardPresenterTest, BadgeGeometryAndPaints) {
    BadgeDrawable badge(*activity, "No files");
    const auto dp = [&](float v) { return CardBadges::DpToPx(*activity, TypedValue::ComplexUnitDip, v); };
    const Paint& text = badge.TextPaint();
    // The text's width plus 5 dp on both sides, where 0.5 before the cast rounds to the nearest
    // pixel. Text 50.3 wide at one pixel per dp gives 50.3 + 10 + 0.5 = 60.8, so 60.
    EXPECT_EQ(badge.GetIntrinsicWidth(), static_cast<int>(text.MeasureText("No files") + 2 * dp(5) + 0.5f));
    // The ascent is negative, so subtracting it adds the part above the baseline: a descent of 3
    // and an ascent of -10 make 13, before the padding.
    EXPECT_EQ(badge.GetIntrinsicHeight(), static_cast<int>(text.Descent() - text.Ascent() + 2 * dp(2) + 0.5f));
    EXPECT_FLOAT_EQ(text.GetTextSize(), static_cast<float>(CardBadges::DpToPx(*activity, TypedValue::ComplexUnitSp, 11)));
    EXPECT_TRUE(text.GetTypeface().IsBold());
    EXPECT_EQ(text.GetColor(), Palette::ActiveText());
    EXPECT_EQ(badge.FillPaint().GetColor(), Color::Argb(216, 10, 34, 48));
    EXPECT_EQ(badge.OutlinePaint().GetColor(), Color::Argb(102, 242, 179, 61));
    EXPECT_EQ(badge.OutlinePaint().GetStyle(), Paint::Style::Stroke);
    EXPECT_FLOAT_EQ(badge.OutlinePaint().GetStrokeWidth(), static_cast<float>(dp(1)));
    EXPECT_EQ(badge.GetOpacity(), Drawable::Translucent);
    // The value replaces each paint's own alpha and is not multiplied with it: the fill falls from
    // 216 to 128, while the outline rises from 102 to 128.
    badge.SetAlpha(128);
    EXPECT_EQ(badge.FillPaint().GetAlpha(), 128);
    EXPECT_EQ(badge.OutlinePaint().GetAlpha(), 128);
    EXPECT_EQ(badge.TextPaint().GetAlpha(), 128);

    // Drawn: the plate's fill in the middle of its left edge area, the amber text somewhere inside.
    badge.SetBounds(0, 0, badge.GetIntrinsicWidth(), badge.GetIntrinsicHeight());
    badge.SetAlpha(255);
    auto bitmap = Bitmap::CreateBitmap(badge.GetIntrinsicWidth(), badge.GetIntrinsicHeight());
    bitmap->EraseColor(Color::Black);
    {
        Canvas canvas(*bitmap);
        badge.Draw(canvas);
    }
    // Black and the fill's red of 10 miss the first bound, so neither is counted. Smoothed letter
    // edges may miss the bounds too, hence a minimum and not an exact number.
    int amber = 0;
    for (int y = 0; y < bitmap->GetHeight(); ++y) {
        for (int x = 0; x < bitmap->GetWidth(); ++x) {
            const ColorInt c = bitmap->GetPixel(x, y);
            if (Color::RedOf(c) > 180 && Color::GreenOf(c) > 120 && Color::BlueOf(c) < 110) ++amber;
        }
    }
    EXPECT_GT(amber, 10);
}

TEST_F(ImageCardPresenterTest, BadgesNeedAContext) {
    ImageCardView orphan(nullptr);
    // Mark 1 calls for a badge, whose sizes in dp need the view's context. A card without one
    // throws and does not quietly go without its badge.
    EXPECT_THROW(CardBadges::Apply(orphan, std::make_shared<ColorDrawable>(Color::Black), 1), Core::InvalidOperationException);
    EXPECT_EQ(CardBadges::LabelFor(0), std::nullopt);
    EXPECT_EQ(CardBadges::LabelFor(3), std::nullopt);
    EXPECT_EQ(CardBadges::LabelFor(2), std::optional<std::string>("No files before"));
    EXPECT_TRUE(CardBadges::HasBadge(1));
    EXPECT_FALSE(CardBadges::HasBadge(-2));
}

}  // namespace
}  // namespace Tavro::App::Tests
