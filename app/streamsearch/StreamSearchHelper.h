#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/Task.h"
#include "core/logging/Logger.h"
#include "platform/speech/RecognitionListener.h"

namespace Tavro::Platform {
class Bundle;
class Context;
class Fragment;
class SpeechRecognizer;
class View;
}  // namespace Tavro::Platform

namespace Tavro::App {

enum class VoiceSupport : std::int32_t { Unavailable = 0, NeedsPermission = 1, Ready = 2 };

class StreamSearchHelper;

// The speech orb's click listener.
class SpeechOrbClickListener {
public:
    explicit SpeechOrbClickListener(std::weak_ptr<StreamSearchHelper> helper) : m_helper(std::move(helper)) {}
    void OnClick(Platform::View& view);

private:
    std::weak_ptr<StreamSearchHelper> m_helper;
};

// Hears the recognizer: results and errors go to the helper, the other calls are not needed.
class VoiceRecognitionListener : public Platform::RecognitionListener {
public:
    explicit VoiceRecognitionListener(std::weak_ptr<StreamSearchHelper> helper) : m_helper(std::move(helper)) {}
    void OnError(int error) override;
    void OnResults(const Platform::Bundle& results) override;

private:
    std::weak_ptr<StreamSearchHelper> m_helper;
};

// Voice input for the stream search bar: owns the speech orb, decides whether voice input is
// possible here, asks for the microphone permission, runs the platform's recognizer and hands the
// recognised query to the submit callback (directly or after a did-you-mean choice). Where the
// device has no microphone or no recognition service, the orb is gone and typing is the way to
// search. Main thread only; every late callback after Dispose is ignored.
class StreamSearchHelper : public std::enable_shared_from_this<StreamSearchHelper> {
public:
    using SubmitCallback = std::function<void(const std::string& query)>;
    static constexpr int PermissionRequestCode = 8041;
    static constexpr const char* SpeechOrbName = "lb_search_bar_speech_orb";
    static constexpr int MaxResults = 5;

    // Missing arguments are ArgumentNullExceptions naming them. Finds the orb and sets it up.
    static std::shared_ptr<StreamSearchHelper> Create(std::shared_ptr<Platform::Fragment> fragment,
                                                      Platform::View* root, SubmitCallback submitQuery,
                                                      Core::Logger logger);

    void OnRequestPermissionsResult(int requestCode, const std::vector<int>& grantResults);
    void Dispose();

    VoiceSupport DetectVoiceSupport() const;
    void OnOrbClicked();
    Core::Task<> StartListeningAsync();
    void OnRecognitionResults(const Platform::Bundle& results);
    void HandleResults(const std::optional<std::vector<std::string>>& texts,
                       const std::optional<std::vector<float>>& scores);
    void ShowChoices(const std::vector<std::string>& candidates);
    void OnRecognitionFailed();

    // For tests.
    Platform::View* SpeechOrb() const { return m_speechOrb.get(); }
    bool IsListening() const { return m_listening; }
    bool IsDisposed() const { return m_disposed; }

    StreamSearchHelper(std::weak_ptr<Platform::Fragment> fragment, SubmitCallback submitQuery, Core::Logger logger);

private:
    std::shared_ptr<Platform::View> FindSpeechOrb(Platform::View& root) const;
    void SetupOrb();
    void SetOrbEnabled(bool on);
    Core::Task<std::optional<std::string>> GetRecognitionLanguageAsync();
    void ShowToast(const std::string& text);
    Platform::Context* CurrentContext() const;

    std::weak_ptr<Platform::Fragment> m_fragment;
    SubmitCallback m_submitQuery;
    Core::Logger m_logger;
    std::shared_ptr<SpeechOrbClickListener> m_orbClickListener;
    std::shared_ptr<VoiceRecognitionListener> m_recognitionListener;
    std::shared_ptr<Platform::View> m_speechOrb;
    std::shared_ptr<Platform::SpeechRecognizer> m_recognizer;
    bool m_listening = false;
    bool m_disposed = false;
};

}  // namespace Tavro::App
