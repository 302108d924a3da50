#pragma once

#include "platform/graphics/Color.h"
#include "platform/view/View.h"

namespace Tavro::Platform {

// A round focusable button with a glyph: the search affordance of a title bar or the speech orb
// of a search bar. It brightens and grows its ring while focused.
class SearchOrbView : public View {
public:
    enum class Glyph { Search, Speech };

    explicit SearchOrbView(Context* context = nullptr, Glyph glyph = Glyph::Search);

    Glyph GetGlyph() const { return m_glyph; }
    void SetOrbColor(ColorInt color) { m_color = color; Invalidate(); }
    ColorInt GetOrbColor() const { return m_color; }

protected:
    void OnMeasure(int widthMeasureSpec, int heightMeasureSpec) override;
    void OnDraw(Canvas& canvas) override;

private:
    Glyph m_glyph;
    ColorInt m_color;
};

}  // namespace Tavro::Platform
