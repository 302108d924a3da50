/*
 * Tests two ways of entering a query on the stream search screen: suggestions while typing, and
 * voice through the speech orb. The suggestion tests change the text on the fragment, move the
 * harness clock past the typing pause and then look at the rows and at the queries the source
 * received. The voice tests set up microphone, recognizer and permission before the screen opens,
 * click the orb, and deliver results through a fake engine. Where nothing should happen, a test
 * calls Settle() before checking, so that late work has had time to show itself.
 */
#include <gtest/gtest.h>

#include "app/host/HostNames.h"
#include "app/streamsearch/StreamSearchHelper.h"
#include "app/tests/streamsearch/StreamSearchTestSupport.h"
#include "core/settingobjects/SearchSuggestionsSetting.h"
#include "core/settings/IAppSettings.h"
#include "platform/content/PackageManager.h"
#include "platform/leanback/Row.h"
#include "platform/leanback/SearchOrbView.h"
#include "platform/os/SystemProperties.h"
#include "platform/speech/RecognizerIntent.h"
#include "platform/speech/SpeechRecognizer.h"
#include "platform/testing/FakeSpeechEngine.h"
#include "platform/view/View.h"
#include "platform/widget/AlertDialog.h"
#include "resources/UiTexts.h"
#include "sources/webshare/WebshareApiException.h"

namespace Tavro::App {
namespace {

using Resources::UiTexts;
using std::chrono::milliseconds;

class SuggestionsTest : public TestSupport::StreamSearchFixture {
protected:
    std::shared_ptr<StreamSearchActivity> activity;
    std::shared_ptr<StreamSearchFragment> fragment;

    // The ASSERT leaves only this helper and not the calling test, which runs on with the failure
    // recorded.
    void OpenEmpty() {
        AddFile("k1", "Dune.2021.1080p.mkv");
        Start();
        activity = Open(std::nullopt);
        fragment = FragmentOf(activity);
        ASSERT_TRUE(fragment);
    }

