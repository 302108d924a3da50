/*
 * Drives the feedback form against a fake HTTP client and checks its contact rule, its toasts,
 * what it stores and when it closes. A test scripts the reply with AnswerWith, opens the form,
 * fills it and calls Send. Sending goes on after the click, so the tests that expect a request
 * then poll with RunUntil for the outcome. The form, the checks and the feedback service work on
 * the fixture's shared settings and http objects, so values to be shown must be stored before the
 * form opens.
 */
#include <gtest/gtest.h>

#include "app/backend/FeedbackService.h"
#include "app/settings/FeedbackStep.h"
#include "core/settingobjects/FeedbackSetting.h"
#include "SettingsPageSupport.h"

namespace Tavro::App::Tests {
namespace {

using Resources::UiTexts;

class FeedbackStepTest : public SettingsPageTest {
protected:
    // The base SetUp comes first because the registration uses its http, harness and loggers. The
    // hook has to be in place before BuildServices, or the form would find no FeedbackService.
    void SetUp() override {
        SettingsPageTest::SetUp();
        extraRegistrations = [this](Core::ServiceCollection& services) {
            services.AddSingleton<FeedbackService>(std::make_shared<FeedbackService>(
                http, std::optional<std::string>("https://backend.example/"), harness.Home().string(), "1.0.0", loggers));
        };
        BuildServices();
    }
    // Status and body are captured by value, so the reply stays usable after the caller's strings
    // are gone. It answers each later request until another call replaces it.
    void AnswerWith(int status, std::string body) {
        http->Answer = [status, body](const Core::HttpRequest&) {
            Core::HttpResponse response;
            response.StatusCode = status;
            response.Body = body;
            return response;
        };
    }
    // Step looks up the form now showing and can give null, so callers assert on the result before
    // using it.
    std::shared_ptr<FeedbackStep> OpenForm(const std::string& text) {
        OpenStep([text] { return FeedbackStep::Create(text); });
        return Step<FeedbackStep>();
    }
    // What the user types lives in the description of each action, so setting the description
    // stands for typing and replaces a hint shown there.
    static void Fill(const std::shared_ptr<FeedbackStep>& step, const std::string& contact, const std::string& message) {
        step->FindActionById(FeedbackStep::ContactActionId)->SetDescription(contact);
        step->FindActionById(FeedbackStep::MessageActionId)->SetDescription(message);
    }
    // A failed assertion here leaves only this helper, not the calling test. An idle loop does not
    // mean the reply has arrived, so callers that need the outcome wait for IsBusy to turn false.
    void Send() {
        auto step = Step<FeedbackStep>();
        ASSERT_TRUE(step);
        step->ClickActionById(FeedbackStep::SendActionId);
        harness.RunUntilIdle();
    }
};

TEST_F(FeedbackStepTest, ContactsAreCheckedForTheirShape) {
    struct Case {
        std::string text;
        bool valid;
    };
    // The tail is 4 characters long, so 196 letters plus the tail make 200 characters, which is
    // accepted, and 197 plus the tail make 201, which is refused.
    const std::string longTail = "@b.c";
    // The short refused cases each break one part of the shape: nothing before the at sign,
    // nothing after it, a dot directly after it, or no dot at all. Blanks alone do not count as a
    // contact.
    for (const auto& c : std::vector<Case>{{"a@b.c", true},
                                           {"@b.c", false},
                                           {"a@", false},
                                           {"a@.c", false},
                                           {"a@bc", false},
                                           {"", false},
                                           {"   ", false},
                                           {std::string(200 - longTail.size(), 'a') + longTail, true},
                                           {std::string(201 - longTail.size(), 'a') + longTail, false}}) {
        // Only the length and the first 10 characters are printed, which keeps a failure of the
        // two long cases readable.
        EXPECT_EQ(FeedbackStep::IsValidContact(c.text), c.valid) << c.text.size() << " " << c.text.substr(0, 10);
    }
}

TEST_F(FeedbackStepTest, TheFormOpensWithTheTextAndTheStoredContact) {
    Core::FeedbackSetting(settings).SetAsync("me@example.com").Wait();
    auto step = OpenForm("It froze");
    ASSERT_TRUE(step);
    EXPECT_EQ(step->CurrentValues(), (std::pair<std::string, std::string>("me@example.com", "It froze")));
    // The first form is closed before the stored contact is cleared, so the second one starts from
    // the cleared setting.
    harness.TopActivity()->Finish();
    harness.RunUntilIdle();

    Core::FeedbackSetting(settings).SetAsync(std::nullopt).Wait();
    step = OpenForm("");
    // With no stored contact the row shows a hint in the same description field that holds typed
    // text. CurrentValues must still report an empty contact, or the hint itself would be sent.
    EXPECT_EQ(step->FindActionById(FeedbackStep::ContactActionId)->GetDescription(),
              std::optional<std::string>(UiTexts::FeedbackContactHint()));
    EXPECT_EQ(step->CurrentValues(), (std::pair<std::string, std::string>("", "")));
    Send();
    EXPECT_EQ(LastToast(), UiTexts::FeedbackInvalidContact());
    // The contact is checked before anything goes out, so a refused one costs no request.
    EXPECT_EQ(http->Requests, 0);
}

TEST_F(FeedbackStepTest, EachOutcomeHasItsToastAndOnlySendingClosesTheForm) {
    struct Case {
        int status;
        std::string body;
        std::string toast;
        bool closes;
    };
    // The status alone does not decide the outcome: a 200 with a number names it, a 200 with an
    // empty object still counts as sent, and a 200 that is not JSON is a failure that leaves the
    // form open.
    for (const auto& c : std::vector<Case>{{200, R"({"reportNumber":42})", "Sent, report number 42", true},
                                           {200, "{}", UiTexts::FeedbackSentNoNumber(), true},
                                           {500, "", UiTexts::FeedbackSendFailed(), false},
                                           {429, "", UiTexts::FeedbackRateLimited(), false},
                                           {200, "not json", UiTexts::FeedbackCannotSend(), false}}) {
        AnswerWith(c.status, c.body);
        auto activity = OpenStep([] { return FeedbackStep::Create("It froze"); });
        // The shared pointer keeps the step alive, so IsBusy can still be asked after a successful
        // send has closed the form.
        auto step = Step<FeedbackStep>();
        Fill(step, "a@b.c", "It froze");
        Send();
        ASSERT_TRUE(RunUntil([&] { return !step->IsBusy(); })) << c.status;
        EXPECT_EQ(LastToast(), c.toast) << c.status << c.body;
        // By now a closed form may be on its way out or already destroyed, so either state counts
        // as closing.
        EXPECT_EQ(activity->IsFinishing() || activity->IsDestroyed(), c.closes) << c.status << c.body;
        if (c.closes) EXPECT_EQ(Core::FeedbackSetting(settings).GetAsync().Result(), std::optional<std::string>("a@b.c"));
        // After a failure the form is still open and has to be closed here, or it would lie under
        // the form of the next round.
        if (!activity->IsFinishing()) activity->Finish();
        harness.RunUntilIdle();
    }
}

TEST_F(FeedbackStepTest, ASecondSendWhileBusyIsIgnored) {
    AnswerWith(200, R"({"reportNumber":7})");
    // Filling Hold makes the fake client keep its answer back until TrySetResult, which freezes
    // the send halfway.
    http->Hold.emplace();
    auto step = OpenForm("It froze");
    Fill(step, "a@b.c", "It froze");
    Send();
    // One counted request with its answer held back is the moment when the form must be busy and
    // its button disabled.
    ASSERT_TRUE(RunUntil([&] { return http->Requests == 1; }));
    EXPECT_TRUE(step->IsBusy());
    EXPECT_FALSE(step->FindButtonActionById(FeedbackStep::SendActionId)->IsEnabled());
    // SendAsync is called directly because the disabled button would swallow a click. This shows
    // that the method itself refuses a second send.
    GuidedStep::Kickoff(step->SendAsync(), "test");
    harness.RunUntilIdle();
    http->Hold->TrySetResult();
    ASSERT_TRUE(RunUntil([&] { return !step->IsBusy(); }));
    EXPECT_EQ(http->Requests, 1);
}

TEST_F(FeedbackStepTest, SentOnTopOfAPageItReturnsToThePage) {
    AnswerWith(200, R"({"reportNumber":3})");
    auto page = OpenPage(SettingsMenuEntry::Maintenance);
    auto form = FeedbackStep::Create("");
    // The form is added to the activity that already holds the page, unlike OpenForm, which opens
    // it by itself.
    Platform::GuidedStepSupportFragment::Add(harness.TopActivity()->GetSupportFragmentManager(), form);
    harness.RunUntilIdle();
    harness.Layout();
    ASSERT_EQ(Step<FeedbackStep>(), form);
    Fill(form, "a@b.c", "Sound is gone");
    Send();
    // Comparing pointers proves that the very same page comes back, not a new one of the same
    // type. The activity must survive, since closing it would take the page away too.
    ASSERT_TRUE(RunUntil([&] { return Step<MaintenanceStep>() == page; }));
    EXPECT_FALSE(harness.TopActivity()->IsFinishing());
}

}  // namespace
}  // namespace Tavro::App::Tests
