/*
 * Runs voice search from the orb in the stream search bar, from the click to a submitted query. A
 * click checks what the device allows, then asks for the microphone permission or starts the
 * recognizer, whose answer comes back through the listener objects and ends in the submit
 * callback, a choice dialog or a failure toast. The listeners hold the helper weakly, so late
 * platform calls find either a live helper or nothing. The listening flag, the disposed flag and
 * the orb are shared by these paths, so a path that ends an attempt has to clear the flag and
 * enable the orb again.
 */
#include "app/streamsearch/StreamSearchHelper.h"

#include "app/host/ConfigurationValues.h"
#include "app/host/HostNames.h"
#include "app/host/MainApplication.h"
#include "app/uikit/Dialogs.h"
#include "core/Errors.h"
#include "core/di/ServiceCollection.h"
#include "core/search/SuggestionQuery.h"
#include "core/settingobjects/UiLanguageSetting.h"
#include "core/settings/IAppSettings.h"
#include "platform/app/Activity.h"
#include "platform/app/Bundle.h"
#include "platform/app/Fragment.h"
#include "platform/app/Intent.h"
#include "platform/content/PackageManager.h"
#include "platform/content/Resources.h"
#include "platform/speech/RecognizerIntent.h"
#include "platform/speech/SpeechRecognizer.h"
#include "platform/view/View.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;

void SpeechOrbClickListener::OnClick(Platform::View&) {
    if (auto helper = m_helper.lock()) helper->OnOrbClicked();
}

void VoiceRecognitionListener::OnError(int error) {
    auto helper = m_helper.lock();
    // The disposed check has to be here because OnRecognitionFailed has none of its own and would
    // still show a toast. The error code makes no difference to what the user sees.
    if (!helper || helper->IsDisposed()) return;
    (void)error;
    helper->OnRecognitionFailed();
}

void VoiceRecognitionListener::OnResults(const Platform::Bundle& results) {
    if (auto helper = m_helper.lock()) helper->OnRecognitionResults(results);
}

StreamSearchHelper::StreamSearchHelper(std::weak_ptr<Platform::Fragment> fragment, SubmitCallback submitQuery,
                                       Core::Logger logger)
    : m_fragment(std::move(fragment)), m_submitQuery(std::move(submitQuery)), m_logger(std::move(logger)) {}

// Construction takes two steps because the listeners need a weak pointer to the helper, and none
// exists until make_shared has returned. SetupOrb comes last, since it uses both the orb that was
// found and the click listener.
std::shared_ptr<StreamSearchHelper> StreamSearchHelper::Create(std::shared_ptr<Platform::Fragment> fragment,
                                                               Platform::View* root, SubmitCallback submitQuery,
                                                               Core::Logger logger) {
    if (!fragment) throw Core::ArgumentNullException("fragment");
    if (!root) throw Core::ArgumentNullException("rootView");
    if (!submitQuery) throw Core::ArgumentNullException("submitQuery");
    auto helper = std::make_shared<StreamSearchHelper>(fragment, std::move(submitQuery), std::move(logger));
    helper->m_orbClickListener = std::make_shared<SpeechOrbClickListener>(helper);
    helper->m_recognitionListener = std::make_shared<VoiceRecognitionListener>(helper);
    helper->m_speechOrb = helper->FindSpeechOrb(*root);
    helper->SetupOrb();
    return helper;
}

// Null when the fragment is gone or has no context at the moment. Callers ask again instead of
// keeping the pointer, because the fragment is held weakly and may lose its context between two
// calls.
Platform::Context* StreamSearchHelper::CurrentContext() const {
    auto fragment = m_fragment.lock();
    return fragment ? fragment->GetContext() : nullptr;
}

std::shared_ptr<Platform::View> StreamSearchHelper::FindSpeechOrb(Platform::View& root) const {
    auto fragment = m_fragment.lock();
    if (!fragment) return nullptr;
    // Resource ids are looked up by name within a package, so the name comes from the activity or,
    // without one, from the context. An id of 0 means the layout resource does not exist, and the
    // helper then works without an orb.
    std::string package;
    if (auto activity = fragment->GetActivity()) package = activity->GetPackageName();
    else if (auto* context = fragment->GetContext()) package = context->GetPackageName();
    const int id = Platform::Resources::Instance().GetIdentifier(SpeechOrbName, "id", package);
    if (id == 0) return nullptr;
    return root.FindViewById<Platform::View>(id);
}

