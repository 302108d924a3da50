#pragma once

#include <vector>

#include "platform/graphics/Rect.h"

namespace Tavro::Platform {

class View;
class ViewGroup;

// Finds the view a direction key moves to: the nearest focusable view lying in that direction,
// preferring views that overlap the current one across the direction (like a remote expects).
class FocusFinder {
public:
    // Next focus from focused (which may be none: then the first candidate in the direction).
    static View* FindNextFocus(ViewGroup& root, View* focused, int direction);
    // The best of the candidates from a source rectangle (window coordinates).
    static View* FindNextFocusFromRect(const std::vector<View*>& candidates, const Rect& source, int direction,
                                       const View* exclude = nullptr);
    static bool IsCandidate(const Rect& source, const Rect& dest, int direction);
    static bool BeamsOverlap(const Rect& source, const Rect& dest, int direction);
};

}  // namespace Tavro::Platform
