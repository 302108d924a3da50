/*
 * Gives a text view button behaviour and a plate whose colour follows its state. The constructor
 * installs the plate, and DisplayColor picks a text colour to suit it.
 */
#include "platform/widget/Button.h"

#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Drawable.h"
#include "platform/view/Gravity.h"

namespace Tavro::Platform {

namespace {

std::shared_ptr<Drawable> DefaultButtonBackground() {
    auto normal = std::make_shared<GradientDrawable>();
    normal->SetColor(0xFF37474F);
    normal->SetCornerRadius(static_cast<float>(DpToPx(4)));
    auto focused = std::make_shared<GradientDrawable>();
    focused->SetColor(0xFFECEFF1);
    focused->SetCornerRadius(static_cast<float>(DpToPx(4)));
    auto disabled = std::make_shared<GradientDrawable>();
    disabled->SetColor(0xFF263238);
    disabled->SetCornerRadius(static_cast<float>(DpToPx(4)));
    auto states = std::make_shared<StateListDrawable>();
    // Disabled is listed ahead of focused, and the entry with no required state comes last as the
    // fallback.
    states->AddState({StateListDrawable::StateFlag::NotEnabled}, disabled);
    states->AddState({StateListDrawable::StateFlag::Focused}, focused);
    states->AddState({}, normal);
    return states;
}

}  // namespace

Button::Button(Context* context) : TextView(context) {
    SetFocusable(true);
    SetClickable(true);
    SetGravity(Gravity::Center);
    SetTextSize(16);
    SetPadding(DpToPx(16), DpToPx(8), DpToPx(16), DpToPx(8));
    SetMinimumHeight(DpToPx(36));
    SetMinimumWidth(DpToPx(64));
    SetBackground(DefaultButtonBackground());
    // The plate itself shows focus, so the default highlight is turned off.
    SetDefaultFocusHighlightEnabled(false);
}

// Disabled wins over focus. The dark text depends on the background being a StateListDrawable;
// with another kind, the text keeps its current colour when focused.
ColorInt Button::DisplayColor() const {
    if (!IsEnabled()) return 0xFF78909C;
    // The default plate turns light with focus: its text turns dark.
    if (IsFocused() && std::dynamic_pointer_cast<StateListDrawable>(GetBackground())) return 0xFF102027;
    return GetCurrentTextColor();
}

}  // namespace Tavro::Platform
