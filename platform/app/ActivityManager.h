#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/app/Intent.h"

namespace Tavro::Platform {

class Activity;
class Bundle;
class Context;
class Platform;

// A start that went through the platform, in order: activity, service, broadcast or external.
struct StartedIntent {
    Intent Request;
    std::string Kind;
    int RequestCode = -1;
    std::string From;
    bool operator==(const StartedIntent&) const = default;
};

// The task stack on the one window. Starts and finishes are recorded at once and carried out on
// the next loop turn, in order, with the life-cycle calls of the activities involved.
//   no flags                     push on top
//   NEW_TASK | CLEAR_TASK        finish the whole stack (top first); the target is the only activity
//   CLEAR_TOP | SINGLE_TOP       an existing instance comes to the top, those above it finish
//                                (the new intent is not delivered); else push
//   no component                 an external handler (browser, settings): recorded; a VIEW of an
//                                http(s) address is also handed to ExternalLauncher (Run mode)
class ActivityManager {
public:
    enum class StartMode { Run, Record };

    explicit ActivityManager(Platform& platform);
    ~ActivityManager();

    // Throws ActivityNotFoundException when nothing handles the intent (recorded all the same).
    void StartActivity(Context* from, const Intent& intent, int requestCode = -1);
    void RecordStart(const std::string& kind, const Intent& intent, Context* from);
    const std::vector<StartedIntent>& StartedIntents() const { return m_started; }
    void ClearStartedIntents() { m_started.clear(); }

    // Bottom to top; activities already destroyed are not in it.
    std::vector<std::shared_ptr<Activity>> Stack() const;
    std::vector<std::string> StackNames() const;
    std::shared_ptr<Activity> Top() const;
    bool IsTaskRoot(const Activity& activity) const;

    void SetStartMode(StartMode mode) { m_mode = mode; }
    StartMode GetStartMode() const { return m_mode; }
    // Starts of this component or action fail with "activity not found".
    void SetNotFound(const std::string& componentOrAction, bool notFound = true);

    void RequestFinish(Activity& activity);
    // Simulates a re-creation: saved state out, a new instance made with it (fragments restored).
    void Recreate(Activity& activity);
    // The viewer leaves the application: the top activity hears the leave hint and pauses/stops.
    // Nothing when the top activity is already stopped.
    void SendUserLeaveHint();
    // The viewer comes back to the application: a stopped top activity restarts, starts and
    // resumes (the life-cycle callbacks hear it). Nothing when it is not stopped.
    void ReturnFromBackground();
    void FinishAll();
    // Runs when the last activity is gone.
    void SetOnStackEmpty(std::function<void()> callback) { m_onEmpty = std::move(callback); }
    // Carries out every pending start and finish now.
    void RunPendingOperations();

private:
    void Post(std::function<void()> op);
    void AnswerCreateDocument(Context* from, const Intent& intent, int requestCode);
    void Launch(const Intent& intent, std::weak_ptr<Activity> from, int requestCode);
    void Create(const std::shared_ptr<Activity>& activity, const Bundle* saved);
    void Start(Activity& activity);
    void Resume(Activity& activity);
    void Pause(Activity& activity);
    void Stop(Activity& activity);
    void Destroy(Activity& activity);
    void FinishNow(std::shared_ptr<Activity> activity);
    void BringUpTop();
    void UpdateShown();
    template <class F>
    void Guard(Activity& activity, const char* step, F&& f);

    Platform& m_platform;
    std::vector<std::shared_ptr<Activity>> m_stack;
    std::vector<StartedIntent> m_started;
    std::deque<std::function<void()>> m_ops;
    bool m_postScheduled = false;
    StartMode m_mode = StartMode::Run;
    std::set<std::string> m_notFound;
    std::function<void()> m_onEmpty;
    std::shared_ptr<bool> m_alive;
};

}  // namespace Tavro::Platform
