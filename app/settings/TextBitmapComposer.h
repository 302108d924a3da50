#pragma once

#include <string>

#include "core/settingobjects/SubtitleStyle.h"
#include "platform/graphics/Paint.h"
#include "platform/view/View.h"

namespace Tavro::App {

// The live preview of the subtitle style: one sample line drawn as the style makes it look, over
// a backdrop whose left half is bright and whose right half is dark. Drawn straight onto the
// view's canvas; the paints are made once.
class TextBitmapComposer : public Platform::View {
public:
    static constexpr float ReferenceHeight = 1080.0f;
    static constexpr float BottomMargin = 0.058f;
    static constexpr float BoxSidePadding = 0.2f;
    static constexpr float BoxBelowBaseline = 0.3f;
    static constexpr float ShadowOffset = 0.042f;
    static constexpr float OutlineDivisor = 40.0f;

    explicit TextBitmapComposer(Platform::Context* context);

    // Keeps the style and the text and redraws the view.
    void Render(const Core::SubtitleStyle& style, std::string text);

    const Core::SubtitleStyle& Style() const { return m_style; }
    const std::string& Text() const { return m_text; }

    // The view keeps 16:9 and is at most this wide; narrower when its parent has less room.
    void SetMaxWidth(int px);

    void OnDraw(Platform::Canvas& canvas) override;

protected:
    void OnMeasure(int widthMeasureSpec, int heightMeasureSpec) override;

private:
    void DrawBackdrop(Platform::Canvas& canvas, float width, float height);

    Platform::Paint m_fill;
    Platform::Paint m_outline;
    Platform::Paint m_shadow;
    Platform::Paint m_box;
    Platform::Paint m_backdrop;
    Core::SubtitleStyle m_style = Core::SubtitleStyle::Default();
    std::string m_text;
    int m_maxWidth = 0;
};

}  // namespace Tavro::App
