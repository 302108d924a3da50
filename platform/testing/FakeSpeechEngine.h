#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/speech/SpeechRecognizer.h"

namespace Tavro::Platform::Testing {

// A recognition engine for tests: records the requests and answers only when told to.
class FakeSpeechEngine : public SpeechRecognitionEngine {
public:
    void StartListening(const std::shared_ptr<SpeechRecognizer>& recognizer, const Intent& request) override {
        Requests.push_back(request);
        Last = recognizer;
    }
    void StopListening(const std::shared_ptr<SpeechRecognizer>&) override { ++Stops; }
    void Cancel(const std::shared_ptr<SpeechRecognizer>&) override { ++Cancels; }

    // Answers the last recognizer that started (its listener hears it on the next loop turn).
    void DeliverResults(std::vector<std::string> texts, std::vector<float> scores) {
        Bundle results;
        results.PutStringArrayList(SpeechRecognizer::ResultsRecognition, std::move(texts));
        results.PutFloatArray(SpeechRecognizer::ConfidenceScores, std::move(scores));
        if (Last) Last->DeliverResults(std::move(results));
    }
    void DeliverError(int error) {
        if (Last) Last->DeliverError(error);
    }

    std::vector<Intent> Requests;
    std::shared_ptr<SpeechRecognizer> Last;
    int Stops = 0;
    int Cancels = 0;
};

}  // namespace Tavro::Platform::Testing
