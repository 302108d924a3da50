/*
 * Drives the notice screen and its accept button through a platform harness, with the real records
 * client behind it. The fixture puts one settings object into both the service container and the
 * client, so a key stored by pressing the button can be read straight back from the fixture. The
 * client gets no address and an HTTP client that times out, so no backend takes part. Each test
 * opens the screen, presses keys, lets queued work run and then looks at the views, the stored key
 * and the list of started intents. Texts are compared under a fixed en-US culture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/backend/BackendRecordActivity.h"
#include "app/backend/BackendRecordsClient.h"
#include "app/host/LauncherActivity.h"
#include "app/host/MainApplication.h"
#include "app/uikit/TextFormat.h"
#include "backend/contracts/BackendRecord.h"
#include "core/di/ServiceCollection.h"
#include "core/library/StorageError.h"
#include "core/testing/InMemoryAppSettings.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/os/Culture.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/widget/Button.h"
#include "platform/widget/TextView.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"
#include "BackendTestSupport.h"

namespace Tavro::App::Tests {
namespace {

using Contracts = BackendServices::Contracts::BackendRecord;
using Platform::KeyEvent;
using Resources::UiTexts;

// Compared for equality with the whole flag word, both for the notice intent and for the restart
// after accepting, so one extra or missing flag fails those tests.
constexpr std::int32_t ClearTask = 0x10008000;

// Application settings whose writes can fail.
class SwitchableSettings : public Core::InMemoryAppSettings {
public:
    // Read at each write, so a test can break the store and repair it while the same screen stays
    // open.
    bool Fail = false;
    // The failure comes back as a faulted task, not as an exception from the call, so the code
    // under test meets it where it awaits the write. Reads are not overridden and keep working
    // while Fail is set.
    Core::Task<> SetAsync(std::string key, std::optional<std::string> value, Core::CancellationToken ct) override {
        if (Fail) return Core::Task<>::FromException(std::make_exception_ptr(Core::StorageError("read-only")));
        return InMemoryAppSettings::SetAsync(std::move(key), std::move(value), ct);
    }
};

class BackendRecordActivityTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The culture source and the services are process-wide, so TearDown has to undo both or
        // they would reach into the next test.
        Resources::UiTexts::SetCultureSource([] { return Platform::Culture::CurrentUi(); });
        Platform::Culture::SetCurrentUi("en-US");
        MainApplication::RegisterActivities();
        Core::ServiceCollection services;
        services.AddSingleton<Core::IAppSettings>(settings);
        services.AddSingleton<BackendRecordsClient>(
            std::make_shared<BackendRecordsClient>(settings, std::make_shared<TimingOutHttpClient>(), std::nullopt));
        MainApplication::SetServices(services.BuildServiceProvider());
    }
    void TearDown() override {
        MainApplication::ResetForTesting();
        Resources::UiTexts::SetCultureSource(nullptr);
    }

    // A nullopt argument leaves its extra out of the intent, while an empty string is put in as an
    // empty extra. The two are different inputs for the screen and are tested separately.
    std::shared_ptr<BackendRecordActivity> Open(std::optional<std::string> text, std::optional<std::string> key) {
        Platform::Intent intent(nullptr, BackendRecordActivity::ClassName);
        if (text) intent.PutExtra(BackendRecordActivity::ExtraText, *text);
        if (key) intent.PutExtra(BackendRecordActivity::ExtraKey, *key);
        auto screen = harness.StartActivity<BackendRecordActivity>(intent);
        harness.Layout();
        return screen;
    }
    std::string ViewText(int id) const {
        // A missing view yields a marker text, so a comparison fails with a readable message and
        // no null pointer is followed.
        auto view = harness.FindView<Platform::TextView>(id);
        return view ? view->GetText() : "(none)";
    }
    std::optional<std::string> Acknowledged() const {
        return settings->GetAsync(std::string(BackendRecordsClient::AcknowledgedKeySetting)).Result();
    }
    // One RunUntilIdle handles what is queued at that moment. Accepting writes settings through a
    // task whose continuation may be queued later, so 200 rounds with a sleep of at least 1 ms
    // each leave about 200 ms or more for it to arrive.
    void Settle() {
        for (int i = 0; i < 200; ++i) {
            harness.RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        harness.Layout();
    }
    // The count of intents so far is also the index of the next one: after three starts it returns
    // 3, and the next intent is at [3].
    std::size_t Mark() const { return harness.StartedIntents().size(); }

    Platform::Testing::PlatformHarness harness;
    std::shared_ptr<SwitchableSettings> settings = std::make_shared<SwitchableSettings>();
};

TEST_F(BackendRecordActivityTest, StartReplacesTheTaskWithTheNotice) {
    EXPECT_THROW(BackendRecordActivity::Start(nullptr, "text", "key"), Core::ArgumentNullException);
    // A plain screen acts as the caller, so the task stack holds something that the notice has to
    // displace.
    Platform::ActivityRegistry::Instance().RegisterActivity<Platform::Activity>("BackendTestScreen");
    auto caller = harness.StartActivity(Platform::Intent(nullptr, "BackendTestScreen"));
    // Taken after the caller has started, so that the caller's own intent is not counted.
    const auto mark = Mark();
    BackendRecordActivity::Start(caller.get(), "Notice", "abc123");
    harness.RunUntilIdle();
    ASSERT_EQ(harness.StartedIntents().size(), mark + 1);
    const auto& intent = harness.StartedIntents().back().Request;
    EXPECT_EQ(intent.GetFlags(), ClearTask);
    EXPECT_EQ(intent.GetStringExtra(BackendRecordActivity::ExtraText), "Notice");
    EXPECT_EQ(intent.GetStringExtra(BackendRecordActivity::ExtraKey), "abc123");
    // The caller is gone from the stack too, so Back from the notice cannot lead to it.
    EXPECT_EQ(harness.TaskStack(), std::vector<std::string>{BackendRecordActivity::ClassName});
}

TEST_F(BackendRecordActivityTest, TheScreenShowsTheNoticeOrTheBuiltInOne) {
    struct Case {
        const char* name;
        std::optional<std::string> text, key;
        std::string shownText, keptKey;
    };
    // The line break in the first text is shown as a space, giving "First line second line.".
    // Empty extras must behave exactly like absent ones and bring up the built-in text and key.
    const std::vector<Case> cases = {
        {"extras", std::string("First line\nsecond line."), std::string("abc123"), "First line second line.", "abc123"},
        {"no extras", std::nullopt, std::nullopt, Contracts::DisplayForm(Contracts::DefaultText()), Contracts::DefaultKey()},
        {"empty extras", std::string(), std::string(), Contracts::DisplayForm(Contracts::DefaultText()), Contracts::DefaultKey()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = Open(c.text, c.key);
        ASSERT_TRUE(screen);
        EXPECT_EQ(ViewText(BackendRecordActivity::HeadingId()), UiTexts::BackendRecordHeading());
        EXPECT_EQ(ViewText(BackendRecordActivity::TextId()), c.shownText);
        EXPECT_EQ(ViewText(BackendRecordActivity::HintId()), UiTexts::BackendRecordHint());
        EXPECT_EQ(ViewText(BackendRecordActivity::AcceptId()), UiTexts::BackendRecordAccept());
        EXPECT_EQ(screen->Key(), c.keptKey);
        // The accept button has the focus.
        EXPECT_EQ(harness.FocusedView(), harness.FindView(BackendRecordActivity::AcceptId()).get());
    }
}

TEST_F(BackendRecordActivityTest, OnlyMovingChoosingAndBackWork) {
    auto screen = Open(std::nullopt, std::nullopt);
    // PressKey must return true for these keys, meaning the screen consumes them, although they
    // neither close it nor store a key. Digits are sampled at both ends and in the middle: 0, 5
    // and 9.
    for (const int key : {KeyEvent::KeycodeMediaPlayPause, KeyEvent::KeycodeMediaPlay, KeyEvent::KeycodeMenu,
                          KeyEvent::Keycode0, KeyEvent::Keycode0 + 5, KeyEvent::Keycode9, KeyEvent::KeycodeTab}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(harness.PressKey(key));
        harness.RunUntilIdle();
    }
    EXPECT_FALSE(screen->IsFinishing());
    EXPECT_FALSE(Acknowledged());
    // Direction keys may be handled either way, so their result is ignored. What counts is that
    // the focus is still on the accept button afterwards.
    for (const int key : {KeyEvent::KeycodeDpadUp, KeyEvent::KeycodeDpadDown, KeyEvent::KeycodeDpadLeft, KeyEvent::KeycodeDpadRight}) {
        harness.PressKey(key);
        harness.RunUntilIdle();
    }
    EXPECT_FALSE(screen->IsFinishing());
    EXPECT_EQ(harness.FocusedView(), harness.FindView(BackendRecordActivity::AcceptId()).get());
    // Back closes the notice without storing a key, so leaving this way does not count as
    // accepting.
    harness.PressBack();
    harness.RunUntilIdle();
    EXPECT_TRUE(screen->IsFinishing());
    EXPECT_FALSE(Acknowledged());
}

TEST_F(BackendRecordActivityTest, AcceptingStoresTheKeyAndRestartsTheApplication) {
    struct Case {
        const char* name;
        int key;
    };
    for (const auto& c : std::vector<Case>{{"centre", KeyEvent::KeycodeDpadCenter}, {"enter", KeyEvent::KeycodeEnter},
                                           {"keypad enter", KeyEvent::KeycodeNumpadEnter}}) {
        SCOPED_TRACE(c.name);
        // The previous round stored the same default key. Without clearing it, the check below
        // would pass even if this round's key press wrote nothing.
        settings->SetAsync(std::string(BackendRecordsClient::AcknowledgedKeySetting), std::nullopt, {}).Wait();
        auto screen = Open(std::nullopt, std::nullopt);
        const auto mark = Mark();
        harness.PressKey(c.key);
        Settle();
        EXPECT_EQ(Acknowledged(), Contracts::DefaultKey());
        EXPECT_TRUE(settings->GetAsync(std::string(BackendRecordsClient::AcknowledgedAtSetting)).Result());
        // The launcher starts (and routes on at once).
        ASSERT_GT(harness.StartedIntents().size(), mark);
        // Indexed by the mark and not taken from the back, because the launcher may already have
        // started a further screen by the time Settle returns.
        const auto& restart = harness.StartedIntents()[mark].Request;
        EXPECT_EQ(restart.GetComponent().value_or(""), LauncherActivity::ClassName);
        EXPECT_EQ(restart.GetFlags(), ClearTask);
        EXPECT_TRUE(screen->IsFinishing());
    }
}

TEST_F(BackendRecordActivityTest, AFailedAcknowledgementLeavesTheButtonWorking) {
    settings->Fail = true;
    // Opening the screen needs no write, so it succeeds although the store already refuses writes.
    auto screen = Open(std::string("Notice"), std::string("abc123"));
    const auto mark = Mark();
    // Held across the failed attempt, so the later check concerns this very button and not a
    // rebuilt one.
    auto accept = harness.FindView<Platform::Button>(BackendRecordActivity::AcceptId());
    ASSERT_TRUE(accept);
    harness.PressKey(KeyEvent::KeycodeDpadCenter);
    Settle();
    EXPECT_FALSE(screen->IsFinishing());
    EXPECT_EQ(harness.StartedIntents().size(), mark);
    EXPECT_TRUE(accept->IsEnabled());
    ASSERT_TRUE(harness.CurrentToast());
    // The storage error's own message, "read-only", is formatted into the localized text, so the
    // user sees the cause.
    EXPECT_EQ(harness.CurrentToast()->GetText(), TextFormat::Format(UiTexts::BackendRecordAcceptFailed(), "read-only"));
    EXPECT_EQ(harness.CurrentToast()->GetDuration(), Platform::Toast::LengthLong);
    // Once the store works again, the same button accepts.
    settings->Fail = false;
    harness.PressKey(KeyEvent::KeycodeDpadCenter);
    Settle();
    EXPECT_EQ(Acknowledged(), "abc123");
    EXPECT_TRUE(screen->IsFinishing());
}

}  // namespace
}  // namespace Tavro::App::Tests
