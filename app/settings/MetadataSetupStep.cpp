/*
 * Decides whether the TMDb key question is due, shows its two answers and acts on the one clicked.
 * The check goes from the stored marker to the viewer's own key to the configuration and stops at
 * the first that settles it. A click starts the marker write without waiting for it, then leaves
 * through the hosting MetadataSetupActivity. The check and the write meet in one preference key,
 * so both must keep using it.
 */
#include "app/settings/MetadataSetupStep.h"

#include "app/host/Configuration.h"
#include "app/host/ConfigurationValues.h"
#include "app/host/HostNames.h"
#include "app/host/MainApplication.h"
#include "app/settings/MetadataSetupActivity.h"
#include "app/settings/SettingsHostActivity.h"
#include "app/settings/SetupMarkers.h"
#include "core/Errors.h"
#include "core/di/ServiceCollection.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/ISettingsStore.h"
#include "core/settings/PreferenceKeys.h"
#include "metadata/tmdb/TmdbApiKeySetting.h"
#include "platform/app/Activity.h"
#include "platform/app/Intent.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

// The marker write of a click: its failure costs only that the question comes back next time.
Core::Task<> StoreMarkerAsync(std::shared_ptr<Core::ServiceProvider> services) {
    try {
        // Called inside the try, so an exception thrown before a task is returned is logged here
        // as well.
        auto marking = MetadataSetupStep::MarkDoneAsync(services);
        co_await marking;
    } catch (const std::exception& error) {
        GuidedStep::LoggerFor(MetadataSetupStep::ClassName)
            .Warning(error, "The metadata set-up answer was not stored; the question comes back at the next start");
    }
}

}  // namespace

Core::Task<bool> MetadataSetupStep::IsNeededAsync(std::shared_ptr<Core::ServiceProvider> services,
                                                  Core::CancellationToken cancellationToken) {
    if (!services) throw Core::ArgumentNullException("services");
    // 1. Answered before.
    auto settings = services->GetRequiredService<Core::IAppSettings>();
    auto readingMarker = settings->GetAsync(std::string(Core::PreferenceKeys::MetadataSetupDoneKey), cancellationToken);
    const std::optional<std::string> marker = co_await readingMarker;
    if (IsStoredDoneMarker(marker)) co_return false;
    // 2. The viewer's own key.
    auto store = services->GetRequiredService<Core::ISettingsStore>();
    auto readingKey = store->GetValueAsync(std::string(Metadata::Tmdb::TmdbApiKeySetting), cancellationToken);
    const std::optional<std::string> key = co_await readingKey;
    if (!ConfigurationValues::IsBlank(key)) co_return false;
    // 3. A key from the configuration.
    auto configuration = services->GetService<Configuration>();
    const auto configured = configuration ? configuration->Get(HostNames::TmdbProviderConfigKey) : std::nullopt;
    // Reached with neither a marker nor an own key, so the configured key alone decides: blank
    // gives true and the question is asked.
    co_return ConfigurationValues::IsBlank(configured);
}

// Not a coroutine: the null check and the service lookup throw straight to the caller, not through
// the returned task.
Core::Task<> MetadataSetupStep::MarkDoneAsync(std::shared_ptr<Core::ServiceProvider> services,
                                              Core::CancellationToken cancellationToken) {
    if (!services) throw Core::ArgumentNullException("services");
    auto settings = services->GetRequiredService<Core::IAppSettings>();
    return settings->SetAsync(std::string(Core::PreferenceKeys::MetadataSetupDoneKey), std::string(StoredDoneMarker),
                              cancellationToken);
}

MetadataSetupStep::Guidance MetadataSetupStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::MetadataSetupTitle(), UiTexts::MetadataSetupDescription(), UiTexts::AppName());
}

void MetadataSetupStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The metadata set-up is built without its activity.");
    AddAction(actions, OpenSettingsActionId, UiTexts::MetadataSetupSettingsTitle(),
              UiTexts::MetadataSetupSettingsDescription());
    AddAction(actions, ContinueActionId, UiTexts::MetadataSetupContinueTitle(),
              UiTexts::MetadataSetupContinueDescription());
}

// The marker write runs on its own: StoreMarkerAsync holds the provider in its parameter and logs
// a failure itself, so the click goes on at once. Without services nothing is stored, yet the
// answer is still carried out.
void MetadataSetupStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    // Every answer is remembered before it is acted on.
    if (auto services = MainApplication::Services()) StoreMarkerAsync(services);
    // Null when the step is detached or sits in another kind of activity; both answers then
    // navigate nowhere.
    auto host = std::dynamic_pointer_cast<MetadataSetupActivity>(GetActivity());
    switch (action->GetId()) {
        case OpenSettingsActionId:
            if (host) {
                host->StartActivity(Platform::Intent(host.get(), SettingsHostActivity::ClassName));
                // Finished after the settings are started, so the question is not left beneath
                // them.
                host->Finish();
            }
            return;
        case ContinueActionId:
            if (host) host->ContinueToMainBrowse();
            return;
        default:
            GuidedStepSupportFragment::OnGuidedActionClicked(action);
    }
}

}  // namespace Tavro::App
