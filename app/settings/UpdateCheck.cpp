/*
 * Asks once whether a newer version is on offer for an installation that shows no sign of use, and
 * carries the user's answer through to a restart of the launcher. CheckAndOfferAsync passes what
 * CheckAsync finds to the offer screen as intent extras; the screen's step reads them back through
 * its host activity and installs or dismisses. The stored marker under DoneKey links the two
 * halves: CheckAsync reads it first and SaveDismissal writes it. It is written after an answer
 * without an offer, after an installation that went through and on a dismissal, but not after a
 * failed query or a failed installation, so those lead to another attempt.
 */
#include "app/settings/UpdateCheck.h"

#include "app/host/LauncherActivity.h"
#include "app/host/MainApplication.h"
#include "app/settings/SetupMarkers.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/async/CancellationToken.h"
#include "core/di/ServiceCollection.h"
#include "core/library/ILibraryStore.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/IUserPreferences.h"
#include "core/settings/PreferenceKeys.h"
#include "core/updates/IUpdateService.h"
#include "platform/app/Intent.h"
#include "platform/content/Resources.h"
#include "platform/leanback/GuidedAction.h"
#include "platform/os/Culture.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

// Reading in CheckAsync and writing in SaveDismissal share this key; if they differed, the stored
// marker would not be found again.
const std::string DoneKey(Core::PreferenceKeys::UpdateCheckDoneKey);

