/*
 * Tests the slideshow dream: which artwork it picks, how it alternates its two layers, how it
 * stops, and how the idle controller opens and closes it. The fixture publishes a fake metadata
 * provider as the application's services and replaces the bitmap loader with one that logs
 * addresses and answers at once or holds the answer back. The slideshow works on pool threads, so
 * a turn in these tests is two steps: Advance() moves the harness clock by an interval, then
 * Settle() gives the pool real time to load and post the picture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "app/host/MainApplication.h"
#include "app/tvhome/BackdropDreamService.h"
#include "core/di/ServiceCollection.h"
#include "core/testing/FakeMetadataProvider.h"
#include "core/testing/InMemoryAppSettings.h"
#include "platform/Platform.h"
#include "platform/app/Window.h"
#include "platform/graphics/Bitmap.h"
#include "platform/service/DreamService.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/view/KeyEvent.h"
#include "platform/widget/ImageView.h"

namespace Tavro::App::Tests {
namespace {

using namespace std::chrono_literals;
using BitmapPtr = BackdropDreamService::BitmapPtr;

Core::CatalogTitle Title(std::string id, std::optional<std::string> poster, std::optional<std::string> backdrop) {
    Core::CatalogTitleVariant variant;
    variant.Id = std::move(id);
    // Reads variant.Id because id has been moved from. The name plays no part in these tests, so
    // the id serves for it.
    variant.Name = variant.Id;
    variant.PosterUri = std::move(poster);
    variant.BackdropUri = std::move(backdrop);
    return Core::CatalogTitle({variant});
}

class BackdropDreamServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::ServiceCollection services;
        services.AddSingleton<Core::IMetadataProvider>(std::static_pointer_cast<Core::IMetadataProvider>(metadata));
        services.AddSingleton<Core::IAppSettings>(
            std::static_pointer_cast<Core::IAppSettings>(std::make_shared<Core::InMemoryAppSettings>()));
        // The services and the loader must be in place before Attach(), since the slideshow starts
        // from there.
        MainApplication::SetServices(services.BuildServiceProvider());
        BackdropDreamService::SetBitmapLoaderForTesting([this](std::string address, Core::CancellationToken) {
            // The loader can run on a pool thread while the test reads the log, hence the lock
            // here and in Loads().
            std::lock_guard lock(mutex);
            // Logged before the answer is decided, so Loads() counts loads that were begun,
            // including held and missing ones.
            loads.push_back(address);
            if (hold) return held.GetTask();
            // An address containing "missing" succeeds with a null bitmap. That is how a picture
            // that cannot be had is played, without an exception.
            return Core::Task<>::FromResult(address.find("missing") == std::string::npos ? bitmap : BitmapPtr());
        });
    }
    void TearDown() override {
        // The dream is stopped first, while its loader and services still exist. The loader
        // captures the fixture, so it has to be removed before the fixture is destroyed.
        if (dream) dream->Detach();
        BackdropDreamService::SetBitmapLoaderForTesting(nullptr);
        MainApplication::SetServices(nullptr);
    }
    // Runs the loop until the slideshow (on the pool) has done its next step.
    void Settle() {
        // At least 100 ms of real time, during which the harness clock does not move, so settling
        // alone never brings on the next turn.
        for (int i = 0; i < 100; ++i) {
            harness.RunUntilIdle();
            std::this_thread::sleep_for(1ms);
        }
    }
    std::size_t Loads() {
        std::lock_guard lock(mutex);
        return loads.size();
    }
    void Attach() {
        dream = std::make_shared<BackdropDreamService>();
        dream->Attach(nullptr);
        Settle();
    }
    // Which layer holds the picture now.
    std::string Showing() { return dream->ShowingB() ? "B" : "A"; }

    Platform::Testing::PlatformHarness harness;
    std::shared_ptr<Core::Testing::FakeMetadataProvider> metadata = std::make_shared<Core::Testing::FakeMetadataProvider>();
    // The same bitmap answers each successful load, so tests tell the pictures apart by layer and
    // by logged address.
    BitmapPtr bitmap = Platform::Bitmap::CreateBitmap(4, 4);
    std::mutex mutex;
    std::vector<std::string> loads;
    // Set this before Attach(), because the loader reads it and the first load starts there.
    bool hold = false;
    Core::TaskCompletionSource<BitmapPtr> held;
    // Declared last, so it is destroyed first, before the mutex, the log and the harness it may
    // still use.
    std::shared_ptr<BackdropDreamService> dream;
};

TEST_F(BackdropDreamServiceTest, ArtworkComesFromBothListsInOrderBackdropFirst) {
    metadata->SetList(Core::Testing::FakeMetadataProvider::List::Featured1,
                      {Title("a", "poster-a", "backdrop-a"), Title("b", "poster-b", std::nullopt), Title("c", std::nullopt, std::nullopt)});
    metadata->SetList(Core::Testing::FakeMetadataProvider::List::SecondFeatured, {Title("a", "poster-a", "backdrop-a")});
    auto services = MainApplication::Services();
    const auto artwork = BackdropDreamService::LoadArtworkAsync(services, {}).Result();
    // Title "a" has both pictures and gives its backdrop, "b" falls back to its poster, and "c"
    // has neither and is left out. The "a" from the second list is kept although it repeats an
    // address.
    EXPECT_EQ(artwork, (std::vector<std::string>{"backdrop-a", "poster-b", "backdrop-a"}));
    EXPECT_TRUE(BackdropDreamService::LoadArtworkAsync(nullptr, {}).Result().empty());
}

TEST_F(BackdropDreamServiceTest, PicturesAlternateLayersBAndAAndAMissingOneIsSkipped) {
    metadata->SetList(Core::Testing::FakeMetadataProvider::List::Featured1,
                      {Title("a", std::nullopt, "one"), Title("m", std::nullopt, "missing"), Title("b", std::nullopt, "two")});
    Attach();
    ASSERT_TRUE(dream->LayerB());
    // The first picture fades in on layer B over the black background.
    EXPECT_EQ(Showing(), "B");
    EXPECT_EQ(dream->LayerB()->GetDrawable() != nullptr, true);
    std::vector<std::string> shown{Showing()};
    for (int turn = 0; turn < 4; ++turn) {
        // The interval passes on the harness clock, but the load that follows finishes on the
        // pool, so the layer can be read only after settling.
        harness.Advance(BackdropDreamService::Interval);
        Settle();
        shown.push_back(Showing());
    }
    // one (B), missing (nothing new), two (A), one (B), missing (nothing new)
    EXPECT_EQ(shown, (std::vector<std::string>{"B", "B", "A", "B", "B"}));
    // One load on attaching and one in each of the four turns. The missing picture costs a turn
    // and a load without switching layers, and the list starts over after "two".
    EXPECT_EQ(Loads(), 5u);
}

TEST_F(BackdropDreamServiceTest, ADetachDuringALoadPostsNothing) {
    metadata->SetList(Core::Testing::FakeMetadataProvider::List::Featured1, {Title("a", std::nullopt, "one")});
    hold = true;
    Attach();
    // Confirms that the load is under way and unanswered, which is the moment the test is about.
    ASSERT_EQ(Loads(), 1u);
    // Taken before the detach so that the layer can still be examined afterwards.
    auto layerB = dream->LayerB();
    dream->Detach();
    held.TrySetResult(bitmap);
    Settle();
    EXPECT_FALSE(dream->ShowingB());
    EXPECT_EQ(layerB->GetDrawable(), nullptr);
    // A further interval shows that the loop itself has ended, not just that the held picture was
    // dropped.
    harness.Advance(BackdropDreamService::Interval);
    Settle();
    EXPECT_EQ(Loads(), 1u);
}

TEST_F(BackdropDreamServiceTest, IdleOpensItAKeyClosesItUnseenAndKeepScreenOnHoldsItOff) {
    int made = 0;
    auto controller = std::make_shared<Platform::DreamController>(
        [&made] {
            ++made;
            return std::make_shared<BackdropDreamService>();
        },
        600s);
    // The factory refers to a local variable, so the controller is taken off the platform again at
    // the end of the test.
    harness.GetPlatform().SetDreamController(controller);
    controller->Start();
    harness.Advance(599s);
    EXPECT_FALSE(controller->IsDreaming());
    // A key restarts the idle time.
    harness.GetPlatform().DispatchKeyEvent(Platform::KeyEvent(Platform::KeyEvent::ActionDown, Platform::KeyEvent::KeycodeDpadDown));
    harness.GetPlatform().DispatchKeyEvent(Platform::KeyEvent(Platform::KeyEvent::ActionUp, Platform::KeyEvent::KeycodeDpadDown));
    // By the end of this step 1198 s have passed in all but just 599 s since the key, so the dream
    // must still be closed. One more second makes the full 600 s.
    harness.Advance(599s);
    EXPECT_FALSE(controller->IsDreaming());
    harness.Advance(1s);
    ASSERT_TRUE(controller->IsDreaming());
    EXPECT_TRUE(controller->Dream()->IsAttached());
    // Kept in its own pointer so that the closed dream can be checked after the controller has let
    // it go.
    auto opened = controller->Dream();

    // The key that closes it, and its release, go no further.
    EXPECT_TRUE(harness.GetPlatform().DispatchKeyEvent(
        Platform::KeyEvent(Platform::KeyEvent::ActionDown, Platform::KeyEvent::KeycodeDpadCenter)));
    EXPECT_TRUE(harness.GetPlatform().DispatchKeyEvent(
        Platform::KeyEvent(Platform::KeyEvent::ActionUp, Platform::KeyEvent::KeycodeDpadCenter)));
    EXPECT_FALSE(controller->IsDreaming());
    EXPECT_FALSE(opened->IsAttached());

    // This part runs only if the harness platform has a window.
    if (auto* window = harness.GetPlatform().GetWindow()) {
        window->AddFlags(Platform::Window::FlagKeepScreenOn);
        // Twice the idle time passes with the flag set. Once it is cleared, 600 s are enough to
        // open the dream.
        harness.Advance(1200s);
        EXPECT_FALSE(controller->IsDreaming());
        window->ClearFlags(Platform::Window::FlagKeepScreenOn);
        harness.Advance(600s);
        EXPECT_TRUE(controller->IsDreaming());
    }
    EXPECT_GE(made, 1);
    harness.GetPlatform().SetDreamController(nullptr);
}

}  // namespace
}  // namespace Tavro::App::Tests
