/*
 * Chooses the view that focus moves to by comparing window rectangles. FindNextFocus tries an
 * explicit next-focus id first, then collects the root's focusable views; forward and backward
 * step through that list in order. For the arrow directions it settles on a source rectangle, and
 * FindNextFocusFromRect keeps the best candidate met so far: IsCandidate filters by direction,
 * then IsBetter compares by beam overlap and weighted distance. No state is kept between calls.
 */
#include "platform/view/FocusFinder.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/view/View.h"
#include "platform/view/ViewGroup.h"

namespace Tavro::Platform {

namespace {

// Gap between the facing edges along the direction, 0 when the rectangles touch or overlap there.
// The result is 64-bit because Weighted squares it.
std::int64_t MajorDistance(const Rect& s, const Rect& d, int direction) {
    switch (direction) {
        case View::FocusLeft: return std::max(0, s.Left - d.Right);
        case View::FocusRight: return std::max(0, d.Left - s.Right);
        case View::FocusUp: return std::max(0, s.Top - d.Bottom);
        default: return std::max(0, d.Top - s.Bottom);
    }
}

// Distance to the far edge: a view directly ahead but farther than another's far edge loses.
std::int64_t MajorDistanceToFarEdge(const Rect& s, const Rect& d, int direction) {
    // The floor of 1 keeps the far edge beyond a gap of 0, so a touching view in the beam beats
    // one outside it.
    switch (direction) {
        case View::FocusLeft: return std::max(1, s.Left - d.Left);
        case View::FocusRight: return std::max(1, d.Right - s.Right);
        case View::FocusUp: return std::max(1, s.Top - d.Top);
        default: return std::max(1, d.Bottom - s.Bottom);
    }
}

std::int64_t MinorDistance(const Rect& s, const Rect& d, int direction) {
    if (direction == View::FocusLeft || direction == View::FocusRight) return std::abs(s.CenterY() - d.CenterY());
    return std::abs(s.CenterX() - d.CenterX());
}

// Distance ahead counts 13 times as much as sideways offset, both squared. A gap of 10 with offset
// 30 gives 1300 + 900 = 2200 and beats a gap of 20 straight ahead, 5200.
std::int64_t Weighted(std::int64_t major, std::int64_t minor) { return 13 * major * major + minor * minor; }

// True when a beats b as the next focus from s.
bool IsBetter(const Rect& s, const Rect& a, const Rect& b, int direction) {
    if (!FocusFinder::IsCandidate(s, a, direction)) return false;
    if (!FocusFinder::IsCandidate(s, b, direction)) return true;
    const bool aBeam = FocusFinder::BeamsOverlap(s, a, direction);
    const bool bBeam = FocusFinder::BeamsOverlap(s, b, direction);
    // Sideways moves keep the beam winner at any distance. Up and down do not: a gap of 100 in the
    // beam loses to a view whose far edge is 60 away.
    if (aBeam && !bBeam) {
        // In the beam wins unless b lies wholly nearer than a begins.
        return MajorDistance(s, a, direction) < MajorDistanceToFarEdge(s, b, direction) ||
               direction == View::FocusLeft || direction == View::FocusRight;
    }
    // Mirror of the case above, so swapping a and b cannot make both win.
    if (bBeam && !aBeam) {
        return !(MajorDistance(s, b, direction) < MajorDistanceToFarEdge(s, a, direction) ||
                 direction == View::FocusLeft || direction == View::FocusRight);
    }
    // Strictly less, so on a tie the view already held as best stays.
    return Weighted(MajorDistance(s, a, direction), MinorDistance(s, a, direction)) <
           Weighted(MajorDistance(s, b, direction), MinorDistance(s, b, direction));
}

}  // namespace

// Overlap with the source is allowed, but both edges must move on. Going left from 100..200, a
// view at 50..150 qualifies, while 50..200 does not because its right edge has not moved.
bool FocusFinder::IsCandidate(const Rect& s, const Rect& d, int direction) {
    switch (direction) {
        case View::FocusLeft: return (s.Right > d.Right || s.Left >= d.Right) && s.Left > d.Left;
        case View::FocusRight: return (s.Left < d.Left || s.Right <= d.Left) && s.Right < d.Right;
        case View::FocusUp: return (s.Bottom > d.Bottom || s.Top >= d.Bottom) && s.Top > d.Top;
        case View::FocusDown: return (s.Top < d.Top || s.Bottom <= d.Top) && s.Bottom < d.Bottom;
        default: return false;
    }
}

// Strict comparisons: rectangles that only share an edge line do not overlap.
bool FocusFinder::BeamsOverlap(const Rect& s, const Rect& d, int direction) {
    if (direction == View::FocusLeft || direction == View::FocusRight) return d.Bottom > s.Top && d.Top < s.Bottom;
    return d.Right > s.Left && d.Left < s.Right;
}

View* FocusFinder::FindNextFocusFromRect(const std::vector<View*>& candidates, const Rect& source, int direction,
                                         const View* exclude) {
    View* best = nullptr;
    Rect bestRect;
    for (View* candidate : candidates) {
        if (candidate == exclude) continue;
        const Rect r = candidate->GetRectInWindow();
        if (r.IsEmpty()) continue;
        if (!IsCandidate(source, r, direction)) continue;
        if (!best || IsBetter(source, r, bestRect, direction)) {
            best = candidate;
            bestRect = r;
        }
    }
    return best;
}

View* FocusFinder::FindNextFocus(ViewGroup& root, View* focused, int direction) {
    if (focused) {
        const std::int32_t nextId = focused->GetNextFocusId(direction);
        if (nextId != View::NoId) {
            // An id that finds no view, or one that cannot take focus, falls through to the
            // ordinary search.
            if (auto next = root.FindViewById(nextId); next && next->CanTakeFocus()) return next.get();
        }
    }
    std::vector<View*> candidates;
    root.AddFocusables(candidates, direction);
    if (direction == View::FocusForward || direction == View::FocusBackward) {
        if (candidates.empty()) return nullptr;
        auto it = std::find(candidates.begin(), candidates.end(), focused);
        if (it == candidates.end()) return direction == View::FocusForward ? candidates.front() : candidates.back();
        // No wrap-around: stepping past either end gives null.
        if (direction == View::FocusForward) return ++it == candidates.end() ? nullptr : *it;
        return it == candidates.begin() ? nullptr : *(it - 1);
    }
    Rect source;
    if (focused && focused != &root) {
        source = focused->GetRectInWindow();
    } else {
        // Nothing focused: search from just outside the edge the direction starts at.
        const Rect r = root.GetRectInWindow();
        // The source is a strip without thickness, one pixel outside, so views flush with the
        // root's edge still qualify. For Down in a root at 0,0 and 1920 wide it is {0, -1, 1920,
        // -1}, and a view with Top 0 passes.
        switch (direction) {
            case View::FocusDown: source = {r.Left, r.Top - 1, r.Right, r.Top - 1}; break;
            case View::FocusUp: source = {r.Left, r.Bottom + 1, r.Right, r.Bottom + 1}; break;
            case View::FocusRight: source = {r.Left - 1, r.Top, r.Left - 1, r.Bottom}; break;
            default: source = {r.Right + 1, r.Top, r.Right + 1, r.Bottom}; break;
        }
    }
    return FindNextFocusFromRect(candidates, source, direction, focused);
}

}  // namespace Tavro::Platform
