/*
 * Keeps layout listeners as pairs of id and callback, and calls them in the order they were added.
 * Ids come from one shared counter, so lists can be merged without two entries clashing.
 */
#include "platform/view/ViewTreeObserver.h"

#include <algorithm>
#include <atomic>

namespace Tavro::Platform {

namespace {
std::atomic<ViewTreeObserver::ListenerId> g_nextId{1};
}

ViewTreeObserver::ListenerId ViewTreeObserver::AddOnGlobalLayoutListener(Listener listener) {
    const ListenerId id = g_nextId.fetch_add(1);
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void ViewTreeObserver::RemoveOnGlobalLayoutListener(ListenerId id) {
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                     [id](const auto& entry) { return entry.first == id; }),
                      m_listeners.end());
}

void ViewTreeObserver::DispatchOnGlobalLayout() {
    // A listener may remove itself (or others) while running.
    auto listeners = m_listeners;
    // Runs over a copy, but checks the live list before each call: a listener removed by an
    // earlier one is skipped, and one added meanwhile waits for the next dispatch.
    for (auto& [id, listener] : listeners) {
        const bool stillThere = std::any_of(m_listeners.begin(), m_listeners.end(),
                                            [id = id](const auto& entry) { return entry.first == id; });
        if (stillThere && listener) listener();
    }
}

void ViewTreeObserver::MergeInto(ViewTreeObserver& target) {
    // The listeners keep their ids.
    for (auto& entry : m_listeners) target.m_listeners.push_back(std::move(entry));
    m_listeners.clear();
}

}  // namespace Tavro::Platform
