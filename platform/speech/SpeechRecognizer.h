#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/app/Intent.h"
#include "platform/speech/RecognitionListener.h"

namespace Tavro::Platform {

class Context;
class SpeechRecognizer;

// A speech recognition engine. This machine has none, so recognition is unavailable unless a test
// installs one (SpeechRecognizer::SetEngine); the platform never makes up results.
class SpeechRecognitionEngine {
public:
    virtual ~SpeechRecognitionEngine() = default;
    // The engine answers later through recognizer.DeliverResults / DeliverError.
    virtual void StartListening(const std::shared_ptr<SpeechRecognizer>& recognizer, const Intent& request) = 0;
    virtual void StopListening(const std::shared_ptr<SpeechRecognizer>&) {}
    virtual void Cancel(const std::shared_ptr<SpeechRecognizer>&) {}
};

// Turns speech into candidate texts through the installed engine.
class SpeechRecognizer : public std::enable_shared_from_this<SpeechRecognizer> {
public:
    static constexpr const char* ResultsRecognition = "results_recognition";
    static constexpr const char* ConfidenceScores = "confidence_scores";
    static constexpr int ErrorNetworkTimeout = 1;
    static constexpr int ErrorNetwork = 2;
    static constexpr int ErrorAudio = 3;
    static constexpr int ErrorServer = 4;
    static constexpr int ErrorClient = 5;
    static constexpr int ErrorSpeechTimeout = 6;
    static constexpr int ErrorNoMatch = 7;
    static constexpr int ErrorRecognizerBusy = 8;
    static constexpr int ErrorInsufficientPermissions = 9;

    // False here unless an engine is installed.
    static bool IsRecognitionAvailable(Context* context);
    // None when recognition is unavailable. Throws ArgumentNullException without a context.
    static std::shared_ptr<SpeechRecognizer> CreateSpeechRecognizer(Context* context);

    void SetRecognitionListener(std::shared_ptr<RecognitionListener> listener);
    // Throws InvalidOperationException after Destroy, ArgumentException for another action.
    void StartListening(const Intent& request);
    void StopListening();
    void Cancel();
    // Later starts throw; the listener stays, so a late answer of the engine still reaches it.
    void Destroy();
    bool IsDestroyed() const;
    bool IsListening() const;

    // The engine's answers: posted to the main thread, to the listener set when they come.
    void DeliverResults(Bundle results);
    void DeliverError(int error);

    // Tests: installs an engine (none: unavailable again) and returns the previous one.
    static std::shared_ptr<SpeechRecognitionEngine> SetEngine(std::shared_ptr<SpeechRecognitionEngine> engine);

    explicit SpeechRecognizer(std::shared_ptr<SpeechRecognitionEngine> engine);

private:
    void Post(std::function<void(RecognitionListener&)> call);
    mutable std::mutex m_mutex;
    std::shared_ptr<SpeechRecognitionEngine> m_engine;
    std::shared_ptr<RecognitionListener> m_listener;
    bool m_listening = false;
    bool m_destroyed = false;
};

}  // namespace Tavro::Platform