// Turns a lookup that throws into null, so the caller has a single test for a service that cannot
// be had. Used where the service is optional; the other lookups use GetRequiredService and let the
// failure out.
template <class T>
std::shared_ptr<T> OptionalService(const std::shared_ptr<Core::ServiceProvider>& services) {
    try {
        return services->GetService<T>();
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

// ---- the check ----

Core::Task<bool> UpdateCheck::CheckAndOfferAsync(std::shared_ptr<Platform::Activity> context) {
    if (!context) throw Core::ArgumentNullException("context");
    auto checking = CheckAsync(MainApplication::RequireServices());
    const auto offer = co_await checking;
    if (!offer) co_return false;
    UpdateOfferActivity::Start(context.get(), *offer);
    co_return true;
}

// The tests run from the marker to the library and then to the query, so an installation that is
// already done or in use causes no update request. Failures of the settings, profiles or library
// are not caught here; only those of the query are.
Core::Task<std::optional<Core::UpdateOffer>> UpdateCheck::CheckAsync(std::shared_ptr<Core::ServiceProvider> services) {
    auto updates = OptionalService<Core::IUpdateService>(services);
    if (!updates) co_return std::nullopt;
    auto settings = services->GetRequiredService<Core::IAppSettings>();
    auto readingMarker = settings->GetAsync(DoneKey);
    if (IsStoredDoneMarker(co_await readingMarker)) co_return std::nullopt;

    auto listing = services->GetRequiredService<Core::IUserPreferences>()->GetProfilesAsync();
    const auto profiles = (co_await listing).size();
    auto library = services->GetRequiredService<Core::ILibraryStore>();
    auto readingProgress = library->GetRecentHistoryAsync(1);
    const auto progress = (co_await readingProgress).size();
    auto readingSaved = library->GetSavedListAsync(1);
    const auto saved = (co_await readingSaved).size();
    // One profile still counts as unused, two do not. No marker is stored on this path, so the
    // same tests run again at the next check.
    if (progress != 0 || saved != 0 || profiles > 1) co_return std::nullopt;

    std::optional<Core::UpdateOffer> offer;
    // An empty offer alone is ambiguous: it stays empty when the query fails and also when the
    // service answers that there is nothing. This flag separates the two, and only the real answer
    // may store the marker.
    bool answered = false;
    {
        Core::CancellationTokenSource limit;
        limit.CancelAfter(std::chrono::duration_cast<std::chrono::milliseconds>(QueryTimeout));
        try {
            auto querying = updates->CheckForUpdateAsync(limit.Token());
            offer = co_await querying;
            answered = true;
        } catch (const std::exception& error) {
            // Also the time limit; the marker stays unset, so the next start asks again.
            GuidedStep::LoggerFor("UpdateCheck").Warning(error, "The update check gave no answer");
        }
        limit.Cancel();
    }
    if (!answered) co_return std::nullopt;
    if (!offer) {
        auto saving = SaveDismissal();
        co_await saving;
        co_return std::nullopt;
    }
    co_return offer;
}

// Not a coroutine itself: it looks up the settings at once and returns their write task. A failed
// lookup is therefore thrown by the call and a failed write by the await, so a caller that wants
// to catch both needs the call inside its try block too.
Core::Task<> UpdateCheck::SaveDismissal() {
    auto settings = MainApplication::RequireServices()->GetRequiredService<Core::IAppSettings>();
    return settings->SetAsync(DoneKey, std::string(StoredDoneMarker));
}

// ---- the offer screen ----

void UpdateOfferActivity::Start(Platform::Context* context, const Core::UpdateOffer& offer) {
    if (!context) throw Core::ArgumentNullException("context");
    Platform::Intent intent(context, ClassName);
    intent.PutExtra(PackageSourceExtra, offer.PackageSource);
    // The moment travels as text and PublishedAt parses it back. It is cut to milliseconds first,
    // the precision of Moment: a fraction of .1234567 seconds is sent as .123.
    intent.PutExtra(PublishedAtExtra,
                    Platform::Culture::FormatRoundTrip(std::chrono::time_point_cast<std::chrono::milliseconds>(offer.PublishedAt)));
    intent.PutExtra(LabelExtra, offer.Label);
    intent.PutExtra(SizeBytesExtra, static_cast<std::int64_t>(offer.SizeBytes));
    context->StartActivity(intent);
}

std::string UpdateOfferActivity::PackageSource() const {
    const auto* intent = GetIntent();
    return intent ? intent->GetStringExtra(PackageSourceExtra).value_or(std::string()) : std::string();
}

UpdateOfferActivity::Moment UpdateOfferActivity::PublishedAt() const {
    const auto* intent = GetIntent();
    const auto text = intent ? intent->GetStringExtra(PublishedAtExtra) : std::nullopt;
    if (!text) return MinimumDate;
    return Platform::Culture::ParseRoundTrip(*text).value_or(MinimumDate);
}

std::string UpdateOfferActivity::Label() const {
    const auto* intent = GetIntent();
    return intent ? intent->GetStringExtra(LabelExtra).value_or(std::string()) : std::string();
}

std::int64_t UpdateOfferActivity::SizeBytes() const {
    const auto* intent = GetIntent();
    return intent ? intent->GetLongExtra(SizeBytesExtra, 0) : 0;
}

void UpdateOfferActivity::OnCreate(const Platform::Bundle* savedInstanceState) {
    Activity::OnCreate(savedInstanceState);
    // With a saved state the platform restores the step fragment itself; adding it again would put
    // a second one on the screen.
    if (!savedInstanceState) {
        Platform::GuidedStepSupportFragment::AddAsRoot(*this, std::make_shared<UpdateOfferStep>(),
                                                       Platform::Resources::IdContent);
    }
}

void UpdateOfferActivity::RestartThroughLauncher() {
    Platform::Intent intent(this, LauncherActivity::ClassName);
    // FlagActivityClearTask works only together with FlagActivityNewTask. The pair empties the
    // launcher's task first, so Back cannot lead to a screen from before the restart.
    intent.SetFlags(Platform::Intent::FlagActivityNewTask | Platform::Intent::FlagActivityClearTask);
    StartActivity(intent);
    Finish();
}

// ---- the offer step ----

std::string UpdateOfferStep::SizeText(std::int64_t sizeBytes) {
    // 1048576 is 1024 * 1024, so 1572864 bytes give 1.5 before the culture picks its decimal sign.
    return Platform::Culture::FormatNumber(static_cast<double>(sizeBytes) / 1048576.0, 1, Platform::Culture::Current());
}

UpdateOfferStep::Guidance UpdateOfferStep::OnCreateGuidance(const Platform::Bundle*) {
    auto offerActivity = std::dynamic_pointer_cast<UpdateOfferActivity>(HostActivity());
    std::string date;
    std::string label;
    std::int64_t size = 0;
    // Without an UpdateOfferActivity as host the texts stay empty and the size is formatted from
    // 0, so the guidance can still be built.
    if (offerActivity) {
        date = Platform::Culture::FormatDateTime(offerActivity->PublishedAt(), 'd', Platform::Culture::Current());
        label = offerActivity->Label();
        size = offerActivity->SizeBytes();
    }
    return MakeGuidance(UiTexts::UpdateOfferStepTitle(), TextFormat::Format(UiTexts::UpdateOfferDescription(), date, label, SizeText(size)),
                        UiTexts::AppName());
}

std::shared_ptr<Platform::GuidedActionsStylist> UpdateOfferStep::OnCreateActionsStylist() {
    // Names the platform base class explicitly to pass over GuidedStep, the direct base.
    return GuidedStepSupportFragment::OnCreateActionsStylist();
}

void UpdateOfferStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The update offer is built without its activity.");
    AddAction(actions, InstallActionId, UiTexts::UpdateOfferInstall(), UiTexts::UpdateOfferInstallDescription());
    AddAction(actions, DismissActionId, UiTexts::UpdateOfferDismiss(), UiTexts::UpdateOfferDismissDescription());
}

void UpdateOfferStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action || m_busy) return;
    auto activity = std::dynamic_pointer_cast<UpdateOfferActivity>(HostActivity());
    if (!activity) return;
    if (action->GetId() == InstallActionId) {
        // The task runs on after this handler returns, so it is given shared ownership of the
        // activity it will restart.
        Kickoff(InstallAsync(std::move(activity)), ClassName);
    } else if (action->GetId() == DismissActionId) {
        Kickoff(DismissAsync(std::move(activity)), ClassName);
    }
}

