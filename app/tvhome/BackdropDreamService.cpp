/*
 * Runs the screensaver as a background coroutine that feeds two stacked image layers. Attaching
 * builds the layers, the handler and the cancellation source, then starts the slideshow, which
 * needs them all in place. The coroutine collects artwork addresses once, then loads a picture,
 * posts it to the handler and waits, round after round; the posted call swaps the layers.
 * Detaching cancels the token and drops the layers and the handler.
 */
#include "app/tvhome/BackdropDreamService.h"

#include <mutex>

#include "app/host/MainApplication.h"
#include "app/uikit/ImageLoader.h"
#include "core/Errors.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/di/ServiceCollection.h"
#include "core/settingobjects/UiLanguageSetting.h"
#include "core/settings/IAppSettings.h"
#include "platform/graphics/Drawable.h"
#include "platform/os/Handler.h"
#include "platform/view/LayoutParams.h"
#include "platform/view/ViewPropertyAnimator.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/ImageView.h"

namespace Tavro::App {

namespace {

// Guards the test loader, which the slideshow reads on a background thread while a test may be
// replacing it.
std::mutex& LoaderMutex() {
    static std::mutex mutex;
    return mutex;
}
BackdropDreamService::BitmapLoader& TestLoader() {
    static BackdropDreamService::BitmapLoader loader;
    return loader;
}

Core::Task<BackdropDreamService::BitmapPtr> LoadBitmap(std::string address, Core::CancellationToken token) {
    BackdropDreamService::BitmapLoader loader;
    {
        // The loader is copied under the lock and called after it is released, so a loader may
        // itself set another one without a deadlock.
        std::lock_guard lock(LoaderMutex());
        loader = TestLoader();
    }
    if (loader) return loader(std::move(address), token);
    return ImageLoader::LoadBitmapAsync(std::move(address), token);
}

}  // namespace

// The loader is looked up for each picture, so a change takes effect with the next one even while
// a slideshow runs.
void BackdropDreamService::SetBitmapLoaderForTesting(BitmapLoader loader) {
    std::lock_guard lock(LoaderMutex());
    TestLoader() = std::move(loader);
}

std::shared_ptr<Platform::ImageView> BackdropDreamService::CreateLayer() {
    auto layer = std::make_shared<Platform::ImageView>();
    // A crop that fills the screen suits backdrops.
    layer->SetScaleType(Platform::ImageView::ScaleType::CenterCrop);
    return layer;
}

void BackdropDreamService::OnAttachedToWindow() {
    Platform::DreamService::OnAttachedToWindow();
    SetInteractive(false);
    SetFullscreen(true);
    m_handler = std::make_shared<Platform::Handler>();
    auto frame = std::make_shared<Platform::FrameLayout>();
    auto black = std::make_shared<Platform::ColorDrawable>(0xFF000000);
    frame->SetBackground(black);
    m_layerA = CreateLayer();
    m_layerB = CreateLayer();
    // The second layer lies on top and starts transparent; as m_showingB is false at first, the
    // first picture goes into it and fades in over black.
    m_layerB->SetAlpha(0.0f);
    using Params = Platform::FrameLayoutParams;
    frame->AddView(m_layerA, std::make_shared<Params>(Platform::LayoutParams::MatchParent, Platform::LayoutParams::MatchParent));
    frame->AddView(m_layerB, std::make_shared<Params>(Platform::LayoutParams::MatchParent, Platform::LayoutParams::MatchParent));
    SetContentView(frame);
    // Without services there is no logger set here and no artwork is found, so the screen stays
    // black.
    auto services = MainApplication::Services();
    if (services) {
        if (auto factory = services->GetService<Core::LoggerFactory>()) m_logger = factory->CreateLogger("BackdropDreamService");
    }
    m_cancellation.emplace();
    // A weak reference keeps the slideshow from holding the service alive; whatever else it needs
    // is passed by value. shared_from_this requires the service to be owned by a shared pointer.
    std::weak_ptr<BackdropDreamService> weak = std::static_pointer_cast<BackdropDreamService>(shared_from_this());
    RunSlideshowAsync(weak, m_handler, services, m_logger, m_cancellation->Token());
}

void BackdropDreamService::OnDetachedFromWindow() {
    // Cancelling comes first, so the slideshow is told to stop before the objects it feeds go
    // away.
    if (m_cancellation) {
        m_cancellation->Cancel();
        m_cancellation.reset();
    }
    m_layerA.reset();
    m_layerB.reset();
    if (m_handler) m_handler->Release();
    m_handler.reset();
    Platform::DreamService::OnDetachedFromWindow();
}

// Reads the two lists one after the other and keeps their order. A title with neither backdrop nor
// poster is skipped, and an address found in both lists appears twice.
Core::Task<std::vector<std::string>> BackdropDreamService::LoadArtworkAsync(std::shared_ptr<Core::ServiceProvider> services,
                                                                            Core::CancellationToken cancellationToken) {
    std::vector<std::string> addresses;
    auto metadata = services ? services->GetService<Core::IMetadataProvider>() : nullptr;
    if (!metadata) co_return addresses;
    auto settings = services->GetRequiredService<Core::IAppSettings>();
    auto languageReading = Core::MetadataLanguage::GetAsync(settings, cancellationToken);
    const auto language = co_await languageReading;
    auto firstReading = metadata->GetFeaturedListAsync(1, language, cancellationToken);
    const auto first = co_await firstReading;
    auto secondReading = metadata->GetSecondFeaturedListAsync(language, 0, std::nullopt, cancellationToken);
    const auto second = co_await secondReading;
    for (const auto* list : {&first, &second}) {
        for (const auto& title : *list) {
            auto address = title.BackdropUri();
            if (!address || address->empty()) address = title.PosterUri();
            if (address && !address->empty()) addresses.push_back(*address);
        }
    }
    co_return addresses;
}

Core::Task<> BackdropDreamService::RunSlideshowAsync(std::weak_ptr<BackdropDreamService> self,
                                                     std::shared_ptr<Platform::Handler> handler,
                                                     std::shared_ptr<Core::ServiceProvider> services, Core::Logger logger,
                                                     Core::CancellationToken cancellationToken) {
    try {
        co_await Core::ResumeBackground{};
        auto loading = LoadArtworkAsync(services, cancellationToken);
        const auto artwork = co_await loading;
        // Ending here also keeps the modulo below from dividing by zero.
        if (artwork.empty()) co_return;
        std::size_t position = 0;
        while (!cancellationToken.IsCancellationRequested()) {
            const std::string address = artwork[position];
            // Moves on before loading, wrapping at the end: with three addresses the positions run
            // 0, 1, 2, 0.
            position = (position + 1) % artwork.size();
            auto picture = LoadBitmap(address, cancellationToken);
            const auto bitmap = co_await picture;
            // A null picture is skipped, and the one before stays on screen for another round. The
            // token is asked again because loading may have taken long.
            if (bitmap && !cancellationToken.IsCancellationRequested()) {
                // After detach the handler is released: the post does nothing.
                handler->Post([self, bitmap] {
                    if (auto dream = self.lock()) dream->Show(bitmap);
                });
            }
            // The wait starts after loading, so a picture that took two seconds to load comes
            // about eight seconds after the one before.
            auto waiting = Core::Task<>::Delay(Interval, cancellationToken);
            co_await waiting;
        }
    } catch (const Core::OperationCanceledException&) {
    } catch (const std::exception& error) {
        // Cancellation is the normal end and is not logged. Any other standard exception, such as
        // one from a single failed load, ends the whole slideshow.
        logger.Warning(error, "The screensaver's slideshow ended");
    }
}

// Puts the picture into the hidden layer, then fades that one in and the other out. With
// m_showingB false the second layer comes in and the flag turns true, so the next call uses the
// first.
void BackdropDreamService::Show(const BitmapPtr& bitmap) {
    auto incoming = m_showingB ? m_layerA : m_layerB;
    auto outgoing = m_showingB ? m_layerB : m_layerA;
    // The layers are null after detach.
    if (!incoming || !outgoing) return;
    incoming->SetImageBitmap(bitmap);
    incoming->Animate().Alpha(1.0f).SetDuration(FadeDuration).Start();
    outgoing->Animate().Alpha(0.0f).SetDuration(FadeDuration).Start();
    m_showingB = !m_showingB;
}

}  // namespace Tavro::App
