/*
 * Runs the platform inside a test process with its own home folder, a clock that moves only on
 * request, and fakes for the desktop's services. The constructor resets process-wide state before
 * it builds the Platform, and the destructor undoes this once background work has ended, so
 * harnesses can follow one another but must not overlap. Methods that send input or intents then
 * call RunUntilIdle, so a test sees the settled outcome as soon as they return. Work due at a
 * later time waits for Advance.
 */
#include "platform/testing/PlatformHarness.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "core/async/Clock.h"
#include "core/async/ThreadPool.h"
#include "platform/PlatformApplication.h"
#include "platform/app/Application.h"
#include "platform/app/BroadcastManager.h"
#include "platform/app/ExternalLauncher.h"
#include "platform/content/PackageInstaller.h"
#include "platform/testing/FakeScreenSaverInhibitor.h"
#include "platform/testing/FakeSpeechEngine.h"
#include "platform/testing/RecordingMediaSessions.h"
#include "platform/app/Window.h"
#include "platform/content/AssetManager.h"
#include "platform/content/PackageManager.h"
#include "platform/content/SharedPreferences.h"
#include "platform/graphics/Bitmap.h"
#include "platform/os/Build.h"
#include "platform/os/Culture.h"
#include "platform/os/Folders.h"
#include "platform/os/Looper.h"
#include "platform/os/SystemClock.h"
#include "platform/os/SystemProperties.h"
#include "platform/view/ViewPropertyAnimator.h"
#include "platform/view/ViewRoot.h"

