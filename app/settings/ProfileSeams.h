#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Tavro::Platform {
class Activity;
class GuidedStepSupportFragment;
}  // namespace Tavro::Platform

namespace Tavro::App {

// The screens the profile and menu steps open that other parts of the application provide: the
// profile picture list and the language and display steps. Each slot is filled where that screen is
// built; an empty slot leaves its row without an effect (nothing opens).
struct ProfileSeams {
    using PictureChosen = std::function<void(std::optional<std::string> key)>;

    // Opens the picture list over the activity with the current key marked; the callback gets the
    // chosen key, or none for no picture.
    static inline std::function<void(std::shared_ptr<Platform::Activity>, std::optional<std::string>, PictureChosen)>
        OpenPictureList;
    // The language and region step, and the display step, of the reduced settings menu.
    static inline std::function<std::shared_ptr<Platform::GuidedStepSupportFragment>()> MakeSourcesSettingsStep;
    static inline std::function<std::shared_ptr<Platform::GuidedStepSupportFragment>()> MakeDisplaySettingsStep;

    // The picture key as the viewer reads it: the words of the key (joined by underscores) with a
    // capital first letter.
    static std::string PictureName(const std::string& key);
};

}  // namespace Tavro::App
