#pragma once

#include <memory>

namespace Tavro::Platform {

class Display;

// The window system's view of the screens: only the default display here.
class WindowManager {
public:
    virtual ~WindowManager() = default;
    // None when the platform has no display (tests can remove it).
    virtual std::shared_ptr<Display> GetDefaultDisplay() const;
};

}  // namespace Tavro::Platform