namespace Tavro::Platform::Testing {

namespace {

// The pattern must end in XXXXXX: mkdtemp overwrites those letters in place with a unique suffix,
// which is why it gets a writable copy.
std::filesystem::path MakeTempDir(const char* pattern) {
    std::string templ = (std::filesystem::temp_directory_path() / pattern).string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("Cannot make a temporary folder");
    return templ;
}

}  // namespace

void PlatformHarness::EnsureQtApplication() {
    // The first harness creates the application and later ones reuse it. A QT_QPA_PLATFORM already
    // in the environment is kept, and a runtime folder is made only when none is set.
    if (QApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        static const std::string runtime = MakeTempDir("tavro-runtime-XXXXXX").string();
        ::chmod(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "tavro-tests";
    static char* argv[] = {name, nullptr};
    // Kept for the whole process: Qt does not like a second application object.
    new PlatformApplication(argc, argv);
}

PlatformHarness::PlatformHarness() : PlatformHarness(Options{}) {}

PlatformHarness::PlatformHarness(Options options) : m_options(options) {
    EnsureQtApplication();
    m_home = MakeTempDir("tavro-home-XXXXXX");
    ::setenv("TAVRO_HOME", m_home.c_str(), 1);
    Folders::Reset();
    SharedPreferences::ResetCacheForTesting();
    SystemProperties::ResetForTesting();
    Build::ResetForTesting();
    PackageManager::Instance().ResetForTesting();
    PackageInstaller::Instance().ResetForTesting();
    // An engine left over from elsewhere would make recognition look available; a test that wants
    // one calls InstallSpeechEngine.
    SpeechRecognizer::SetEngine(nullptr);
    // Records the address instead of opening it. The result is read through the pointer at each
    // call, so a test can change it midway.
    ExternalLauncher::SetOpener([opens = m_externalOpens, succeeds = m_externalOpenSucceeds](const Uri& address) {
        opens->push_back(address.ToString());
        return *succeeds;
    });
    AssetManager::Instance().ResetForTesting();
    Culture::ResetForTesting();
    ViewPropertyAnimator::SetDurationScale(options.InstantAnimations ? 0.0f : 1.0f);

    m_clock = std::make_shared<Core::ManualClock>();
    // Installed before the Platform is built, so that nothing the Platform times starts on the
    // real clock.
    Core::Clock::SetCurrent(m_clock);

    PlatformOptions platformOptions;
    platformOptions.Width = options.Width;
    platformOptions.Height = options.Height;
    // A test may finish its last activity without ending the application that later harnesses
    // share.
    platformOptions.QuitWhenStackEmpty = false;
    m_platform = std::make_unique<Platform>(platformOptions);
    // Both fakes are in place before the window is first shown, so requests made from then on are
    // recorded.
    m_screenSaver = std::make_shared<FakeScreenSaverInhibitor>();
    m_platform->SetScreenSaverInhibitor(m_screenSaver);
    m_mediaSessions = std::make_shared<RecordingMediaSessions>();
    m_platform->SetMediaSessionService(m_mediaSessions);
    if (auto* window = m_platform->GetWindow()) window->Show();
    RunUntilIdle();
}

PlatformHarness::~PlatformHarness() {
    // A running recognition is a cycle: the engine holds the recognizer, which holds the engine.
    // Letting go here frees both.
    if (auto engine = m_speechEngine.lock()) engine->EndRecognition();
    // Installs finish while the platform they may report to still exists.
    PackageInstaller::Instance().WaitForCommits();
    m_platform.reset();
    // Work the test started on the pool ends before the next test (or the process's exit) begins.
    if (!Core::ThreadPool::WaitForIdle(std::chrono::seconds(2))) {
        std::fprintf(stderr, "The worker pool was still busy 2 s after the platform ended\n");
    }
    PackageInstaller::Instance().ResetForTesting();
    SpeechRecognizer::SetEngine(nullptr);
    ExternalLauncher::SetOpener(nullptr);
    QCoreApplication::processEvents();
    // The manual clock stays current until the pool has been waited for and the remaining Qt
    // events have run.
    Core::Clock::SetCurrent(nullptr);
    ViewPropertyAnimator::SetDurationScale(1.0f);
    SharedPreferences::ResetCacheForTesting();
    Folders::Reset();
    ::unsetenv("TAVRO_HOME");
    std::error_code error;
    // The error_code form does not throw on a file system error, which would end the process from
    // within a destructor.
    std::filesystem::remove_all(m_home, error);
}

// Returns whatever is on top once the loop is idle, which is another activity if the started one
// finished or opened a further one meanwhile.
std::shared_ptr<Activity> PlatformHarness::StartActivity(const Intent& intent) {
    m_platform->Activities().StartActivity(m_platform->GetApplication(), intent);
    RunUntilIdle();
    return TopActivity();
}

std::shared_ptr<Activity> PlatformHarness::TopActivity() const { return m_platform->Activities().Top(); }

std::vector<std::string> PlatformHarness::TaskStack() const { return m_platform->Activities().StackNames(); }

const std::vector<StartedIntent>& PlatformHarness::StartedIntents() const {
    return m_platform->Activities().StartedIntents();
}

void PlatformHarness::SendBroadcast(const Intent& intent) {
    m_platform->Broadcasts().SendBroadcast(m_platform->GetApplication(), intent);
    RunUntilIdle();
}

// The wait comes first: commits end off the main loop, and the results they post there are then
// run.
void PlatformHarness::RunUntilInstallsDone() {
    PackageInstaller::Instance().WaitForCommits();
    RunUntilIdle();
}

std::shared_ptr<FakeSpeechEngine> PlatformHarness::InstallSpeechEngine() {
    auto engine = std::make_shared<FakeSpeechEngine>();
    SpeechRecognizer::SetEngine(engine);
    // Held weakly, so the harness does not prolong the engine's life; the destructor uses it to
    // end a running recognition.
    m_speechEngine = engine;
    return engine;
}

// Enabling also raises an SDK level below O to O; a higher level stays, and disabling does not
// lower it again.
void PlatformHarness::EnablePictureInPicture(bool enabled) {
    if (enabled && Build::SdkInt() < Build::VersionCodes::O) Build::SetSdkIntForTesting(Build::VersionCodes::O);
    PackageManager::Instance().SetFeature(PackageManager::FeaturePictureInPicture, enabled);
}

void PlatformHarness::SendUserLeaveHint() {
    m_platform->Activities().SendUserLeaveHint();
    RunUntilIdle();
}

void PlatformHarness::ReturnFromBackground() {
    m_platform->Activities().ReturnFromBackground();
    RunUntilIdle();
}

void PlatformHarness::LeavePictureInPicture() {
    if (auto top = TopActivity()) top->LeavePictureInPictureMode();
    RunUntilIdle();
}

bool PlatformHarness::RunOne() { return m_platform->MainLooper()->RunOne(); }

// Alternates between Qt's events and the looper, since each can give the other work. It stops
// after a round in which the looper ran nothing and has nothing pending: rounds running 3, 1 and 0
// tasks return 4. The limit of 10000 rounds ends a test whose tasks keep posting new ones.
std::size_t PlatformHarness::RunUntilIdle() {
    std::size_t total = 0;
    for (int round = 0; round < 10000; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const std::size_t ran = m_platform->MainLooper()->RunPending();
        total += ran;
        if (ran == 0 && m_platform->MainLooper()->PendingCount() == 0) break;
    }
    return total;
}

// Stops the clock at each due time on the way instead of jumping to the end, so timers run in
// order and see their own time. With timers due after 30 and 70 ms, Advance(100 ms) moves to 30,
// 70 and then 100. One that sets itself again within the span runs again.
void PlatformHarness::Advance(std::chrono::milliseconds by) {
    const auto target = m_clock->SteadyNow() + by;
    RunUntilIdle();
    for (;;) {
        auto next = m_clock->NextDue();
        if (!next || *next > target) break;
        // A due time already past would give a negative step; the clock then stays where it is and
        // only the loop runs.
        m_clock->Advance(std::max(std::chrono::nanoseconds(0), *next - m_clock->SteadyNow()));
        RunUntilIdle();
    }
    m_clock->Advance(std::max(std::chrono::nanoseconds(0), target - m_clock->SteadyNow()));
    RunUntilIdle();
}

std::size_t PlatformHarness::PendingCount() const { return m_platform->MainLooper()->PendingCount(); }

bool PlatformHarness::KeyDown(int keyCode, int repeatCount) {
    const std::int64_t now = SystemClock::UptimeMillis();
    // Only the first press sets the down time; repeats and the release carry it on, so holding
    // time can be told from the event.
    if (repeatCount == 0) m_downTime = now;
    const bool consumed = m_platform->DispatchKeyEvent(KeyEvent(KeyEvent::ActionDown, keyCode, repeatCount, m_downTime, now));
    RunUntilIdle();
    return consumed;
}

bool PlatformHarness::KeyUp(int keyCode) {
    const std::int64_t now = SystemClock::UptimeMillis();
    const bool consumed = m_platform->DispatchKeyEvent(KeyEvent(KeyEvent::ActionUp, keyCode, 0, m_downTime, now));
    RunUntilIdle();
    return consumed;
}

bool PlatformHarness::PressKey(int keyCode) {
    const bool down = KeyDown(keyCode);
    const bool up = KeyUp(keyCode);
    // Both halves are sent before the results are joined, so a consumed press does not suppress
    // the release.
    return down || up;
}

bool PlatformHarness::HoldKey(int keyCode, int repeats) {
    bool consumed = KeyDown(keyCode);
    // KeyDown stands left of the ||, or a consumed press would skip the repeats. With repeats = 3
    // the key goes down four times, counts 0 to 3, and up once, without the clock advancing.
    for (int i = 1; i <= repeats; ++i) consumed = KeyDown(keyCode, i) || consumed;
    return KeyUp(keyCode) || consumed;
}

// Sends Qt key events to the window's widget, so the translation from Qt keys is exercised too,
// unlike KeyDown, which passes a finished KeyEvent to the platform. Without a window nothing is
// sent.
void PlatformHarness::PressKeyboard(int qtKey, const std::string& text, bool keypad) {
    QWidget* target = m_platform->GetWindow() ? m_platform->GetWindow()->Widget() : nullptr;
    if (!target) return;
    const Qt::KeyboardModifiers modifiers = keypad ? Qt::KeypadModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, QString::fromStdString(text));
    QCoreApplication::sendEvent(target, &press);
    RunUntilIdle();
    QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, QString::fromStdString(text));
    QCoreApplication::sendEvent(target, &release);
    RunUntilIdle();
}

bool PlatformHarness::TypeText(const std::string& text) {
    const bool taken = m_platform->CommitText(text);
    RunUntilIdle();
    return taken;
}

// Searches dialogs from the last in the list, the one ShownDialog returns, back to the first, and
// then the top activity. An id used in both is therefore found in the dialog.
std::shared_ptr<View> PlatformHarness::FindView(std::int32_t id) const {
    auto dialogs = m_platform->ShowingDialogs();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
        if (auto* root = (*it)->GetViewRoot(); root && root->GetView()) {
            if (auto found = root->GetView()->FindViewById(id)) return found;
        }
    }
    auto top = TopActivity();
    return top ? top->FindViewById(id) : nullptr;
}

