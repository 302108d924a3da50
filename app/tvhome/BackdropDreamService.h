#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "core/logging/Logger.h"
#include "platform/service/DreamService.h"

namespace Tavro::Core {
class ServiceProvider;
}

namespace Tavro::Platform {
class Bitmap;
class Handler;
class ImageView;
}  // namespace Tavro::Platform

namespace Tavro::App {

// The screensaver: catalogue artwork full screen, one picture after the other, cross-fading
// between two layers every six seconds. The slideshow runs on pool threads and reaches the views
// only through its handler, which is released on detach (so a late picture is never shown).
class BackdropDreamService final : public Platform::DreamService {
public:
    static constexpr std::chrono::seconds Interval{6};
    static constexpr std::chrono::milliseconds FadeDuration{800};

    using BitmapPtr = std::shared_ptr<Platform::Bitmap>;
    using BitmapLoader = std::function<Core::Task<BitmapPtr>(std::string address, Core::CancellationToken token)>;

    void OnAttachedToWindow() override;
    void OnDetachedFromWindow() override;

    // The artwork addresses of the catalogue list and the regional list (backdrop, else poster).
    static Core::Task<std::vector<std::string>> LoadArtworkAsync(std::shared_ptr<Core::ServiceProvider> services,
                                                                 Core::CancellationToken cancellationToken);

    // Pictures come from ImageLoader unless a test puts a loader in (none: back to it).
    static void SetBitmapLoaderForTesting(BitmapLoader loader);

    const std::shared_ptr<Platform::ImageView>& LayerA() const { return m_layerA; }
    const std::shared_ptr<Platform::ImageView>& LayerB() const { return m_layerB; }
    bool ShowingB() const { return m_showingB; }

private:
    static std::shared_ptr<Platform::ImageView> CreateLayer();
    static Core::Task<> RunSlideshowAsync(std::weak_ptr<BackdropDreamService> self, std::shared_ptr<Platform::Handler> handler,
                                          std::shared_ptr<Core::ServiceProvider> services, Core::Logger logger,
                                          Core::CancellationToken cancellationToken);
    void Show(const BitmapPtr& bitmap);

    std::shared_ptr<Platform::ImageView> m_layerA;
    std::shared_ptr<Platform::ImageView> m_layerB;
    bool m_showingB = false;
    std::optional<Core::CancellationTokenSource> m_cancellation;
    std::shared_ptr<Platform::Handler> m_handler;
    Core::Logger m_logger;
};

}  // namespace Tavro::App
