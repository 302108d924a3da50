#pragma once

#include <string>

namespace Tavro::App {

// The kit's own resources, registered by name once per process (the first accessor registers them
// all): the view ids every screen layout gives its loading view and status panel, the dialog
// message header and choice row layouts, the dialog button background, the guidance icon and the
// profile pictures ("avatar_" + a Core::AvatarKeys key, type "drawable").
class UiKitResources {
public:
    static constexpr const char* MessageHeaderLayout = "dialog_message_header";
    static constexpr const char* ChoiceRowLayout = "choice_row";
    static constexpr const char* AvatarResourcePrefix = "avatar_";
    static constexpr const char* AvatarResourceType = "drawable";

    // Registers everything (idempotent, thread-safe).
    static void EnsureRegistered();

    // View ids of the screens' busy indicator and status panel (with its three lines).
    static int LoadingIndicatorId();
    static int StatusPanelId();
    static int StatusTitleId();
    static int StatusDetailId();
    static int StatusExtraId();
    // View ids inside the kit's layouts.
    static int MessageHeaderTextId();
    static int ChoiceIconId();
    static int ChoiceLabelId();

    // Drawable ids.
    static int DialogButtonBackground();
    static int GuidanceIcon();
};

}  // namespace Tavro::App
