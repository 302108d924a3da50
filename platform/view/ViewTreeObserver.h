#pragma once

#include <functional>
#include <vector>

namespace Tavro::Platform {

// Tells listeners when the view tree of a root has been laid out.
class ViewTreeObserver {
public:
    using Listener = std::function<void()>;
    using ListenerId = int;

    ListenerId AddOnGlobalLayoutListener(Listener listener);
    void RemoveOnGlobalLayoutListener(ListenerId id);
    bool IsAlive() const { return m_alive; }
    void DispatchOnGlobalLayout();

    // A view's observer made before it was attached merges into its root's observer.
    void MergeInto(ViewTreeObserver& target);
    void Kill() { m_alive = false; }

private:
    std::vector<std::pair<ListenerId, Listener>> m_listeners;
    ListenerId m_next = 1;
    bool m_alive = true;
};

}  // namespace Tavro::Platform
