/*
 * Drives the speech recognizer with a fake engine that the harness installs and the test answers
 * for by hand. A request reaches the engine at once, but results and errors are posted, so the
 * message loop has to run before the listener has them. Without an engine there is no recognizer
 * either. The last test uses weak pointers to make sure that recognizer and engine, which can
 * refer to each other, do not keep each other alive.
 */
#include <gtest/gtest.h>

#include "core/Errors.h"
#include "platform/app/Application.h"
#include "platform/content/PackageManager.h"
#include "platform/speech/RecognizerIntent.h"
#include "platform/speech/SpeechRecognizer.h"
#include "platform/testing/FakeSpeechEngine.h"
#include "platform/testing/PlatformHarness.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

class RecordingListener : public RecognitionListener {
public:
    void OnError(int error) override { Errors.push_back(error); }
    void OnResults(const Bundle& results) override {
        // A new result replaces the texts and scores of the one before, so ResultCount is what
        // tells one delivery from two. Errors are collected in a list instead.
        Texts = results.GetStringArrayList(SpeechRecognizer::ResultsRecognition);
        Scores = results.GetFloatArray(SpeechRecognizer::ConfidenceScores);
        ++ResultCount;
    }
    std::vector<int> Errors;
    std::optional<std::vector<std::string>> Texts;
    std::optional<std::vector<float>> Scores;
    int ResultCount = 0;
};

Intent Request() {
    Intent request(RecognizerIntent::ActionRecognizeSpeech);
    request.PutExtra(RecognizerIntent::ExtraLanguageModel, RecognizerIntent::LanguageModelFreeForm);
    request.PutExtra(RecognizerIntent::ExtraPartialResults, false);
    // The braces fix the type of the extra as a 32-bit integer, the one GetIntExtra reads back in
    // the test.
    request.PutExtra(RecognizerIntent::ExtraMaxResults, std::int32_t{5});
    return request;
}

class SpeechRecognizerTest : public ::testing::Test {
protected:
    void SetUp() override { harness.GetPlatform().SetApplication(std::make_shared<Application>()); }
    Context* App() { return harness.GetPlatform().GetApplication(); }
    PlatformHarness harness;
};

TEST_F(SpeechRecognizerTest, ThisMachineHasNoRecognitionAndNoMicrophone) {
    EXPECT_FALSE(SpeechRecognizer::IsRecognitionAvailable(App()));
    // A machine without recognition is a normal state and gives null, whereas a null context is a
    // mistake of the caller and throws.
    EXPECT_EQ(SpeechRecognizer::CreateSpeechRecognizer(App()), nullptr);
    EXPECT_FALSE(PackageManager::Instance().HasSystemFeature(PackageManager::FeatureMicrophone));
    EXPECT_THROW(SpeechRecognizer::CreateSpeechRecognizer(nullptr), Core::ArgumentNullException);
}

TEST_F(SpeechRecognizerTest, AnInstalledEngineHearsTheRequestAndAnswersOnALaterTurn) {
    auto engine = harness.InstallSpeechEngine();
    ASSERT_TRUE(SpeechRecognizer::IsRecognitionAvailable(App()));
    auto recognizer = SpeechRecognizer::CreateSpeechRecognizer(App());
    ASSERT_TRUE(recognizer);
    auto listener = std::make_shared<RecordingListener>();
    recognizer->SetRecognitionListener(listener);

    // Refused before the engine hears of it: the count of 1 below comes from the valid request
    // alone.
    EXPECT_THROW(recognizer->StartListening(Intent("something.else")), Core::ArgumentException);
    recognizer->StartListening(Request());
    ASSERT_EQ(engine->Requests.size(), 1u);
    EXPECT_EQ(engine->Requests[0].GetIntExtra(RecognizerIntent::ExtraMaxResults, 0), 5);
    EXPECT_TRUE(recognizer->IsListening());

    // Starting again while listening does not throw. The listener gets the busy error on a later
    // turn, the engine sees no second request, and the first one goes on to its results.
    recognizer->StartListening(Request());
    harness.RunUntilIdle();
    EXPECT_EQ(listener->Errors, std::vector<int>{SpeechRecognizer::ErrorRecognizerBusy});
    EXPECT_EQ(engine->Requests.size(), 1u);

    engine->DeliverResults({"matrix", "matrics"}, {0.9f, 0.4f});
    EXPECT_EQ(listener->ResultCount, 0) << "answers are posted";
    harness.RunUntilIdle();
    EXPECT_EQ(listener->ResultCount, 1);
    // The inner parentheses are needed, because the macro would otherwise split its arguments at
    // the comma between the braces.
    EXPECT_EQ(listener->Texts, (std::vector<std::string>{"matrix", "matrics"}));
    EXPECT_EQ(listener->Scores, (std::vector<float>{0.9f, 0.4f}));
    EXPECT_FALSE(recognizer->IsListening());
}

TEST_F(SpeechRecognizerTest, LateAnswersStillReachTheListenerAfterDestroy) {
    auto engine = harness.InstallSpeechEngine();
    auto recognizer = SpeechRecognizer::CreateSpeechRecognizer(App());
    auto listener = std::make_shared<RecordingListener>();
    recognizer->SetRecognitionListener(listener);
    recognizer->StartListening(Request());
    // Destroying a recognizer that is listening cancels the engine once, and a later start throws.
    recognizer->Destroy();
    EXPECT_EQ(engine->Cancels, 1);
    EXPECT_TRUE(recognizer->IsDestroyed());
    EXPECT_THROW(recognizer->StartListening(Request()), Core::InvalidOperationException);

    recognizer.reset();
    engine->DeliverError(SpeechRecognizer::ErrorClient);
    // By now the test has given up the recognizer and the engine its Last, and the loop has not
    // run yet. The posted answer must therefore itself hold what it needs to reach the listener.
    engine->Last.reset();
    harness.RunUntilIdle();
    EXPECT_EQ(listener->Errors, std::vector<int>{SpeechRecognizer::ErrorClient});
}

// The recognizer holds its engine; the engine may hold the recognizer only while it listens.
TEST(SpeechRecognizerLifetimeTest, NeitherAnAnsweredNorARunningRecognitionKeepsEngineAndRecognizerAlive) {
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "still listening");
        std::weak_ptr<Testing::FakeSpeechEngine> engineLeft;
        std::weak_ptr<SpeechRecognizer> recognizerLeft;
        {
            PlatformHarness harness;
            harness.GetPlatform().SetApplication(std::make_shared<Application>());
            auto engine = harness.InstallSpeechEngine();
            auto recognizer = SpeechRecognizer::CreateSpeechRecognizer(harness.GetPlatform().GetApplication());
            recognizer->SetRecognitionListener(std::make_shared<RecordingListener>());
            recognizer->StartListening(Request());
            // In the second pass no answer comes, so whatever the engine holds for a running
            // recognition is still in place when the block ends.
            if (answered) engine->DeliverResults({"matrix"}, {0.9f});
            harness.RunUntilIdle();
            // The weak pointers are declared outside the block and outlive it. Inside, locals go
            // in reverse order: recognizer, engine, then the harness. If the two held each other,
            // they would survive all this and expired() would be false.
            engineLeft = engine;
            recognizerLeft = recognizer;
        }
        EXPECT_TRUE(engineLeft.expired());
        EXPECT_TRUE(recognizerLeft.expired());
    }
}

}  // namespace
}  // namespace Tavro::Platform::Tests
