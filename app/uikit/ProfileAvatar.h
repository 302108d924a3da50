#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/settings/UserProfile.h"
#include "platform/graphics/Color.h"

namespace Tavro::Platform {
class BitmapDrawable;
class Drawable;
class Canvas;
class Context;
}  // namespace Tavro::Platform

namespace Tavro::App {

// The avatar of a profile, painted at run time: a disc in the profile's colour (the corners stay
// transparent) with the profile's picture (UserProfile::Avatar, one of Core::AvatarKeys) or, without
// one, the first letter of its name in upper case.
class ProfileAvatar {
public:
    static constexpr int Size = 128;
    static constexpr float IconInset = 0.05f;
    static constexpr float LetterSize = 0.55f;
    static constexpr const char* DefaultColor = "#607D8B";
    static constexpr Platform::ColorInt LetterColor = 0xFFFFFFFF;

    // A missing context is an ArgumentNullException.
    static std::shared_ptr<Platform::BitmapDrawable> Create(Platform::Context* context, const Core::UserProfile& profile);

    // The colour of the text, or the default one when it is missing, empty or no colour.
    static Platform::ColorInt ParseColorOrDefault(const std::optional<std::string>& colour);
    // The drawable id of a profile picture ("avatar_" + icon name), or 0 (no name, no match).
    static int FindIconResource(Platform::Context& context, const std::optional<std::string>& iconName);
    static void DrawIcon(Platform::Context& context, Platform::Canvas& canvas, int size, int resourceId);
    static void DrawInitial(Platform::Canvas& canvas, int size, const std::string& name);
    // The first character (UTF-8 code point) of the trimmed name, upper-cased in the current
    // culture; the fixed fallback for a blank name.
    static std::string InitialOf(const std::string& name);
};

// The application's standard guidance drawable (guided steps, the empty-row placeholder card).
class AppDrawables {
public:
    // None for a missing context.
    static std::shared_ptr<Platform::Drawable> GetGuidanceIcon(Platform::Context* context);
};

}  // namespace Tavro::App
