#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/speech/SpeechRecognizer.h"

namespace Tavro::Platform::Testing {

// A recognition engine for tests: records the requests and answers only when told to.
//
// Like a real engine it holds a recognizer only while that recognizer's recognition runs, from
// StartListening to the answer: a recognizer let go meanwhile still gets its late answer, and an
// answered one is not kept (the recognizer holds its engine, so keeping it would be a cycle).
// The harness ends the recognitions still running when it goes.
class FakeSpeechEngine : public SpeechRecognitionEngine {
public:
    void StartListening(const std::shared_ptr<SpeechRecognizer>& recognizer, const Intent& request) override {
        Requests.push_back(request);
        Last = recognizer;
        m_running = recognizer;
    }
    void StopListening(const std::shared_ptr<SpeechRecognizer>&) override { ++Stops; }
    void Cancel(const std::shared_ptr<SpeechRecognizer>&) override { ++Cancels; }

    // Answers the last recognizer that started (its listener hears it on the next loop turn).
    void DeliverResults(std::vector<std::string> texts, std::vector<float> scores) {
        Bundle results;
        results.PutStringArrayList(SpeechRecognizer::ResultsRecognition, std::move(texts));
        results.PutFloatArray(SpeechRecognizer::ConfidenceScores, std::move(scores));
        if (auto recognizer = Last.lock()) recognizer->DeliverResults(std::move(results));
        EndRecognition();
    }
    void DeliverError(int error) {
        if (auto recognizer = Last.lock()) recognizer->DeliverError(error);
        EndRecognition();
    }

    // Lets go of the running recognition's recognizer without answering it.
    void EndRecognition() { m_running.reset(); }

    std::vector<Intent> Requests;
    std::weak_ptr<SpeechRecognizer> Last;
    int Stops = 0;
    int Cancels = 0;

private:
    std::shared_ptr<SpeechRecognizer> m_running;
};

}  // namespace Tavro::Platform::Testing