    // Null stands for no row as well as for a row with another kind of adapter, so waiting for a
    // non-null value covers both.
    std::shared_ptr<Platform::ArrayObjectAdapter> SuggestionAdapter() {
        auto row = fragment->SuggestionRow();
        return row ? std::dynamic_pointer_cast<Platform::ArrayObjectAdapter>(row->GetAdapter()) : nullptr;
    }
};

TEST_F(SuggestionsTest, TypingAPauseSendsOneRequestForTheFinalText) {
    OpenEmpty();
    // The texts arrive at 0, 100 and 200 ms, and the loop ends at 300 ms. A delay counted from the
    // first text would end inside the 249 ms step below and fail the check for no queries.
    for (const char* typed : {"d", "du", "dun"}) {
        fragment->OnQueryTextChange(typed);
        harness->RunUntilIdle();
        harness->Advance(milliseconds(100));
    }
    // 100 ms of the last pause have gone; nothing is asked until 350 ms have.
    harness->Advance(milliseconds(249));
    EXPECT_TRUE(source->SuggestQueries().empty());
    // This completes 100 + 249 + 1 = 350 ms since "dun" was typed.
    harness->Advance(milliseconds(1));
    ASSERT_TRUE(RunUntil([&] { return fragment->SuggestionRow() != nullptr; }));
    EXPECT_EQ(source->SuggestQueries(), std::vector<std::string>{"dun"});
    EXPECT_EQ(fragment->RowsAdapter()->Get(0), fragment->SuggestionRow());

    // A text that gives no query removes the row.
    fragment->OnQueryTextChange(" ");
    harness->RunUntilIdle();
    EXPECT_EQ(fragment->SuggestionRow(), nullptr);
    EXPECT_EQ(fragment->RowsAdapter()->Size(), 0);
}

TEST_F(SuggestionsTest, EightSuggestionsGiveARowOfFiveAtTheTop) {
    OpenEmpty();
    source->SetSuggestions("dune", {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"});
    // The list is scripted under "dune" but typed as "Dune", so the test also depends on the two
    // being matched despite the capital.
    fragment->OnQueryTextChange("Dune");
    harness->RunUntilIdle();
    harness->Advance(milliseconds(350));
    ASSERT_TRUE(RunUntil([&] { return SuggestionAdapter() != nullptr; }));
    EXPECT_EQ(SuggestionAdapter()->Size(), 5);
    EXPECT_EQ(fragment->RowsAdapter()->IndexOf(fragment->SuggestionRow()), 0);
}

TEST_F(SuggestionsTest, TheSwitchOffRequestsNothingAndKeepsTheRow) {
    OpenEmpty();
    fragment->OnQueryTextChange("du");
    harness->RunUntilIdle();
    harness->Advance(milliseconds(350));
    ASSERT_TRUE(RunUntil([&] { return fragment->SuggestionRow() != nullptr; }));
    auto row = fragment->SuggestionRow();
    // The setting is written through the application's own settings service, and Wait() makes sure
    // it is stored before the next text is typed.
    Core::SearchSuggestionsSetting(Services()->GetRequiredService<Core::IAppSettings>()).SetAsync(false).Wait();
    fragment->OnQueryTextChange("dune");
    Settle();
    // Well over the 350 ms pause, so a request that was merely delayed would have been sent by
    // now.
    harness->Advance(milliseconds(1000));
    Settle();
    EXPECT_EQ(source->SuggestQueries(), std::vector<std::string>{"du"});
    // Compares the row object itself: a new row with the same content would fail.
    EXPECT_EQ(fragment->SuggestionRow(), row);
}

TEST_F(SuggestionsTest, ASourceErrorGivesOneWarningAndNoChange) {
    OpenEmpty();
    // Only the suggest operation is set to fail, so opening the screen is not affected.
    source->SetFailure(Core::Testing::InMemoryStreamSource::Operation::Suggest,
                       std::make_exception_ptr(Sources::Webshare::WebshareApiException("suggest", "FATAL", "1", "busy")));
    fragment->OnQueryTextChange("dune");
    harness->RunUntilIdle();
    harness->Advance(milliseconds(350));
    ASSERT_TRUE(RunUntil([&] { return LogsContain("The suggestions for dune failed"); }));
    // Waiting for the first log line is not enough to prove there is just one. A repeated warning
    // gets time to arrive before the count.
    Settle();
    std::size_t warnings = 0;
    for (const auto& record : logs->Records()) {
        if (record.Level == Core::LogLevel::Warning && record.Message.find("suggestions") != std::string::npos) ++warnings;
    }
    EXPECT_EQ(warnings, 1u);
    EXPECT_EQ(fragment->SuggestionRow(), nullptr);
    EXPECT_EQ(fragment->RowsAdapter()->Size(), 0);
}

// ---- voice ----

class VoiceSearchTest : public TestSupport::StreamSearchFixture {
protected:
    std::shared_ptr<StreamSearchActivity> activity;
    std::shared_ptr<StreamSearchFragment> fragment;

    // The forced properties are process-wide, so without the reset the voice state set by one test
    // would still hold in the next.
    void TearDown() override {
        Platform::SystemProperties::ResetForTesting();
        StreamSearchFixture::TearDown();
    }

    void OpenWith(bool microphone, bool service, bool permission) {
        // One test calls this three times. The application is started on the first call only,
        // while the device state and the screen are set up anew on each.
        if (!app) {
            AddFile("k1", "Dune.2021.1080p.mkv");
            Start();
        }
        auto& packages = Platform::PackageManager::Instance();
        packages.SetFeature(Platform::PackageManager::FeatureMicrophone, microphone);
        packages.SetPermission(Platform::PackageManager::PermissionRecordAudio, permission);
        // The engine must be cleared explicitly, because the recognizer keeps the one from an
        // earlier call. In the test with three cases, the second installs an engine and the third
        // must run without it.
        if (service) engine = harness->InstallSpeechEngine();
        else Platform::SpeechRecognizer::SetEngine(nullptr);
        activity = Open(std::nullopt);
        fragment = FragmentOf(activity);
        ASSERT_TRUE(fragment);
        ASSERT_TRUE(fragment->GetSpeechOrb());
    }

    // Looks the orb up on each use and dereferences it, so it is valid only after OpenWith() has
    // succeeded.
    Platform::View& Orb() { return *fragment->GetSpeechOrb(); }
    void ClickOrb() {
        Orb().PerformClick();
        harness->RunUntilIdle();
    }

    std::shared_ptr<Platform::Testing::FakeSpeechEngine> engine;
};

TEST_F(VoiceSearchTest, WithoutMicrophoneOrServiceTheOrbIsGoneAndTheFieldKeepsTheFocus) {
    // The three combinations lack the microphone, the service or both. The permission is granted
    // throughout, so it cannot be the reason the orb is gone.
    struct Case {
        bool microphone, service;
    } cases[] = {{false, false}, {false, true}, {true, false}};
    for (const auto& c : cases) {
        OpenWith(c.microphone, c.service, true);
        EXPECT_EQ(Orb().GetVisibility(), Platform::View::Gone) << c.microphone << c.service;
        EXPECT_FALSE(Orb().IsFocusable());
        // The screen is closed before the next round opens another one.
        activity->Finish();
        harness->RunUntilIdle();
    }
}

TEST_F(VoiceSearchTest, GrantingThePermissionStartsListeningAtOnce) {
    OpenWith(true, true, false);
    EXPECT_EQ(Orb().GetVisibility(), Platform::View::Visible);
    // ClickOrb() would not do here: it runs the loop, and the permission request would be answered
    // while the permission is still missing, as in the denial test below. The loop must not run
    // until the permission has been set.
    Orb().PerformClick();
    // The viewer grants the permission in the system's dialog.
    Platform::PackageManager::Instance().SetPermission(Platform::PackageManager::PermissionRecordAudio, true);
    ASSERT_TRUE(RunUntil([&] { return !engine->Requests.empty(); }));
    const auto& request = engine->Requests[0];
    EXPECT_EQ(request.GetAction(), std::optional<std::string>(Platform::RecognizerIntent::ActionRecognizeSpeech));
    // The defaults are chosen to be wrong, 0 here and true on the next line, so a missing extra
    // fails the test instead of passing by accident.
    EXPECT_EQ(request.GetIntExtra(Platform::RecognizerIntent::ExtraMaxResults, 0), 5);
    EXPECT_FALSE(request.GetBooleanExtra(Platform::RecognizerIntent::ExtraPartialResults, true));
    EXPECT_TRUE(fragment->VoiceHelper()->IsListening());
    EXPECT_FALSE(Orb().IsEnabled());
    // A single result at 0.95 is submitted without a question, whereas the results at 0.5 and
    // below in a later test open a dialog.
    engine->DeliverResults({"dune"}, {0.95f});
    ASSERT_TRUE(RunUntil([&] { return fragment->CurrentQuery() == std::optional<std::string>("dune"); }));
    EXPECT_TRUE(Orb().IsEnabled());
}

TEST_F(VoiceSearchTest, DenyingThePermissionRemovesTheOrbWithAToast) {
    OpenWith(true, true, false);
    ClickOrb();
    harness->RunUntilIdle();
    EXPECT_EQ(Orb().GetVisibility(), Platform::View::Gone);
    ASSERT_FALSE(harness->Toasts().empty());
    EXPECT_EQ(harness->Toasts().back().Text, UiTexts::SearchVoicePermissionDenied());
    EXPECT_TRUE(engine->Requests.empty());
}

TEST_F(VoiceSearchTest, UncertainResultsOfferAChoiceAndCancellingSubmitsNothing) {
    OpenWith(true, true, true);
    ClickOrb();
    ASSERT_EQ(engine->Requests.size(), 1u);
    engine->DeliverResults({"dune", "dunes", "june"}, {0.5f, 0.45f, 0.4f});
    ASSERT_TRUE(RunUntil([&] { return harness->ShownDialog() != nullptr; }));
    auto dialog = harness->ShownDialog();
    EXPECT_EQ(dialog->Title(), UiTexts::SearchDidYouMean());
    EXPECT_EQ(dialog->Items(), (std::vector<std::string>{"dune", "dunes", "june"}));
    // The first entry, "dune" at 0.5, is preselected, yet cancelling must not submit it.
    EXPECT_EQ(dialog->CheckedItem(), 0);
    dialog->Cancel();
    Settle();
    EXPECT_FALSE(fragment->CurrentQuery());
    EXPECT_TRUE(source->Searches().empty());
}

TEST_F(VoiceSearchTest, AResultAfterTheScreenClosedIsIgnored) {
    OpenWith(true, true, true);
    ClickOrb();
    ASSERT_EQ(engine->Requests.size(), 1u);
    // The fixture still holds the activity and the fragment, so the objects outlive the closing of
    // the screen and the late result is delivered while they exist.
    activity->Finish();
    harness->RunUntilIdle();
    // The dialog log is compared with its length just before the delivery, so dialogs from earlier
    // in the test do not matter.
    const auto dialogs = harness->DialogLog().size();
    engine->DeliverResults({"dune", "dunes"}, {0.5f, 0.45f});
    Settle();
    EXPECT_EQ(harness->DialogLog().size(), dialogs);
    EXPECT_TRUE(source->Searches().empty());
}

TEST_F(VoiceSearchTest, TheTestPropertySubmitsWithoutARecognizer) {
    // Both properties are set before the screen opens. Microphone, service and permission are all
    // off, so it is the forced state that makes the orb visible.
    Platform::SystemProperties::SetForTesting(HostNames::VoiceStateProperty, "ready");
    Platform::SystemProperties::SetForTesting(HostNames::VoiceTestInputProperty, "dune@0.9");
    OpenWith(false, false, false);
    EXPECT_EQ(Orb().GetVisibility(), Platform::View::Visible);
    ClickOrb();
    // The query is "dune": the part of the property from the @ onwards does not become part of it.
    ASSERT_TRUE(RunUntil([&] { return fragment->CurrentQuery() == std::optional<std::string>("dune"); }));
}

TEST_F(VoiceSearchTest, AForcedStateWithoutARecognizerSaysToType) {
    // Unlike the test above, no test input is set, so the click finds neither a recognizer nor a
    // prepared result and ends in the failure toast.
    Platform::SystemProperties::SetForTesting(HostNames::VoiceStateProperty, "2");
    OpenWith(false, false, false);
    ClickOrb();
    ASSERT_TRUE(RunUntil([&] { return !harness->Toasts().empty(); }));
    EXPECT_EQ(harness->Toasts().back().Text, UiTexts::SearchVoiceFailed());
    EXPECT_FALSE(fragment->VoiceHelper()->IsListening());
    // After the failure the orb is enabled again, so the viewer can try once more.
    EXPECT_TRUE(Orb().IsEnabled());
}

}  // namespace
}  // namespace Tavro::App