// The answer is worked out afresh on each call, as the user can change the permission while the
// screen is open. Hardware and service are tested before the permission: with no microphone the
// result is Unavailable even if recording was granted.
VoiceSupport StreamSearchHelper::DetectVoiceSupport() const {
#ifdef TAVRO_VOICE_TEST_HOOKS
    static const std::vector<std::pair<std::string_view, VoiceSupport>> members{
        {"Unavailable", VoiceSupport::Unavailable},
        {"NeedsPermission", VoiceSupport::NeedsPermission},
        {"Ready", VoiceSupport::Ready}};
    // In builds with the test hooks a state named by the device property wins over the real checks
    // below.
    if (auto forced = ConfigurationValues::GetEnumSetting<VoiceSupport>(HostNames::VoiceStateProperty, members)) {
        return *forced;
    }
#endif
    auto* context = CurrentContext();
    if (!context) return VoiceSupport::Unavailable;
    if (!context->GetPackageManager().HasSystemFeature(Platform::PackageManager::FeatureMicrophone) ||
        !Platform::SpeechRecognizer::IsRecognitionAvailable(context)) {
        return VoiceSupport::Unavailable;
    }
    return context->CheckSelfPermission(Platform::PackageManager::PermissionRecordAudio) ==
                   Platform::PackageManager::PermissionGranted
               ? VoiceSupport::Ready
               : VoiceSupport::NeedsPermission;
}

void StreamSearchHelper::SetupOrb() {
    if (!m_speechOrb) return;
    // Only Unavailable hides the orb. With NeedsPermission it has to stay clickable, because the
    // click is what brings up the permission request.
    if (DetectVoiceSupport() == VoiceSupport::Unavailable) {
        m_logger.Debug("Voice search is unavailable: no microphone or no recognition service");
        SetOrbEnabled(false);
        return;
    }
    SetOrbEnabled(true);
    // The view gets a weak reference, so the callback it stores does not extend the listener's
    // life beyond the helper that owns it.
    std::weak_ptr<SpeechOrbClickListener> listener = m_orbClickListener;
    m_speechOrb->SetOnClickListener([listener](Platform::View& view) {
        if (auto l = listener.lock()) l->OnClick(view);
    });
}

void StreamSearchHelper::SetOrbEnabled(bool on) {
    // A late result may come after Dispose let the orb go.
    if (!m_speechOrb) return;
    // Gone also gives up the orb's space in the layout. Focus is switched along with visibility so
    // that remote control navigation matches what is on screen.
    m_speechOrb->SetVisibility(on ? Platform::View::Visible : Platform::View::Gone);
    m_speechOrb->SetEnabled(on);
    m_speechOrb->SetFocusable(on);
    m_speechOrb->SetClickable(on);
}

void StreamSearchHelper::OnOrbClicked() {
    if (m_disposed) return;
    switch (DetectVoiceSupport()) {
        // The state may have changed since SetupOrb ran, so a click can still find voice input
        // unavailable and then removes the orb.
        case VoiceSupport::Unavailable: SetOrbEnabled(false); break;
        case VoiceSupport::NeedsPermission:
            if (auto fragment = m_fragment.lock()) {
                // Nothing starts here; the flow goes on in OnRequestPermissionsResult, which
                // recognises its answer by the same request code.
                fragment->RequestPermissions({Platform::PackageManager::PermissionRecordAudio}, PermissionRequestCode);
            }
            break;
        case VoiceSupport::Ready: StartListeningAsync(); break;
    }
}

void StreamSearchHelper::OnRequestPermissionsResult(int requestCode, const std::vector<int>& grantResults) {
    if (requestCode != PermissionRequestCode || m_disposed) return;
    // The platform reports an interrupted request with an empty list, which counts as a denial.
    // One permission was asked for, so the first entry is the one that matters.
    const bool granted = !grantResults.empty() && grantResults[0] == Platform::PackageManager::PermissionGranted;
    if (granted) {
        SetupOrb();
        StartListeningAsync();
        return;
    }
    m_logger.Information("The microphone permission was denied");
    SetOrbEnabled(false);
    ShowToast(UiTexts::SearchVoicePermissionDenied());
}

Core::Task<> StreamSearchHelper::StartListeningAsync() {
    if (m_listening || m_disposed || !CurrentContext()) co_return;
    // Keeps the helper alive while the coroutine is suspended, even if the owner releases it in
    // the meantime.
    auto keepAlive = shared_from_this();
#ifdef TAVRO_VOICE_TEST_HOOKS
    // Results given by a device property stand in for a recognizer.
    const auto injected = ConfigurationValues::GetWeightedList(HostNames::VoiceTestInputProperty);
    // Injected texts go straight to HandleResults, so this path never sets the listening flag and
    // creates no recognizer. The weights play the part of confidence scores and are narrowed to
    // float, the type a real recognizer delivers.
    if (injected.Found && !injected.Names.empty()) {
        std::vector<float> scores;
        for (double weight : injected.Weights) scores.push_back(static_cast<float>(weight));
        HandleResults(injected.Names, scores);
        co_return;
    }
#endif
    auto languageRead = GetRecognitionLanguageAsync();
    const auto language = co_await languageRead;
    // Dispose may have run or the fragment may have lost its context during the wait, so both are
    // checked again before a recognizer is created.
    auto* context = CurrentContext();
    if (m_disposed || !context) co_return;
    try {
        // One recognizer serves later attempts too and lives until Dispose.
        if (!m_recognizer) m_recognizer = Platform::SpeechRecognizer::CreateSpeechRecognizer(context);
        if (!m_recognizer) {
            m_logger.Warning("No speech recognizer could be made");
            OnRecognitionFailed();
            co_return;
        }
        m_recognizer->SetRecognitionListener(m_recognitionListener);
        Platform::Intent request(Platform::RecognizerIntent::ActionRecognizeSpeech);
        request.PutExtra(Platform::RecognizerIntent::ExtraLanguageModel, Platform::RecognizerIntent::LanguageModelFreeForm);
        request.PutExtra(Platform::RecognizerIntent::ExtraPartialResults, false);
        request.PutExtra(Platform::RecognizerIntent::ExtraMaxResults, static_cast<std::int32_t>(MaxResults));
        // Without a known language the extra is left out and the recognizer picks its own.
        if (language) request.PutExtra(Platform::RecognizerIntent::ExtraLanguage, *language);
        m_recognizer->StartListening(request);
        m_listening = true;
        // Blocks a second click during listening but leaves the orb visible. OnRecognitionResults
        // and OnRecognitionFailed enable it again.
        if (m_speechOrb) m_speechOrb->SetEnabled(false);
    } catch (const std::exception& error) {
        m_logger.Warning(error, "Voice recognition could not start");
        OnRecognitionFailed();
    }
}

