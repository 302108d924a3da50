/*
 * Drives one view from a count of the loads in progress. Show raises the count and, when it leaves
 * zero, posts a delayed callback that makes the view visible. Disposing a lease leads to Release,
 * which lowers the count and, at zero, cancels that callback and hides the view. Count and
 * callback are changed without a lock, so Dispose hops to the main thread when called elsewhere.
 */
#include "app/uikit/LoadingIndicator.h"

#include "app/uikit/UiKitResources.h"
#include "core/Errors.h"
#include "platform/app/Activity.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/os/Looper.h"
#include "platform/view/View.h"
#include "platform/widget/ProgressBar.h"

namespace Tavro::App {

using namespace Platform;

LoadingIndicatorLease& LoadingIndicatorLease::operator=(LoadingIndicatorLease&& other) noexcept {
    if (this != &other) {
        // The hold this lease already has must be given back first; overwriting it would leave the
        // count raised and the view showing.
        Dispose();
        m_indicator = std::move(other.m_indicator);
        other.m_indicator.reset();
    }
    return *this;
}

void LoadingIndicatorLease::Dispose() {
    // The reference goes first, so a second dispose finds nothing to give back.
    auto weak = std::move(m_indicator);
    m_indicator.reset();
    if (weak.expired()) return;
    if (IsMainThread()) {
        if (auto indicator = weak.lock()) indicator->Release();
        return;
    }
    RunOnMainThread([weak] {
        if (auto indicator = weak.lock()) indicator->Release();
    });
}

LoadingIndicator::LoadingIndicator(std::shared_ptr<View> view) : m_view(std::move(view)) {
    if (!m_view) throw Core::ArgumentNullException("view");
}

LoadingIndicator::~LoadingIndicator() { m_handler.Release(); }

std::shared_ptr<LoadingIndicator> LoadingIndicator::Find(Activity* activity) {
    if (!activity) throw Core::ArgumentNullException("activity");
    auto view = activity->FindViewById(UiKitResources::LoadingIndicatorId());
    if (!view) return nullptr;
    return std::make_shared<LoadingIndicator>(std::move(view));
}

std::shared_ptr<View> LoadingIndicator::CreateView(Context& context) {
    auto progress = std::make_shared<ProgressBar>(&context);
    progress->SetId(UiKitResources::LoadingIndicatorId());
    progress->SetIndeterminate(true);
    progress->SetMinimumWidth(DpToPx(48));
    progress->SetMinimumHeight(DpToPx(48));
    progress->SetVisibility(View::Gone);
    return progress;
}

LoadingIndicatorLease LoadingIndicator::Show() {
    ++m_holders;
    // Only the first holder starts the delay, later ones join it. With loads from 0 to 150 ms and
    // from 120 to 300 ms the count never reaches zero in between, so the view shows at 200 ms; a
    // single load ending at 150 ms never shows it.
    if (m_holders == 1) {
        CancelPendingShow();
        // A weak reference keeps the posted callback from prolonging the indicator's life after
        // its screen has dropped it.
        std::weak_ptr<LoadingIndicator> weak = weak_from_this();
        m_pendingShow = Runnable([weak] {
            auto self = weak.lock();
            if (!self) return;
            self->m_pendingShow = Runnable();
            if (self->m_holders > 0) self->m_view->SetVisibility(View::Visible);
        });
        m_handler.PostDelayed(m_pendingShow, ShowDelay);
    }
    return LoadingIndicatorLease(weak_from_this());
}

void LoadingIndicator::Release() {
    if (m_holders > 0) --m_holders;
    if (m_holders == 0) {
        CancelPendingShow();
        m_view->SetVisibility(View::Gone);
    }
}

void LoadingIndicator::CancelPendingShow() {
    if (!m_pendingShow) return;
    m_handler.RemoveCallbacks(m_pendingShow);
    m_pendingShow = Runnable();
}

}  // namespace Tavro::App
