/*
 * Implements an editable text field on top of TextView. Committed text, digit keys and Backspace
 * all end in SetText, which filters the value, drops it if nothing changed, and otherwise stores
 * it and tells the listeners. Drawing goes through DisplayText and DisplayColor, which swap in the
 * hint or bullets without touching the stored text.
 */
#include "platform/widget/EditText.h"

#include <QPainter>
#include <QString>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Drawable.h"
#include "platform/view/Gravity.h"

namespace Tavro::Platform {

namespace {

std::shared_ptr<Drawable> DefaultFieldBackground() {
    auto normal = std::make_shared<GradientDrawable>();
    normal->SetColor(0xFF263238);
    normal->SetCornerRadius(static_cast<float>(DpToPx(4)));
    normal->SetStroke(std::max(1, DpToPx(1)), 0xFF546E7A);
    auto focused = std::make_shared<GradientDrawable>();
    focused->SetColor(0xFF263238);
    focused->SetCornerRadius(static_cast<float>(DpToPx(4)));
    focused->SetStroke(std::max(2, DpToPx(2)), 0xFFFFFFFF);
    auto states = std::make_shared<StateListDrawable>();
    states->AddState({StateListDrawable::StateFlag::Focused}, focused);
    states->AddState({}, normal);
    return states;
}

}  // namespace

EditText::EditText(Context* context) : TextView(context) {
    SetFocusable(true);
    SetFocusableInTouchMode(true);
    SetSingleLine(true);
    SetTextSize(18);
    SetGravity(Gravity::Left | Gravity::CenterVertical);
    SetPadding(DpToPx(12), DpToPx(8), DpToPx(12), DpToPx(8));
    SetMinimumHeight(DpToPx(40));
    SetMinimumWidth(DpToPx(160));
    SetBackground(DefaultFieldBackground());
    SetDefaultFocusHighlightEnabled(false);
}

// Splits the type into class and variation. 0x81 gives class 0x1 and variation 0x80, a text
// password; 0x12 gives class 0x2 and variation 0x10, a number password. 0x91 gives 0x90, the
// visible password, and returns false. The multi-line flag lies outside both masks.
bool EditText::IsPasswordType() const {
    const int cls = m_inputType & 0xF;
    const int variation = m_inputType & 0xFF0;
    if (cls == InputType::TypeClassText) return variation == InputType::TypeTextVariationPassword;
    if (cls == InputType::TypeClassNumber) return variation == InputType::TypeNumberVariationPassword;
    return false;
}

void EditText::SetInputType(int type) {
    m_inputType = type;
    SetSingleLine((type & InputType::TypeTextFlagMultiLine) == 0);
    Invalidate();
}

void EditText::SetHint(std::optional<std::string> hint) {
    m_hint = std::move(hint);
    RequestLayout();
}

void EditText::SetMaxLength(std::optional<int> maxLength) {
    m_maxLength = maxLength;
    // Runs the current text through the filter again to cut it to the new cap. Lifting the cap
    // needs no such pass.
    if (m_maxLength) SetText(m_text);
}

// Drops non-digits before applying the cap, so they don't use up the length: "a1b2c3" with a cap
// of 2 becomes "123", then "12". The length is counted in UTF-16 units, and a negative cap empties
// the text.
std::string EditText::Filter(const std::string& text) const {
    QString q = QString::fromStdString(text);
    if ((m_inputType & 0xF) == InputType::TypeClassNumber) {
        QString digits;
        for (QChar c : q) {
            if (c.isDigit()) digits += c;
        }
        q = digits;
    }
    if (m_maxLength && q.size() > *m_maxLength) q.truncate(std::max(0, *m_maxLength));
    return q.toStdString();
}

void EditText::SetText(std::string text) {
    text = Filter(text);
    // Compares after filtering, so rejected input raises no notification. It also ends the
    // recursion when a listener sets the same text again.
    if (text == m_text) return;
    m_text = std::move(text);
    RequestLayout();
    Invalidate();
    NotifyChanged();
}

void EditText::Append(const std::string& text) { SetText(m_text + text); }

void EditText::AddTextChangedListener(TextChangedListener listener) {
    if (listener) m_listeners.push_back(std::move(listener));
}

// Works on copies, because a listener may add another listener or change the text. One added
// during the loop first hears the next change. The lock keeps a shared field alive while listeners
// run and gives null, without throwing, if the field isn't shared.
void EditText::NotifyChanged() {
    auto keepAlive = weak_from_this().lock();
    auto listeners = m_listeners;
    const std::string text = m_text;
    for (auto& listener : listeners) listener(text);
}

bool EditText::OnEditorAction(int actionId) {
    auto keepAlive = weak_from_this().lock();
    if (m_onEditorAction) {
        auto listener = m_onEditorAction;
        if (listener(*this, actionId, nullptr)) return true;
    }
    if (actionId == EditorInfo::ImeActionNext) {
        // Next also counts as handled when the view below takes the focus.
        if (View* next = FocusSearch(FocusDown)) return next->RequestFocus(FocusDown);
    }
    return false;
}

bool EditText::OnCommitText(const std::string& text) {
    if (!IsEnabled()) return false;
    std::string clean;
    for (char c : text) {
        // The cast to unsigned matters: UTF-8 bytes from 0x80 up would be negative as signed char
        // and would be dropped as control characters. "a\nb" is committed as "ab".
        if (c != '\n' && c != '\r' && c != '\t' && static_cast<unsigned char>(c) >= 0x20) clean.push_back(c);
    }
    if (clean.empty()) return false;
    Append(clean);
    return true;
}

void EditText::DeleteBackward() {
    QString q = QString::fromStdString(m_text);
    if (q.isEmpty()) return;
    // A character outside the basic plane takes two UTF-16 units; removing just one would leave
    // half a surrogate pair.
    q.chop(q.size() >= 2 && q[q.size() - 1].isLowSurrogate() ? 2 : 1);
    SetText(q.toStdString());
}

bool EditText::OnKeyDown(int keyCode, const KeyEvent& event) {
    if (!IsEnabled()) return false;
    if (KeyEvent::IsDigitKey(keyCode)) {
        Append(std::string(1, static_cast<char>('0' + (keyCode - KeyEvent::Keycode0))));
        return true;
    }
    if (keyCode == KeyEvent::KeycodeDel) {
        DeleteBackward();
        return true;
    }
    // Consumes the press so that OnKeyUp can raise the editor action on release.
    if (KeyEvent::IsConfirmKey(keyCode) && IsSingleLine()) return true;
    return TextView::OnKeyDown(keyCode, event);
}

bool EditText::OnKeyUp(int keyCode, const KeyEvent& event) {
    if (KeyEvent::IsConfirmKey(keyCode) && IsSingleLine() && IsEnabled()) {
        // Keeps the low byte, the action, and drops higher flag bits: 0x105 gives 5, Next. With no
        // action set, Done is raised.
        const int action = m_imeOptions & EditorInfo::ImeMaskAction;
        OnEditorAction(action == EditorInfo::ImeActionUnspecified ? EditorInfo::ImeActionDone : action);
        return true;
    }
    return TextView::OnKeyUp(keyCode, event);
}

std::string EditText::DisplayText() const {
    if (m_text.empty()) return m_hint.value_or(std::string());
    if (IsPasswordType()) {
        std::string bullets;
        // Counts UTF-16 units rather than bytes, so "é" shows one bullet although it takes two
        // bytes in UTF-8.
        const auto count = QString::fromStdString(m_text).size();
        for (qsizetype i = 0; i < count; ++i) bullets += "\u2022";
        return bullets;
    }
    return m_text;
}

ColorInt EditText::DisplayColor() const {
    if (m_text.empty()) return m_hintColor;
    return IsEnabled() ? GetCurrentTextColor() : 0xFF78909C;
}

void EditText::OnDraw(Canvas& canvas) {
    TextView::OnDraw(canvas);
    if (!IsFocused() || !IsEnabled()) return;
    // A caret after the text.
    QPainter* p = canvas.Painter();
    // Rebuilds the font from the view's family, size and letter spacing to measure where the text
    // ends. Adding 0.5 rounds the size, so 17.6 becomes 18.
    QFont font(QString::fromStdString(GetTypeface().Family));
    font.setPixelSize(std::max(1, static_cast<int>(GetTextSize() + 0.5f)));
    if (GetLetterSpacing() != 0.0f) font.setLetterSpacing(QFont::AbsoluteSpacing, GetLetterSpacing() * GetTextSize());
    const QFontMetricsF metrics(font);
    // Measures what is drawn, so a password is measured as bullets. An empty field counts as zero
    // width, which keeps the caret off the end of the hint.
    const QString shown = m_text.empty() ? QString() : QString::fromStdString(DisplayText());
    const int innerW = GetWidth() - GetPaddingLeft() - GetPaddingRight();
    double x = GetPaddingLeft();
    const double width = metrics.horizontalAdvance(shown);
    switch (GetGravity() & Gravity::HorizontalGravityMask) {
        // Half the free space plus the text width: with 100 inside and text of 40, the caret lands
        // 30 + 40 = 70 past the left padding.
        case Gravity::CenterHorizontal: x += (innerW - width) / 2.0 + width; break;
        case Gravity::Right & Gravity::HorizontalGravityMask: x += innerW; break;
        default: x += width; break;
    }
    const double h = metrics.height();
    const double y = (GetHeight() - h) / 2.0;
    p->setPen(QPen(QColor::fromRgba(GetCurrentTextColor()), std::max(1, DpToPx(1.5f))));
    p->drawLine(QPointF(x + 1, y), QPointF(x + 1, y + h));
}

}  // namespace Tavro::Platform
