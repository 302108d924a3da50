/*
 * Gives one screen its view tree, fragments, key handling and result, while the activity manager
 * moves it through its life cycle. Attach builds the content frame and its view root, and it has
 * to run before SetContentView, which throws without the frame. A key goes to the views first,
 * then to OnKeyDown or OnKeyUp; a completed Back press ends in OnBackPressed, which pops a
 * fragment or calls Finish. Finish only marks the screen and asks the manager to remove it, so the
 * object lives on until that queued removal runs.
 */
#include "platform/app/Activity.h"

#include "core/Errors.h"
#include "platform/Platform.h"
#include "platform/view/Display.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/Fragment.h"
#include "platform/app/LayoutInflater.h"
#include "platform/app/Window.h"
#include "platform/content/PackageManager.h"
#include "platform/os/Build.h"
#include "platform/content/Resources.h"
#include "platform/os/Looper.h"
#include "platform/view/ViewRoot.h"
#include "platform/widget/FrameLayout.h"

namespace Tavro::Platform {

Activity::Activity() : m_fragments(std::make_unique<FragmentManager>(*this)) {}

// Fragments go first, while the view root and content frame still exist. The root then goes before
// the frame, which is shared and may have other holders.
Activity::~Activity() {
    m_fragments.reset();
    m_root.reset();
}

void Activity::Attach(std::string componentName, std::optional<Intent> intent, ViewRoot*) {
    m_componentName = std::move(componentName);
    m_intent = std::move(intent);
    auto* platform = Platform::TryCurrent();
    if (!platform) throw Core::InvalidOperationException("No platform is running");
    // The content frame carries the system content id, so fragments and steps can use it as
    // their container.
    m_decor = std::make_shared<FrameLayout>(this);
    m_decor->SetId(Resources::IdContent);
    m_decor->SetBackgroundColor(0xFF101418);
    m_root = std::make_unique<ViewRoot>(platform->HostWidget());
    // The root stays hidden until the manager's UpdateShown finds this screen on top of the stack.
    m_root->SetShown(false);
    m_root->SetView(m_decor);
}

void Activity::OnCreate(const Bundle*) {}
void Activity::OnSaveInstanceState(Bundle&) {}
void Activity::OnActivityResult(int, int, const Intent*) {}

void Activity::OnPictureInPictureModeChanged(bool, const Configuration&) {}

bool Activity::EnterPictureInPictureMode(const PictureInPictureParams& params) {
    // This check comes before the finishing check, so an unsupported device throws even for a
    // screen that is already closing.
    if (Build::SdkInt() < Build::VersionCodes::O ||
        !GetPackageManager().HasSystemFeature(PackageManager::FeaturePictureInPicture)) {
        throw Core::InvalidOperationException("Picture-in-picture is not supported on this device");
    }
    if (IsFinishing() || IsDestroyed()) return false;
    // Stored before the early return: entering again replaces the parameters but posts no second
    // callback.
    m_pictureInPicture = params;
    if (m_inPictureInPicture) return true;
    m_inPictureInPicture = true;
    // The posted task may outlive the screen, so it holds a weak pointer and checks the mode again
    // when it runs. If Enter and Leave both happen before the loop turns, the first task finds the
    // flag false and stays silent, and only the change to false is reported.
    std::weak_ptr<Context> weak = weak_from_this();
    if (auto looper = Looper::Main()) looper->Post([weak] {
        auto self = weak.lock();
        auto* activity = self ? self->AsActivity() : nullptr;
        if (activity && !activity->IsDestroyed() && activity->m_inPictureInPicture) {
            activity->OnPictureInPictureModeChanged(true, Configuration{});
        }
    });
    return true;
}

void Activity::LeavePictureInPictureMode() {
    if (!m_inPictureInPicture) return;
    m_inPictureInPicture = false;
    std::weak_ptr<Context> weak = weak_from_this();
    if (auto looper = Looper::Main()) looper->Post([weak] {
        auto self = weak.lock();
        auto* activity = self ? self->AsActivity() : nullptr;
        if (activity && !activity->IsDestroyed() && !activity->m_inPictureInPicture) {
            activity->OnPictureInPictureModeChanged(false, Configuration{});
        }
    });
}

void Activity::OnBackPressed() {
    if (m_fragments && m_fragments->GetBackStackEntryCount() > 0) {
        m_fragments->PopBackStack();
        return;
    }
    Finish();
}

bool Activity::DispatchKeyEvent(const KeyEvent& event) {
    // A handler may drop the last other reference to this screen; this one keeps the object valid
    // until the call returns.
    auto keepAlive = weak_from_this().lock();
    if (m_root && m_root->DispatchKeyToViews(event)) return true;
    // Any action other than down is treated as a release.
    return event.GetAction() == KeyEvent::ActionDown ? OnKeyDown(event.GetKeyCode(), event)
                                                     : OnKeyUp(event.GetKeyCode(), event);
}

bool Activity::OnKeyDown(int keyCode, const KeyEvent& event) {
    if (keyCode == KeyEvent::KeycodeBack) {
        // A held key sends downs with repeat counts 1, 2 and so on; only the first down, count 0,
        // arms the release.
        if (event.GetRepeatCount() == 0) m_backTracking = true;
        return true;
    }
    return false;
}

bool Activity::OnKeyUp(int keyCode, const KeyEvent&) {
    if (keyCode == KeyEvent::KeycodeBack) {
        // A release counts only if this screen saw the press. When a dialog took the down and
        // closed, the stray up is consumed here without also closing the screen.
        if (m_backTracking) {
            m_backTracking = false;
            if (!IsFinishing()) OnBackPressed();
        }
        return true;
    }
    return false;
}

bool Activity::DefaultKeyHandling(const KeyEvent& event) {
    if (!m_root || event.GetAction() != KeyEvent::ActionDown) return false;
    // Zero means the key is not a direction key.
    const int direction = DirectionForKey(event.GetKeyCode());
    if (direction == 0) return false;
    return m_root->MoveFocus(direction);
}

void Activity::SetContentView(std::shared_ptr<View> view) {
    if (!m_decor) throw Core::InvalidOperationException("The activity is not attached to the platform");
    // Removing the old content first keeps the frame at one content view, which GetContentView
    // reads as child 0. A null view just leaves the frame empty.
    m_decor->RemoveAllViews();
    if (view) {
        m_decor->AddView(std::move(view),
                         std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
    }
}

void Activity::SetContentView(const std::string& layoutName) { SetContentView(LayoutInflater::Inflate(*this, layoutName)); }

std::shared_ptr<View> Activity::GetContentView() const {
    return m_decor && m_decor->GetChildCount() > 0 ? m_decor->GetChildAt(0) : nullptr;
}

std::shared_ptr<View> Activity::FindViewById(std::int32_t id) const {
    return m_decor ? m_decor->FindViewById(id) : nullptr;
}

std::shared_ptr<View> Activity::GetCurrentFocus() const {
    if (!m_root || !m_root->FocusedView()) return nullptr;
    // The root hands out a raw pointer; going through the weak pointer gives the caller shared
    // ownership, or null if no shared pointer owns the view.
    return m_root->FocusedView()->weak_from_this().lock();
}

void Activity::Finish() {
    // The exchange returns the previous value, so repeated calls queue only one removal.
    if (m_finishing.exchange(true)) return;
    if (auto* platform = Platform::TryCurrent()) platform->Activities().RequestFinish(*this);
}

bool Activity::IsTaskRoot() const {
    auto* platform = Platform::TryCurrent();
    return platform && platform->Activities().IsTaskRoot(*this);
}

// Kept here until the manager's FinishNow reads it, so the last call before removal wins. A screen
// that never calls this reports ResultCanceled without data.
void Activity::SetResult(int resultCode, std::optional<Intent> data) {
    m_resultCode = resultCode;
    m_resultData = std::move(data);
}

void Activity::StartActivityForResult(const Intent& intent, int requestCode) {
    auto* platform = Platform::TryCurrent();
    if (!platform) throw Core::InvalidOperationException("No platform is running");
    // A negative request code means no result comes back, because the manager delivers only codes
    // of 0 and above.
    platform->Activities().StartActivity(this, intent, requestCode);
}

void Activity::RunOnUiThread(std::function<void()> action) { RunOnMainThread(std::move(action)); }

Window* Activity::GetWindow() const {
    auto* platform = Platform::TryCurrent();
    return platform ? platform->GetWindow() : nullptr;
}

std::shared_ptr<Display> Activity::GetDisplay() const {
    auto* platform = Platform::TryCurrent();
    return platform ? platform->GetDefaultDisplay() : nullptr;
}

FragmentManager& Activity::GetSupportFragmentManager() { return *m_fragments; }

}  // namespace Tavro::Platform
