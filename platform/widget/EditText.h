#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/widget/TextView.h"

namespace Tavro::Platform {

// Input types (class in the low nibble, variations above).
class InputType {
public:
    static constexpr int TypeNull = 0;
    static constexpr int TypeClassText = 0x1;
    static constexpr int TypeClassNumber = 0x2;
    static constexpr int TypeTextVariationEmailAddress = 0x20;
    static constexpr int TypeTextVariationPassword = 0x80;
    static constexpr int TypeTextVariationVisiblePassword = 0x90;
    static constexpr int TypeNumberVariationPassword = 0x10;
    static constexpr int TypeTextFlagMultiLine = 0x20000;
};

// Editor actions raised by Enter in a single-line field.
class EditorInfo {
public:
    static constexpr int ImeNull = 0;
    static constexpr int ImeActionUnspecified = 0;
    static constexpr int ImeActionNone = 1;
    static constexpr int ImeActionGo = 2;
    static constexpr int ImeActionSearch = 3;
    static constexpr int ImeActionSend = 4;
    static constexpr int ImeActionNext = 5;
    static constexpr int ImeActionDone = 6;
    static constexpr int ImeMaskAction = 0xFF;
};

// A single-line (or multi-line) text field. Typed text arrives from the window while it has the
// focus; Backspace deletes, Enter raises the editor action. Password types draw bullets and
// number types accept digits only; a length filter caps the text.
class EditText : public TextView {
public:
    using TextChangedListener = std::function<void(const std::string& text)>;
    using OnEditorActionListener = std::function<bool(TextView& view, int actionId, const KeyEvent* event)>;

    explicit EditText(Context* context = nullptr);

    void SetText(std::string text) override;
    void Append(const std::string& text);
    // Empties the field (listeners hear it).
    void Clear() { SetText(std::string()); }
    void SetHint(std::optional<std::string> hint);
    const std::optional<std::string>& GetHint() const { return m_hint; }
    void SetHintTextColor(ColorInt color) { m_hintColor = color; Invalidate(); }
    void SetInputType(int type);
    int GetInputType() const { return m_inputType; }
    bool IsPasswordType() const;
    // Caps the text at maxLength characters (LengthFilter); none removes the cap.
    void SetMaxLength(std::optional<int> maxLength);
    std::optional<int> GetMaxLength() const { return m_maxLength; }
    void SetImeOptions(int options) { m_imeOptions = options; }
    int GetImeOptions() const { return m_imeOptions; }
    void SetSelection(int index) { (void)index; }
    void SelectAll() {}

    // Runs after each change of the text.
    void AddTextChangedListener(TextChangedListener listener);
    void SetOnEditorActionListener(OnEditorActionListener listener) { m_onEditorAction = std::move(listener); }
    // Raises an editor action as if the keyboard sent it; true when a listener handled it.
    bool OnEditorAction(int actionId);

    bool OnCommitText(const std::string& text) override;
    bool IsTextEditor() const override { return true; }
    bool OnKeyDown(int keyCode, const KeyEvent& event) override;
    bool OnKeyUp(int keyCode, const KeyEvent& event) override;
    // Deletes the last character.
    void DeleteBackward();

protected:
    std::string DisplayText() const override;
    ColorInt DisplayColor() const override;
    void OnDraw(Canvas& canvas) override;

private:
    std::string Filter(const std::string& text) const;
    void NotifyChanged();

    std::optional<std::string> m_hint;
    ColorInt m_hintColor = 0xFF90A4AE;
    int m_inputType = InputType::TypeClassText;
    std::optional<int> m_maxLength;
    int m_imeOptions = 0;
    std::vector<TextChangedListener> m_listeners;
    OnEditorActionListener m_onEditorAction;
    bool m_notifying = false;
};

}  // namespace Tavro::Platform
