#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/settings/GuidedStep.h"
#include "core/async/Task.h"
#include "core/updates/UpdateOffer.h"
#include "platform/app/Activity.h"

namespace Tavro::Core {
class ServiceProvider;
}
namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

// The one-time update check of an installation nobody has used yet (no viewing progress, nothing
// saved, at most one profile). An offer opens UpdateOfferActivity; an answer without one, an
// installation and a dismissal store the done marker, after which the check never runs again.
class UpdateCheck {
public:
    static constexpr std::chrono::seconds QueryTimeout{10};

    // True when an offer was found and its screen opened. A missing context is an argument error.
    static Core::Task<bool> CheckAndOfferAsync(std::shared_ptr<Platform::Activity> context);
    // The offer, or none (no update service, marker stored, installation in use, no answer in
    // time, failed query, nothing newer). Store failures reach the caller.
    static Core::Task<std::optional<Core::UpdateOffer>> CheckAsync(std::shared_ptr<Core::ServiceProvider> services);
    // Stores the done marker; its failure reaches the caller.
    static Core::Task<> SaveDismissal();
};

// The screen of the offered version; its one step is UpdateOfferStep. The offer comes in four
// extras.
class UpdateOfferActivity : public Platform::Activity {
public:
    using Moment = std::chrono::sys_time<std::chrono::milliseconds>;

    static constexpr const char* ClassName = "UpdateOfferActivity";
    static constexpr const char* PackageSourceExtra = "tavro.update.package-source";
    static constexpr const char* PublishedAtExtra = "tavro.update.published-at";
    static constexpr const char* LabelExtra = "tavro.update.label";
    static constexpr const char* SizeBytesExtra = "tavro.update.size-bytes";
    // What PublishedAt gives without a readable extra: 0001-01-01T00:00:00Z.
    static constexpr Moment MinimumDate{std::chrono::milliseconds(-62135596800000LL)};

    static void Start(Platform::Context* context, const Core::UpdateOffer& offer);

    std::string PackageSource() const;
    Moment PublishedAt() const;
    std::string Label() const;
    std::int64_t SizeBytes() const;

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    // The launcher as a new task (0x10008000); this screen finishes.
    void RestartThroughLauncher();
};

// Install (1) or dismiss (2) the offered version. While an installation runs every click is
// ignored; a failed one is told in a toast and can be tried again.
class UpdateOfferStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "UpdateOfferStep";
    static constexpr std::int64_t InstallActionId = 1;
    static constexpr std::int64_t DismissActionId = 2;

    // The offer's size in MiB as the current culture writes it with one decimal.
    static std::string SizeText(std::int64_t sizeBytes);

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    // The platform's own stylist (no marquee).
    std::shared_ptr<Platform::GuidedActionsStylist> OnCreateActionsStylist() override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;

    void SetInstallStatus(const std::string& text);
    bool IsBusy() const { return m_busy; }

private:
    Core::Task<> InstallAsync(std::shared_ptr<UpdateOfferActivity> activity);
    Core::Task<> DismissAsync(std::shared_ptr<UpdateOfferActivity> activity);

    bool m_busy = false;
};

}  // namespace Tavro::App
