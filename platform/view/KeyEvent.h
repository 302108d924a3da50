#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Tavro::Platform {

// A key press or release from the remote (or the keyboard mapped onto the remote's keys).
class KeyEvent {
public:
    static constexpr int ActionDown = 0;
    static constexpr int ActionUp = 1;

    static constexpr int KeycodeUnknown = 0;
    static constexpr int KeycodeBack = 4;
    static constexpr int Keycode0 = 7;
    static constexpr int Keycode9 = 16;
    static constexpr int KeycodeDpadUp = 19;
    static constexpr int KeycodeDpadDown = 20;
    static constexpr int KeycodeDpadLeft = 21;
    static constexpr int KeycodeDpadRight = 22;
    static constexpr int KeycodeDpadCenter = 23;
    static constexpr int KeycodeTab = 61;
    static constexpr int KeycodeEnter = 66;
    static constexpr int KeycodeDel = 67;
    static constexpr int KeycodeMenu = 82;
    static constexpr int KeycodeMediaPlayPause = 85;
    static constexpr int KeycodeMediaStop = 86;
    static constexpr int KeycodeMediaNext = 87;
    static constexpr int KeycodeMediaPrevious = 88;
    static constexpr int KeycodeMediaRewind = 89;
    static constexpr int KeycodeMediaFastForward = 90;
    static constexpr int KeycodeButtonA = 96;
    static constexpr int KeycodeMediaPlay = 126;
    static constexpr int KeycodeMediaPause = 127;
    static constexpr int KeycodeNumpadEnter = 160;
    static constexpr int KeycodeTvZoomMode = 255;

    KeyEvent() = default;
    KeyEvent(int action, int keyCode, int repeatCount = 0, std::int64_t downTime = 0, std::int64_t eventTime = 0)
        : m_action(action), m_keyCode(keyCode), m_repeatCount(repeatCount), m_downTime(downTime), m_eventTime(eventTime) {}

    int GetAction() const { return m_action; }
    int GetKeyCode() const { return m_keyCode; }
    int GetRepeatCount() const { return m_repeatCount; }
    // Uptime milliseconds of the first press and of this event.
    std::int64_t GetDownTime() const { return m_downTime; }
    std::int64_t GetEventTime() const { return m_eventTime; }
    bool IsLongPress() const { return m_action == ActionDown && m_repeatCount >= 1; }

    static bool IsConfirmKey(int keyCode) {
        return keyCode == KeycodeDpadCenter || keyCode == KeycodeEnter || keyCode == KeycodeNumpadEnter;
    }
    static bool IsDirectionKey(int keyCode) { return keyCode >= KeycodeDpadUp && keyCode <= KeycodeDpadRight; }
    static bool IsDigitKey(int keyCode) { return keyCode >= Keycode0 && keyCode <= Keycode9; }
    static std::string KeyCodeToString(int keyCode);

    bool operator==(const KeyEvent&) const = default;

private:
    int m_action = ActionDown;
    int m_keyCode = KeycodeUnknown;
    int m_repeatCount = 0;
    std::int64_t m_downTime = 0;
    std::int64_t m_eventTime = 0;
};

// Keyboard → remote key codes. Qt key values (Qt::Key) are passed as plain integers so callers need
// no Qt headers. Inside a text field, Backspace, Space, digits and letters edit the text instead.
class KeyMapping {
public:
    // The remote key code for a keyboard key, or none when the key means nothing to the remote.
    static std::optional<int> FromKeyboard(int qtKey, bool keypad, bool inTextField);
};

}  // namespace Tavro::Platform
