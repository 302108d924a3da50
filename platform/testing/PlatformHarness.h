#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/async/ManualClock.h"
#include "platform/Platform.h"
#include "platform/app/Activity.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/app/Intent.h"
#include "platform/view/KeyEvent.h"
#include "platform/view/View.h"
#include "platform/widget/AlertDialog.h"
#include "platform/widget/Toast.h"

namespace Tavro::Platform {
class Bitmap;
}

namespace Tavro::Platform::Testing {

class FakeSpeechEngine;
class FakeScreenSaverInhibitor;
class RecordingMediaSessions;

// Runs screens headless (Qt's offscreen platform) on a manual clock in a temporary TAVRO_HOME:
// start activities, step the main loop, move time, press keys, read views, dialogs, toasts,
// started intents and the task stack, and take pictures of the window. One per test.
class PlatformHarness {
public:
    struct Options {
        int Width = 1280;
        int Height = 720;
        // Animations finish as soon as they start.
        bool InstantAnimations = false;
    };

    PlatformHarness();
    explicit PlatformHarness(Options options);
    ~PlatformHarness();
    PlatformHarness(const PlatformHarness&) = delete;
    PlatformHarness& operator=(const PlatformHarness&) = delete;

    // The process's Qt application on the offscreen platform (made once, kept for the process).
    static void EnsureQtApplication();

    Platform& GetPlatform() { return *m_platform; }
    Core::ManualClock& Clock() { return *m_clock; }
    const std::filesystem::path& Home() const { return m_home; }

    // ---- activities ----
    // Starts the intent, runs the loop until idle and returns the top activity.
    std::shared_ptr<Activity> StartActivity(const Intent& intent);
    template <class T>
    std::shared_ptr<T> StartActivity(const Intent& intent) {
        return std::dynamic_pointer_cast<T>(StartActivity(intent));
    }
    std::shared_ptr<Activity> TopActivity() const;
    template <class T>
    std::shared_ptr<T> TopActivity() const {
        return std::dynamic_pointer_cast<T>(TopActivity());
    }
    std::vector<std::string> TaskStack() const;
    const std::vector<StartedIntent>& StartedIntents() const;
    void PressBack() { PressKey(KeyEvent::KeycodeBack); }

    // ---- broadcasts, external handlers, installs, speech ----
    // Sends the broadcast (as the application would) and runs the loop until idle.
    void SendBroadcast(const Intent& intent);
    // Web addresses handed to the browser, in order (nothing is really opened in tests).
    const std::vector<std::string>& ExternalOpens() const { return *m_externalOpens; }
    // Whether the browser "starts" (false: the start fails with activity-not-found).
    void SetExternalOpenSucceeds(bool succeeds) { *m_externalOpenSucceeds = succeeds; }
    // Waits for committed install sessions, then runs the loop until idle (their statuses arrive).
    void RunUntilInstallsDone();
    // Makes speech recognition available through a fake engine (removed with the harness).
    std::shared_ptr<FakeSpeechEngine> InstallSpeechEngine();

    // ---- the loop and the clock ----
    bool RunOne();
    // Runs posted work (and Qt's events) until nothing is left; returns how many items ran.
    std::size_t RunUntilIdle();
    // Moves the clock, running every timer as it falls due and the work it posts, in order.
    void Advance(std::chrono::milliseconds by);
    std::size_t PendingCount() const;

    // ---- keys and text ----
    bool KeyDown(int keyCode, int repeatCount = 0);
    bool KeyUp(int keyCode);
    // Down then up; true when either was consumed.
    bool PressKey(int keyCode);
    // Down, `repeats` auto-repeats, then up.
    bool HoldKey(int keyCode, int repeats);
    // A keyboard key as Qt delivers it to the window (goes through the keyboard mapping).
    void PressKeyboard(int qtKey, const std::string& text = {}, bool keypad = false);
    // Types into the focused text field.
    bool TypeText(const std::string& text);

    // ---- views ----
    // In the newest dialog first, then in the top activity.
    std::shared_ptr<View> FindView(std::int32_t id) const;
    template <class T>
    std::shared_ptr<T> FindView(std::int32_t id) const {
        return std::dynamic_pointer_cast<T>(FindView(id));
    }
    View* FocusedView() const;
    // Lays out every shown tree now.
    void Layout();

    // ---- dialogs and toasts ----
    std::shared_ptr<AlertDialog> ShownDialog() const;
    const std::vector<std::shared_ptr<AlertDialog>>& DialogLog() const;
    const std::vector<ToastRecord>& Toasts() const;
    std::shared_ptr<Toast> CurrentToast() const;

    // ---- screen saver, media sessions, picture-in-picture ----
    // Installed for every harness: the window's keep-screen-on requests.
    FakeScreenSaverInhibitor& ScreenSaver() { return *m_screenSaver; }
    // Installed for every harness: the media sessions made.
    RecordingMediaSessions& MediaSessions() { return *m_mediaSessions; }
    // Turns picture-in-picture on for the device (platform level 26 and the system feature).
    void EnablePictureInPicture(bool enabled = true);
    // The viewer leaves the application (the HOME key): the top screen hears the leave hint.
    void SendUserLeaveHint();
    // The viewer comes back to the application: the stopped top screen restarts and resumes; the
    // loop runs until idle.
    void ReturnFromBackground();
    // The top screen leaves picture-in-picture; the loop runs until idle.
    void LeavePictureInPicture();

    // ---- pictures ----
    std::shared_ptr<Bitmap> Grab();
    bool SaveScreenshot(const std::filesystem::path& path);

private:
    Options m_options;
    std::filesystem::path m_home;
    std::shared_ptr<Core::ManualClock> m_clock;
    std::weak_ptr<FakeSpeechEngine> m_speechEngine;
    std::unique_ptr<Platform> m_platform;
    std::int64_t m_downTime = 0;
    std::shared_ptr<FakeScreenSaverInhibitor> m_screenSaver;
    std::shared_ptr<RecordingMediaSessions> m_mediaSessions;
    std::shared_ptr<std::vector<std::string>> m_externalOpens = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<bool> m_externalOpenSucceeds = std::make_shared<bool>(true);
};

}  // namespace Tavro::Platform::Testing
