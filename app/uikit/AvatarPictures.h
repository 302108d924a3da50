#pragma once

#include <memory>
#include <string_view>

namespace Tavro::Platform {
class Drawable;
}

namespace Tavro::App {

// The kit's pictures, drawn by code at any size: the twelve profile pictures (one per
// Core::AvatarKeys key, light shapes meant for a coloured disc) and the guidance icon of the guided
// steps.
class AvatarPictures {
public:
    // None for a key that is not one of Core::AvatarKeys.
    static std::shared_ptr<Platform::Drawable> Create(std::string_view key);
    static std::shared_ptr<Platform::Drawable> CreateGuidanceIcon();
};

}  // namespace Tavro::App
