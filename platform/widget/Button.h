#pragma once

#include "platform/widget/TextView.h"

namespace Tavro::Platform {

// A focusable, clickable text with the TV button look (a rounded plate that lights up with focus)
// unless a background is set.
class Button : public TextView {
public:
    explicit Button(Context* context = nullptr);

protected:
    ColorInt DisplayColor() const override;
};

}  // namespace Tavro::Platform
