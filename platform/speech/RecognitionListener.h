#pragma once

#include "platform/app/Bundle.h"

namespace Tavro::Platform {

// Hears one recognizer; every call comes on the main thread. Results and errors may still arrive
// after the recognizer was cancelled or destroyed.
class RecognitionListener {
public:
    virtual ~RecognitionListener() = default;
    virtual void OnReadyForSpeech(const Bundle&) {}
    virtual void OnBeginningOfSpeech() {}
    virtual void OnRmsChanged(float) {}
    virtual void OnEndOfSpeech() {}
    virtual void OnError(int error) = 0;
    // SpeechRecognizer::ResultsRecognition (texts) and ConfidenceScores (floats), either may be absent.
    virtual void OnResults(const Bundle& results) = 0;
    virtual void OnPartialResults(const Bundle&) {}
    virtual void OnEvent(int, const Bundle&) {}
};

}  // namespace Tavro::Platform
