#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/app/Bundle.h"
#include "platform/app/Context.h"
#include "platform/app/Intent.h"
#include "platform/app/PictureInPictureParams.h"
#include "platform/view/KeyEvent.h"

namespace Tavro::Platform {

class Display;
class FragmentManager;
class FrameLayout;
class View;
class ViewRoot;
class Window;

// One screen. The task stack creates it by class name and drives its life cycle; only the top
// activity shows and takes keys. IsFinishing/IsDestroyed are readable from any thread, so work that
// comes back late can check whether the screen is still there.
class Activity : public Context {
public:
    static constexpr int ResultOk = -1;
    static constexpr int ResultCanceled = 0;
    static constexpr int ResultFirstUser = 1;

    enum class State { Initialized, Created, Started, Resumed, Paused, Stopped, Destroyed };

    Activity();
    ~Activity() override;

    // ---- life cycle (override; the base versions do nothing) ----
    virtual void OnCreate(const Bundle* savedInstanceState);
    virtual void OnStart() {}
    virtual void OnRestart() {}
    virtual void OnResume() {}
    virtual void OnPause() {}
    virtual void OnStop() {}
    virtual void OnDestroy() {}
    virtual void OnSaveInstanceState(Bundle& outState);
    virtual void OnUserLeaveHint() {}
    virtual void OnActivityResult(int requestCode, int resultCode, const Intent* data);
    // Back: pops the fragment back stack, else finishes.
    virtual void OnBackPressed();
    // The screen went into or out of picture-in-picture (posted after the change).
    virtual void OnPictureInPictureModeChanged(bool inPictureInPicture, const Configuration& newConfig);

    // ---- picture-in-picture ----
    // From platform level 26 with the system feature PackageManager::FeaturePictureInPicture (absent
    // on Linux; tests switch it on), the screen shrinks to a small window and keeps running. Without
    // them it throws InvalidOperationException. True when the mode was entered (also when it already
    // was); the change is reported through OnPictureInPictureModeChanged.
    bool EnterPictureInPictureMode(const PictureInPictureParams& params);
    bool IsInPictureInPictureMode() const { return m_inPictureInPicture; }
    // The parameters of the last entry.
    const std::optional<PictureInPictureParams>& GetPictureInPictureParams() const { return m_pictureInPicture; }
    // The platform leaves the mode (the viewer expanded or closed the small window).
    void LeavePictureInPictureMode();

    // ---- keys ----
    // The focused view first, then OnKeyDown/OnKeyUp, then the default handling (focus moves,
    // Back → OnBackPressed on release).
    virtual bool DispatchKeyEvent(const KeyEvent& event);
    virtual bool OnKeyDown(int keyCode, const KeyEvent& event);
    virtual bool OnKeyUp(int keyCode, const KeyEvent& event);

    // ---- content ----
    void SetContentView(std::shared_ptr<View> view);
    // A layout registered by name (LayoutInflater).
    void SetContentView(const std::string& layoutName);
    std::shared_ptr<View> GetContentView() const;
    std::shared_ptr<View> FindViewById(std::int32_t id) const;
    template <class T>
    std::shared_ptr<T> FindViewById(std::int32_t id) const {
        return std::dynamic_pointer_cast<T>(FindViewById(id));
    }
    std::shared_ptr<View> GetCurrentFocus() const;
    void SetTitle(std::string title) { m_title = std::move(title); }
    const std::string& GetTitle() const { return m_title; }

    // ---- state ----
    void Finish();
    bool IsFinishing() const { return m_finishing.load(); }
    bool IsDestroyed() const { return m_destroyed.load(); }
    // True while the platform stops this instance to re-create it (Recreate): leaving it then is
    // no leaving of the screen.
    bool IsChangingConfigurations() const { return m_changingConfigurations; }
    bool IsTaskRoot() const;
    State GetState() const { return m_state; }
    bool IsResumed() const { return m_state == State::Resumed; }
    bool CanShowUi() const override { return !IsFinishing() && !IsDestroyed(); }
    Activity* AsActivity() override { return this; }

    // The starting intent (none for an activity made without one); it can be replaced in place.
    const Intent* GetIntent() const { return m_intent ? &*m_intent : nullptr; }
    Intent* GetMutableIntent() { return m_intent ? &*m_intent : nullptr; }
    void SetIntent(Intent intent) { m_intent = std::move(intent); }
    Application* GetApplication() const { return GetApplicationContext(); }
    const std::string& GetComponentName() const { return m_componentName; }

    void SetResult(int resultCode, std::optional<Intent> data = std::nullopt);
    void StartActivityForResult(const Intent& intent, int requestCode);

    // Runs the action on the main thread: inline when already there, else posted.
    void RunOnUiThread(std::function<void()> action);

    // The window (none when the platform runs without one).
    Window* GetWindow() const;
    // The display the screen shows on (API 30); none when there is none.
    std::shared_ptr<Display> GetDisplay() const;
    FragmentManager& GetSupportFragmentManager();
    FragmentManager& GetFragmentManager() { return GetSupportFragmentManager(); }

    ViewRoot* GetViewRoot() const { return m_root.get(); }
    // The content frame (id Resources::IdContent); the content view is its child.
    std::shared_ptr<FrameLayout> GetDecorView() const { return m_decor; }

    // Focus moves by the direction keys when nothing else took them (the platform calls it).
    bool DefaultKeyHandling(const KeyEvent& event);

private:
    friend class ActivityManager;
    void Attach(std::string componentName, std::optional<Intent> intent, ViewRoot* unused);

    std::string m_componentName;
    std::optional<Intent> m_intent;
    std::string m_title;
    std::atomic<bool> m_finishing{false};
    std::atomic<bool> m_destroyed{false};
    State m_state = State::Initialized;
    std::unique_ptr<ViewRoot> m_root;
    std::shared_ptr<FrameLayout> m_decor;
    std::unique_ptr<FragmentManager> m_fragments;
    int m_resultCode = ResultCanceled;
    std::optional<Intent> m_resultData;
    std::weak_ptr<Activity> m_resultTo;
    int m_requestCode = -1;
    bool m_backTracking = false;
    bool m_inPictureInPicture = false;
    bool m_changingConfigurations = false;
    std::optional<PictureInPictureParams> m_pictureInPicture;
};

}  // namespace Tavro::Platform