// An unreadable language must not stop voice search, so missing services and ordinary errors give
// nullopt. Cancellation is caught first and passed on; the general handler below would otherwise
// swallow it.
Core::Task<std::optional<std::string>> StreamSearchHelper::GetRecognitionLanguageAsync() {
    try {
        auto services = MainApplication::Services();
        auto settings = services ? services->GetService<Core::IAppSettings>() : nullptr;
        if (!settings) co_return std::nullopt;
        auto read = Core::MetadataLanguage::GetAsync(settings);
        co_return co_await read;
    } catch (const Core::OperationCanceledException&) {
        throw;
    } catch (const std::exception& error) {
        m_logger.Debug("The recognition language could not be read: {Error}", std::string(error.what()));
    }
    co_return std::nullopt;
}

void StreamSearchHelper::OnRecognitionResults(const Platform::Bundle& results) {
    m_listening = false;
    SetOrbEnabled(true);
    if (m_disposed) return;
    HandleResults(results.GetStringArrayList(Platform::SpeechRecognizer::ResultsRecognition),
                  results.GetFloatArray(Platform::SpeechRecognizer::ConfidenceScores));
}

void StreamSearchHelper::HandleResults(const std::optional<std::vector<std::string>>& texts,
                                       const std::optional<std::vector<float>>& scores) {
    const auto decision = Core::RecognitionChoice::Decide(texts, scores);
    // A TakeChosen decision without a text falls through to the failure path, so the optional is
    // never read while empty.
    if (decision.Kind == Core::RecognitionDecision::TakeChosen && decision.Chosen) {
        m_submitQuery(*decision.Chosen);
        return;
    }
    if (decision.Kind == Core::RecognitionDecision::OfferCandidates) {
        ShowChoices(decision.Candidates);
        return;
    }
    OnRecognitionFailed();
}

void StreamSearchHelper::ShowChoices(const std::vector<std::string>& candidates) {
    auto* context = CurrentContext();
    if (!context || candidates.empty()) return;
    std::weak_ptr<StreamSearchHelper> weak = weak_from_this();
    // The dialog can outlive the helper, hence the weak pointer and the copied list. The index is
    // checked before use: with 3 candidates, 0 to 2 submit and -1 or 3 do nothing.
    Dialogs::ShowSingleChoice(context, UiTexts::SearchDidYouMean(), candidates, 0, [weak, candidates](int index) {
        auto self = weak.lock();
        if (!self || self->m_disposed || index < 0 || index >= static_cast<int>(candidates.size())) return;
        self->m_submitQuery(candidates[index]);
    });
}

// Common end for recognizer errors, failed starts and results that gave no usable query. The flag
// is cleared here because StartListeningAsync returns at once while it is set.
void StreamSearchHelper::OnRecognitionFailed() {
    m_listening = false;
    SetOrbEnabled(true);
    ShowToast(UiTexts::SearchVoiceFailed());
}

void StreamSearchHelper::ShowToast(const std::string& text) {
    auto* context = CurrentContext();
    if (!context) return;
    Platform::Toast::MakeText(context, text, Platform::Toast::LengthShort)->Show();
}

void StreamSearchHelper::Dispose() {
    // Set before the recognizer is cancelled, so a callback that arrives during or after the
    // teardown sees a disposed helper. A second call finds both pointers empty and changes
    // nothing.
    m_disposed = true;
    if (m_speechOrb) m_speechOrb->SetOnClickListener(nullptr);
    if (m_recognizer) {
        m_recognizer->Cancel();
        m_recognizer->Destroy();
        m_recognizer.reset();
    }
    m_speechOrb.reset();
}

}  // namespace Tavro::App