void UpdateOfferStep::SetInstallStatus(const std::string& text) {
    // The row may not exist, in which case there is nothing to relabel. Otherwise its description
    // is handed back unchanged, so only the title switches between the installing text and the
    // install text.
    if (!FindActionById(InstallActionId)) return;
    UpdateAction(InstallActionId, text, FindActionById(InstallActionId)->GetDescription());
}

Core::Task<> UpdateOfferStep::InstallAsync(std::shared_ptr<UpdateOfferActivity> activity) {
    // Keeps the step alive across the awaits: members are used after them, and the fragment could
    // otherwise be released meanwhile. The variable looks unused but must stay.
    auto self = shared_from_this();
    // Set before the first await, so a second click cannot start another download. The failure
    // branch below clears it; after a successful handover it stays set through the restart.
    m_busy = true;
    SetInstallStatus(UiTexts::UpdateInstalling());
    std::optional<std::string> failure;
    try {
        auto updates = MainApplication::RequireServices()->GetRequiredService<Core::IUpdateService>();
        // The service fetches and verifies the package of its own offer before it hands it over.
        auto installing = updates->DownloadUpdateAsync(activity->PackageSource());
        co_await installing;
    } catch (const Core::OperationCanceledException&) {
        throw;
    } catch (const std::exception& error) {
        LoggerFor(ClassName).Error(error, "The offered update could not be installed");
        failure = error.what();
    }
    if (failure) {
        ShowToast(TextFormat::Format(UiTexts::UpdateInstallFailedFormat(), *failure), true);
        SetInstallStatus(UiTexts::UpdateOfferInstall());
        m_busy = false;
        co_return;
    }
    // The marker is written only once the package is handed over. Written earlier, it would
    // suppress the offer even when the installation then failed.
    try {
        auto saving = UpdateCheck::SaveDismissal();
        co_await saving;
    } catch (const std::exception& error) {
        // The package is handed over already: the restart still happens; the next start may
        // ask once more.
        LoggerFor(ClassName).Warning(error, "The update check's marker could not be stored");
    }
    ShowToast(UiTexts::UpdateInstallStarted(), true);
    activity->RestartThroughLauncher();
}

Core::Task<> UpdateOfferStep::DismissAsync(std::shared_ptr<UpdateOfferActivity> activity) {
    auto self = shared_from_this();
    auto saving = UpdateCheck::SaveDismissal();
    // The restart comes after the marker is stored; if storing throws, the restart is not reached
    // and the failure goes to whoever runs this task.
    co_await saving;
    activity->RestartThroughLauncher();
}

}  // namespace Tavro::App