View* PlatformHarness::FocusedView() const { return m_platform->FocusedView(); }

// Pending work runs first because it may change the views; then the top activity and the showing
// dialogs are laid out.
void PlatformHarness::Layout() {
    RunUntilIdle();
    if (auto top = TopActivity(); top && top->GetViewRoot()) top->GetViewRoot()->EnsureLayout();
    for (auto& dialog : m_platform->ShowingDialogs()) {
        if (auto* root = dialog->GetViewRoot()) root->EnsureLayout();
    }
}

std::shared_ptr<AlertDialog> PlatformHarness::ShownDialog() const {
    auto dialogs = m_platform->ShowingDialogs();
    return dialogs.empty() ? nullptr : dialogs.back();
}

const std::vector<std::shared_ptr<AlertDialog>>& PlatformHarness::DialogLog() const { return m_platform->DialogLog(); }

const std::vector<ToastRecord>& PlatformHarness::Toasts() const { return m_platform->Toasts().Log(); }

std::shared_ptr<Toast> PlatformHarness::CurrentToast() const { return m_platform->Toasts().Current(); }

// Lays out first, so the picture shows current positions. Without a window the host widget is
// drawn instead.
std::shared_ptr<Bitmap> PlatformHarness::Grab() {
    Layout();
    if (auto* window = m_platform->GetWindow()) return window->Grab();
    return Bitmap::FromImage(m_platform->HostWidget()->grab().toImage());
}

bool PlatformHarness::SaveScreenshot(const std::filesystem::path& path) {
    auto picture = Grab();
    return picture && picture->SavePng(path.string());
}

}  // namespace Tavro::Platform::Testing
