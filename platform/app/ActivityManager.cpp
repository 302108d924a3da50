/*
 * Keeps the stack of screens and carries out starts, finishes and re-creations as queued
 * operations on the main looper. StartActivity, RequestFinish and Recreate only queue work, so a
 * screen's own callback is not torn down beneath itself; the queued step then drives Create,
 * Start, Resume, Pause, Stop and Destroy. Each of those runs the screen's callback under Guard,
 * moves its state and fragments, and tells the application's life-cycle listeners. The last entry
 * of the stack is the top, the one UpdateShown makes visible.
 */
#include "platform/app/ActivityManager.h"

#include <algorithm>

#include "core/logging/Logger.h"
#include "platform/Platform.h"
#include "platform/app/Activity.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/app/Application.h"
#include "platform/app/ExternalLauncher.h"
#include "platform/content/ContentResolver.h"
#include "platform/app/Fragment.h"
#include "platform/os/Looper.h"
#include "platform/view/ViewRoot.h"
#include "platform/widget/AlertDialog.h"

namespace Tavro::Platform {

namespace {
// Levels passed to the fragment manager. On the way up fragments follow the activity's callback;
// on the way down they move before it, so Pause drops them to started and Stop to created.
constexpr int FragmentCreated = 1;
constexpr int FragmentStarted = 2;
constexpr int FragmentResumed = 3;

Core::Logger Log() { return Core::LoggerFactory::Default()->CreateLogger("ActivityManager"); }

std::string NameOf(Context* from) {
    if (!from) return {};
    if (auto* activity = from->AsActivity()) return activity->GetComponentName();
    return "application";
}
}  // namespace

ActivityManager::ActivityManager(Platform& platform) : m_platform(platform), m_alive(std::make_shared<bool>(true)) {}

// Looper tasks hold this flag weakly. Once it is false or gone they return without touching the
// destroyed manager.
ActivityManager::~ActivityManager() { *m_alive = false; }

// Runs one step and reports what it throws instead of passing it on, so the transition around it
// completes. A screen whose OnCreate throws still becomes Created and Launch goes on to start it.
template <class F>
void ActivityManager::Guard(Activity& activity, const char* step, F&& f) {
    try {
        f();
    } catch (...) {
        Log().Error("{Activity} failed in {Step}", activity.GetComponentName(), std::string(step));
        m_platform.ReportException(std::current_exception());
    }
}

// One looper task drains the whole queue, so further operations only join it while that task is
// pending.
void ActivityManager::Post(std::function<void()> op) {
    m_ops.push_back(std::move(op));
    if (m_postScheduled) return;
    m_postScheduled = true;
    std::weak_ptr<bool> alive = m_alive;
    m_platform.MainLooper()->Post([this, alive] {
        auto flag = alive.lock();
        if (flag && *flag) {
            // Cleared before the drain, so an operation queued later can schedule its own task.
            // One queued during the drain is still run by the current loop, and the extra task
            // then finds the queue empty.
            m_postScheduled = false;
            RunPendingOperations();
        }
    });
}

void ActivityManager::RunPendingOperations() {
    while (!m_ops.empty()) {
        // Taken off the queue before it runs, because the operation may itself append to the
        // queue.
        auto op = std::move(m_ops.front());
        m_ops.pop_front();
        op();
    }
}

void ActivityManager::SetNotFound(const std::string& componentOrAction, bool notFound) {
    if (notFound) m_notFound.insert(componentOrAction);
    else m_notFound.erase(componentOrAction);
}

void ActivityManager::RecordStart(const std::string& kind, const Intent& intent, Context* from) {
    m_started.push_back({intent, kind, -1, NameOf(from)});
}

// Checks happen at once so the caller gets the exception from its own call; the launch itself is
// queued.
void ActivityManager::StartActivity(Context* from, const Intent& intent, int requestCode) {
    const auto& component = intent.GetComponent();
    const bool scriptedMissing = (component && m_notFound.count(*component)) ||
                                 (intent.GetAction() && m_notFound.count(*intent.GetAction()));
    const bool registered = component && ActivityRegistry::Instance().HasActivity(*component);
    const std::string kind = component ? "activity" : "external";
    // Recorded before the checks, so starts that end in an exception are listed too.
    m_started.push_back({intent, kind, requestCode, NameOf(from)});
    if (scriptedMissing || (component && !registered)) {
        throw ActivityNotFoundException("No activity found to handle the intent" +
                                        (component ? " for " + *component : std::string()));
    }
    if (!component) {
        // Implicit starts go to handlers outside the program (browser, settings, installer):
        // recorded; the host decides whether anything opens.
        if (!intent.GetAction()) throw ActivityNotFoundException("An intent without component or action has no handler");
        // Handled ahead of the mode checks, so this request is answered in Record mode as well.
        if (*intent.GetAction() == Intent::ActionCreateDocument) {
            AnswerCreateDocument(from, intent, requestCode);
            return;
        }
        Log().Information("External start of {Action}", *intent.GetAction());
        // Web addresses go to the desktop's browser; nothing else leaves the program.
        const auto& data = intent.GetData();
        // The order of the conditions matters: Open is tried only in Run mode and only for an
        // address the launcher accepts. An address it does not accept stays a recorded start and
        // does not throw.
        if (m_mode == StartMode::Run && *intent.GetAction() == Intent::ActionView && data &&
            ExternalLauncher::CanOpen(*data) && !ExternalLauncher::Open(*data)) {
            throw ActivityNotFoundException("No browser could open the address");
        }
        return;
    }
    // In Record mode the start has been checked and listed, but no screen is made.
    if (m_mode == StartMode::Record) return;
    std::weak_ptr<Activity> caller;
    // Only an activity can receive a result; for another context the pointer stays empty. It is
    // weak so that a waiting start does not keep a closed screen alive.
    if (from && from->AsActivity()) caller = std::static_pointer_cast<Activity>(from->shared_from_this());
    Post([this, intent, caller, requestCode] { Launch(intent, caller, requestCode); });
}

// The platform answers a create-document request itself, with a new file in the downloads folder
// (a desktop file dialog would not work with a remote): the answer carries the file's address, or
// is a cancel when no file could be made.
void ActivityManager::AnswerCreateDocument(Context* from, const Intent& intent, int requestCode) {
    std::weak_ptr<Activity> caller;
    if (from && from->AsActivity()) caller = std::static_pointer_cast<Activity>(from->shared_from_this());
    const std::string title = intent.GetStringExtra(Intent::ExtraTitle).value_or("document.txt");
    Post([this, caller, requestCode, title] {
        auto activity = caller.lock();
        // Checked before the file is made, so a caller that has gone leaves no stray document
        // behind.
        if (!activity || activity->IsDestroyed()) return;
        std::optional<std::filesystem::path> file;
        if (const auto folder = DocumentCreator::DownloadsFolder()) file = DocumentCreator::Create(*folder, title);
        if (!file) {
            Log().Warning("No document could be made in the downloads folder");
            Guard(*activity, "OnActivityResult",
                  [&] { activity->OnActivityResult(requestCode, Activity::ResultCanceled, nullptr); });
            return;
        }
        // Lives only for this operation, so the receiver may use the pointer only during
        // OnActivityResult.
        Intent data;
        data.SetData(Uri::FromFile(file->string()));
        Guard(*activity, "OnActivityResult", [&] { activity->OnActivityResult(requestCode, Activity::ResultOk, &data); });
    });
}

std::vector<std::shared_ptr<Activity>> ActivityManager::Stack() const { return m_stack; }

std::vector<std::string> ActivityManager::StackNames() const {
    std::vector<std::string> names;
    for (const auto& a : m_stack) names.push_back(a->GetComponentName());
    return names;
}

std::shared_ptr<Activity> ActivityManager::Top() const { return m_stack.empty() ? nullptr : m_stack.back(); }

// The root is the lowest screen that is not finishing. With A finishing below B and C, B is the
// root.
bool ActivityManager::IsTaskRoot(const Activity& activity) const {
    for (const auto& a : m_stack) {
        if (a->IsFinishing()) continue;
        return a.get() == &activity;
    }
    return false;
}

void ActivityManager::Create(const std::shared_ptr<Activity>& activity, const Bundle* saved) {
    if (saved) {
        // Fragments come back before the screen's own creation, as the platform restores them.
        Guard(*activity, "fragment restore", [&] { activity->GetSupportFragmentManager().RestoreState(*saved); });
    }
    Guard(*activity, "OnCreate", [&] { activity->OnCreate(saved); });
    // Set after OnCreate, so the screen still reads as Initialized inside its own OnCreate.
    activity->m_state = Activity::State::Created;
    activity->GetSupportFragmentManager().DispatchState(FragmentCreated);
    if (auto* app = m_platform.GetApplication()) {
        for (auto& cb : app->LifecycleCallbacks()) cb->OnActivityCreated(*activity, saved);
    }
}

void ActivityManager::Start(Activity& activity) {
    // Must look at the state before it changes below: only a screen coming back from Stopped gets
    // OnRestart, a new one does not.
    if (activity.m_state == Activity::State::Stopped) Guard(activity, "OnRestart", [&] { activity.OnRestart(); });
    Guard(activity, "OnStart", [&] { activity.OnStart(); });
    activity.m_state = Activity::State::Started;
    Guard(activity, "fragments", [&] { activity.GetSupportFragmentManager().DispatchState(FragmentStarted); });
    if (auto* app = m_platform.GetApplication()) {
        for (auto& cb : app->LifecycleCallbacks()) cb->OnActivityStarted(activity);
    }
}

void ActivityManager::Resume(Activity& activity) {
    Guard(activity, "OnResume", [&] { activity.OnResume(); });
    activity.m_state = Activity::State::Resumed;
    Guard(activity, "fragments", [&] { activity.GetSupportFragmentManager().DispatchState(FragmentResumed); });
    if (auto* app = m_platform.GetApplication()) {
        for (auto& cb : app->LifecycleCallbacks()) cb->OnActivityResumed(activity);
    }
}

void ActivityManager::Pause(Activity& activity) {
    // Makes repeated calls harmless: FinishNow pauses the top screen, and the later Stop must not
    // run OnPause again.
    if (activity.m_state != Activity::State::Resumed) return;
    Guard(activity, "fragments", [&] { activity.GetSupportFragmentManager().DispatchState(FragmentStarted); });
    Guard(activity, "OnPause", [&] { activity.OnPause(); });
    activity.m_state = Activity::State::Paused;
    if (auto* app = m_platform.GetApplication()) {
        for (auto& cb : app->LifecycleCallbacks()) cb->OnActivityPaused(activity);
    }
}

void ActivityManager::Stop(Activity& activity) {
    if (activity.m_state == Activity::State::Resumed) Pause(activity);
    // Started is accepted for a screen that never got as far as resuming. One that is only
    // Created, such as a screen that finished inside OnCreate, goes to OnDestroy without OnStop.
    if (activity.m_state != Activity::State::Paused && activity.m_state != Activity::State::Started) return;
    Guard(activity, "fragments", [&] { activity.GetSupportFragmentManager().DispatchState(FragmentCreated); });
    Guard(activity, "OnStop", [&] { activity.OnStop(); });
    activity.m_state = Activity::State::Stopped;
    if (activity.m_root) activity.m_root->SetShown(false);
    if (auto* app = m_platform.GetApplication()) {
        for (auto& cb : app->LifecycleCallbacks()) cb->OnActivityStopped(activity);
    }
}

void ActivityManager::Destroy(Activity& activity) {
    Stop(activity);
    Guard(activity, "fragments", [&] { activity.GetSupportFragmentManager().DestroyAll(); });
    Guard(activity, "OnDestroy", [&] { activity.OnDestroy(); });
    activity.m_state = Activity::State::Destroyed;
    activity.m_finishing = true;
    activity.m_destroyed = true;
    // Dialogs over the screen go with it.
    for (auto& dialog : m_platform.ShowingDialogs()) {
        if (dialog->GetContext() == &activity) dialog->Dismiss();
    }
    // Releases the root's hold on the views now, since other holders may keep the activity object
    // itself alive for longer.
    if (activity.m_root) activity.m_root->SetView(nullptr);
    if (auto* app = m_platform.GetApplication()) {
        for (auto& cb : app->LifecycleCallbacks()) cb->OnActivityDestroyed(activity);
    }
}

void ActivityManager::UpdateShown() {
    for (std::size_t i = 0; i < m_stack.size(); ++i) {
        auto& a = m_stack[i];
        // With three screens, indexes 0 and 1 are hidden and index 2 is shown.
        if (a->m_root) a->m_root->SetShown(i + 1 == m_stack.size());
    }
    m_platform.UpdateWindowStacking();
}

// Continues from whatever state the top screen is in: a paused one only needs Resume, while a
// stopped or merely created one is started first.
void ActivityManager::BringUpTop() {
    auto top = Top();
    if (!top) return;
    if (top->m_state == Activity::State::Resumed) {
        UpdateShown();
        return;
    }
    if (top->m_state == Activity::State::Stopped || top->m_state == Activity::State::Created) Start(*top);
    // The view root is shown before OnResume runs.
    UpdateShown();
    Resume(*top);
}

// Takes the pointer by value because callers pass m_stack.back(); a reference would dangle once
// the entry is erased, and the screen must survive until Destroy returns.
void ActivityManager::FinishNow(std::shared_ptr<Activity> activity) {
    auto it = std::find(m_stack.begin(), m_stack.end(), activity);
    if (it == m_stack.end()) return;
    activity->m_finishing = true;
    const bool wasTop = activity == Top();
    if (wasTop) Pause(*activity);
    m_stack.erase(it);
    // The result goes out before the caller resumes. When B finishes over A, the order is B's
    // OnPause, A's OnActivityResult, B's OnStop and OnDestroy, and then, from RequestFinish, A's
    // OnRestart, OnStart and OnResume.
    if (activity->m_requestCode >= 0) {
        if (auto caller = activity->m_resultTo.lock(); caller && !caller->IsDestroyed()) {
            const auto& data = activity->m_resultData;
            Guard(*caller, "OnActivityResult",
                  [&] { caller->OnActivityResult(activity->m_requestCode, activity->m_resultCode, data ? &*data : nullptr); });
        }
    }
    Destroy(*activity);
}

void ActivityManager::Launch(const Intent& intent, std::weak_ptr<Activity> from, int requestCode) {
    // The component is present here, because StartActivity queues a launch only for an intent that
    // names one.
    const std::string name = *intent.GetComponent();
    const int flags = intent.GetFlags();
    // Both flags are needed to empty the stack; clear-task alone has no effect.
    if ((flags & Intent::FlagActivityClearTask) && (flags & Intent::FlagActivityNewTask)) {
        while (!m_stack.empty()) FinishNow(m_stack.back());
    } else if (flags & Intent::FlagActivityClearTop) {
        // Searches from the top down, so the nearest match wins. With A, B, C on the stack,
        // launching B finishes C; single-top then keeps the existing B, while without it B is
        // finished too and a new one is made.
        auto existing = std::find_if(m_stack.rbegin(), m_stack.rend(),
                                     [&](const auto& a) { return a->GetComponentName() == name && !a->IsFinishing(); });
        if (existing != m_stack.rend()) {
            // Copies the pointer, since finishing the screens above erases from the stack and
            // invalidates the iterator.
            auto target = *existing;
            while (Top() != target) FinishNow(Top());
            if (flags & Intent::FlagActivitySingleTop) {
                BringUpTop();
                return;
            }
            FinishNow(target);
        }
    }
    auto activity = ActivityRegistry::Instance().CreateActivity(name);
    if (!activity) {
        Log().Error("Activity {Name} could not be made", name);
        return;
    }
    activity->Attach(name, intent, nullptr);
    // Otherwise the code keeps its default of -1 and FinishNow sends no result.
    if (requestCode >= 0) {
        activity->m_requestCode = requestCode;
        activity->m_resultTo = from;
    }
    auto previous = Top();
    // The old screen is paused before the new one is created but stopped only after the new one
    // has resumed. For B over A: A's OnPause, B's OnCreate, OnStart and OnResume, then A's OnStop.
    if (previous) Pause(*previous);
    m_stack.push_back(activity);
    Create(activity, nullptr);
    // The previous screen stays paused and the new one stays on the stack until its queued removal
    // runs; BringUpTop then resumes the previous screen without another OnStart.
    if (activity->IsFinishing()) {
        // Finished inside its own creation: it never shows.
        return;
    }
    Start(*activity);
    UpdateShown();
    Resume(*activity);
    if (previous && !previous->IsDestroyed() && previous != Top()) Stop(*previous);
}

void ActivityManager::RequestFinish(Activity& activity) {
    std::weak_ptr<Activity> weak = std::static_pointer_cast<Activity>(activity.shared_from_this());
    Post([this, weak] {
        auto target = weak.lock();
        if (!target || target->IsDestroyed()) return;
        // Read before FinishNow takes the screen off the stack. Removing a lower screen must not
        // disturb the top one.
        const bool wasTop = target == Top();
        FinishNow(target);
        if (wasTop) BringUpTop();
        // Called only from a requested finish, so emptying the stack for a clear-task launch does
        // not trigger it.
        if (m_stack.empty() && m_onEmpty) m_onEmpty();
    });
}

// Replaces a screen with a new instance in the same stack place, carrying over its saved state,
// intent and result target.
void ActivityManager::Recreate(Activity& activity) {
    std::weak_ptr<Activity> weak = std::static_pointer_cast<Activity>(activity.shared_from_this());
    Post([this, weak] {
        auto old = weak.lock();
        if (!old || old->IsDestroyed()) return;
        auto it = std::find(m_stack.begin(), m_stack.end(), old);
        if (it == m_stack.end()) return;
        const bool wasTop = old == Top();
        // Set before the first callback, so OnPause, OnStop and OnDestroy can tell this from a
        // real departure.
        old->m_changingConfigurations = true;
        Pause(*old);
        Bundle saved;
        // State is gathered while the old fragments still exist; Destroy takes them down.
        Guard(*old, "OnSaveInstanceState", [&] { old->OnSaveInstanceState(saved); });
        old->GetSupportFragmentManager().SaveState(saved);
        if (auto* app = m_platform.GetApplication()) {
            for (auto& cb : app->LifecycleCallbacks()) cb->OnActivitySaveInstanceState(*old, saved);
        }
        auto fresh = ActivityRegistry::Instance().CreateActivity(old->GetComponentName());
        if (!fresh) return;
        // The place is kept as an index because Destroy runs the screen's own code in between.
        const std::size_t index = static_cast<std::size_t>(it - m_stack.begin());
        Destroy(*old);
        fresh->Attach(old->GetComponentName(), old->m_intent, nullptr);
        // Carried over so that the original caller still gets its result when the new instance
        // finishes.
        fresh->m_requestCode = old->m_requestCode;
        fresh->m_resultTo = old->m_resultTo;
        m_stack[index] = fresh;
        Create(fresh, &saved);
        // A screen lower in the stack is left in Created; BringUpTop starts it when it reaches the
        // top.
        if (wasTop) {
            Start(*fresh);
            UpdateShown();
            Resume(*fresh);
        }
    });
}

void ActivityManager::SendUserLeaveHint() {
    auto top = Top();
    if (!top) return;
    // A screen already in the background is not hinted or stopped twice.
    if (top->m_state == Activity::State::Stopped || top->IsFinishing()) return;
    Guard(*top, "OnUserLeaveHint", [&] { top->OnUserLeaveHint(); });
    Pause(*top);
    Stop(*top);
}

void ActivityManager::ReturnFromBackground() {
    auto top = Top();
    // Undoes SendUserLeaveHint and does nothing unless the top screen was really stopped.
    if (!top || top->IsFinishing() || top->m_state != Activity::State::Stopped) return;
    // Start runs OnRestart first for a stopped activity; the callbacks hear start and resume.
    Start(*top);
    UpdateShown();
    Resume(*top);
}

void ActivityManager::FinishAll() {
    // Waiting starts and finishes take effect first, so screens still in the queue go through
    // their full life cycle too.
    RunPendingOperations();
    while (!m_stack.empty()) FinishNow(m_stack.back());
    // Drops whatever the closing screens queued, such as new starts; a looper task still pending
    // then finds nothing to run.
    m_ops.clear();
}

}  // namespace Tavro::Platform
