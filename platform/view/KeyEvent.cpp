/*
 * Names key codes for display and translates desktop keyboard keys into the remote's key codes.
 * Both are plain lookups without state: the caller says whether the key came from the keypad and
 * whether text is being edited. An empty mapping result means the key has no remote meaning in
 * that situation.
 */
#include "platform/view/KeyEvent.h"

#include <Qt>

namespace Tavro::Platform {

std::string KeyEvent::KeyCodeToString(int keyCode) {
    switch (keyCode) {
        case KeycodeBack: return "KEYCODE_BACK";
        case KeycodeDpadUp: return "KEYCODE_DPAD_UP";
        case KeycodeDpadDown: return "KEYCODE_DPAD_DOWN";
        case KeycodeDpadLeft: return "KEYCODE_DPAD_LEFT";
        case KeycodeDpadRight: return "KEYCODE_DPAD_RIGHT";
        case KeycodeDpadCenter: return "KEYCODE_DPAD_CENTER";
        case KeycodeEnter: return "KEYCODE_ENTER";
        case KeycodeMenu: return "KEYCODE_MENU";
        case KeycodeMediaPlayPause: return "KEYCODE_MEDIA_PLAY_PAUSE";
        case KeycodeNumpadEnter: return "KEYCODE_NUMPAD_ENTER";
        default:
            // Code 9 gives "KEYCODE_2", since digits start at 7. A code without a case, such as
            // KeycodeTab, comes back as its bare number, "61".
            if (IsDigitKey(keyCode)) return "KEYCODE_" + std::to_string(keyCode - Keycode0);
            return std::to_string(keyCode);
    }
}

std::optional<int> KeyMapping::FromKeyboard(int qtKey, bool keypad, bool inTextField) {
    // Digits are consecutive in both numberings, so the offset carries over: Key_5 becomes 7 + 5 =
    // 12.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        if (inTextField) return std::nullopt;
        return KeyEvent::Keycode0 + (qtKey - Qt::Key_0);
    }
    switch (qtKey) {
        case Qt::Key_Up: return KeyEvent::KeycodeDpadUp;
        case Qt::Key_Down: return KeyEvent::KeycodeDpadDown;
        case Qt::Key_Left: return KeyEvent::KeycodeDpadLeft;
        case Qt::Key_Right: return KeyEvent::KeycodeDpadRight;
        case Qt::Key_Select: return KeyEvent::KeycodeDpadCenter;
        // The keypad flag decides, not which of the two Qt keys arrived.
        case Qt::Key_Return: return keypad ? KeyEvent::KeycodeNumpadEnter : KeyEvent::KeycodeEnter;
        case Qt::Key_Enter: return keypad ? KeyEvent::KeycodeNumpadEnter : KeyEvent::KeycodeEnter;
        // Unlike Backspace below, Escape still means back inside a text field.
        case Qt::Key_Escape:
        case Qt::Key_Back: return KeyEvent::KeycodeBack;
        case Qt::Key_Backspace:
            if (inTextField) return std::nullopt;
            return KeyEvent::KeycodeBack;
        // Qt reports the same key value for a letter with or without Shift, so both cases open the
        // menu.
        case Qt::Key_M:
            if (inTextField) return std::nullopt;
            return KeyEvent::KeycodeMenu;
        case Qt::Key_Menu: return KeyEvent::KeycodeMenu;
        case Qt::Key_Space:
            if (inTextField) return std::nullopt;
            return KeyEvent::KeycodeMediaPlayPause;
        case Qt::Key_MediaTogglePlayPause: return KeyEvent::KeycodeMediaPlayPause;
        case Qt::Key_MediaPlay: return KeyEvent::KeycodeMediaPlay;
        case Qt::Key_MediaPause: return KeyEvent::KeycodeMediaPause;
        case Qt::Key_MediaStop: return KeyEvent::KeycodeMediaStop;
        case Qt::Key_MediaNext: return KeyEvent::KeycodeMediaNext;
        case Qt::Key_MediaPrevious: return KeyEvent::KeycodeMediaPrevious;
        case Qt::Key_AudioRewind: return KeyEvent::KeycodeMediaRewind;
        case Qt::Key_AudioForward: return KeyEvent::KeycodeMediaFastForward;
        case Qt::Key_BracketLeft:
            if (inTextField) return std::nullopt;
            return KeyEvent::KeycodeMediaRewind;
        case Qt::Key_BracketRight:
            if (inTextField) return std::nullopt;
            return KeyEvent::KeycodeMediaFastForward;
        // Not held back in text fields, so Tab, like the arrow keys, reaches the remote mapping
        // there too.
        case Qt::Key_Tab: return KeyEvent::KeycodeTab;
        case Qt::Key_Z:
            if (inTextField) return std::nullopt;
            return KeyEvent::KeycodeTvZoomMode;
        default: return std::nullopt;
    }
}

}  // namespace Tavro::Platform
