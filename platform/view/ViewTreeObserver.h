#pragma once

#include <functional>
#include <vector>

namespace Tavro::Platform {

// Tells listeners when the view tree of a root has been laid out.
class ViewTreeObserver {
public:
    using Listener = std::function<void()>;
    // Ids are unique in the process, so one taken before the view was attached still removes
    // the listener after it moved into the root's observer.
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
    bool m_alive = true;
};

}  // namespace Tavro::Platform
