#pragma once

namespace Tavro::Platform {

class Context;

// Demo screens of the TV toolkit for the platform gallery: a browse screen with three rows of
// image cards (and a row leading to the other demos), a grid, a search screen and a two-step
// guided flow, all driven by the keyboard (arrows, Enter, Escape, M).
class LeanbackGallery {
public:
    // Registers the demo activities and steps (once per process is enough; repeats are harmless).
    static void Register();
    // Starts the browse demo from the context (or from the application when none is given).
    static void Start(Context* from = nullptr);
};

}  // namespace Tavro::Platform
