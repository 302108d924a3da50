#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Rect.h"

namespace Tavro::Platform {

class Bitmap;
class Canvas;

// The state a view passes to its drawables before drawing them.
struct DrawableState {
    bool Focused = false;
    bool Pressed = false;
    bool Enabled = true;
    bool Selected = false;
    bool Checked = false;
    bool operator==(const DrawableState&) const = default;
};

// Something that can be drawn into bounds: colours, shapes, bitmaps, layers or custom drawing.
class Drawable : public std::enable_shared_from_this<Drawable> {
public:
    // Opacity answers (PixelFormat values).
    static constexpr int Unknown = 0;
    static constexpr int Translucent = -3;
    static constexpr int Transparent = -2;
    static constexpr int Opaque = -1;

    virtual ~Drawable() = default;

    virtual void Draw(Canvas& canvas) = 0;

    void SetBounds(int left, int top, int right, int bottom) { SetBounds(Rect{left, top, right, bottom}); }
    void SetBounds(const Rect& bounds);
    const Rect& GetBounds() const { return m_bounds; }
    virtual int GetIntrinsicWidth() const { return -1; }
    virtual int GetIntrinsicHeight() const { return -1; }

    // 0..255; built-in drawables multiply it into what they draw.
    virtual void SetAlpha(int alpha) { m_alpha = std::clamp(alpha, 0, 255); InvalidateSelf(); }
    virtual int GetAlpha() const { return m_alpha; }
    // Tints everything drawn with the colour (source-in); none clears.
    virtual void SetColorFilter(std::optional<ColorInt> color) { m_colorFilter = color; InvalidateSelf(); }
    const std::optional<ColorInt>& GetColorFilter() const { return m_colorFilter; }
    void SetTint(ColorInt color) { SetColorFilter(color); }
    virtual int GetOpacity() const { return Translucent; }

    // True when the new state changed how it draws.
    bool SetState(const DrawableState& state);
    const DrawableState& GetState() const { return m_state; }

    // Whoever shows the drawable (a view) is told when it must be drawn again.
    void SetCallback(std::function<void()> invalidate) { m_invalidate = std::move(invalidate); }
    void InvalidateSelf() const { if (m_invalidate) m_invalidate(); }

    // Drawables here are not shared between views in a way that needs copies.
    std::shared_ptr<Drawable> Mutate() { return shared_from_this(); }

    // Draws with the colour filter applied (views call this rather than Draw).
    void DrawFiltered(Canvas& canvas);

protected:
    virtual void OnBoundsChange(const Rect&) {}
    virtual bool OnStateChange(const DrawableState&) { return false; }

private:
    Rect m_bounds;
    int m_alpha = 255;
    std::optional<ColorInt> m_colorFilter;
    DrawableState m_state;
    std::function<void()> m_invalidate;
};

class ColorDrawable : public Drawable {
public:
    explicit ColorDrawable(ColorInt color = Color::Transparent) : m_color(color) {}
    ColorInt GetColor() const { return m_color; }
    void SetColor(ColorInt color) { m_color = color; InvalidateSelf(); }
    void Draw(Canvas& canvas) override;
    int GetOpacity() const override;

private:
    ColorInt m_color;
};

// A rectangle (with optional rounded corners) or an oval: solid fill or gradient, and a stroke.
class GradientDrawable : public Drawable {
public:
    enum class Shape { Rectangle = 0, Oval = 1 };
    enum class Orientation { TopBottom, BottomTop, LeftRight, RightLeft };

    GradientDrawable() = default;
    GradientDrawable(Orientation orientation, std::vector<ColorInt> colors);

    void SetShape(Shape shape) { m_shape = shape; InvalidateSelf(); }
    Shape GetShape() const { return m_shape; }
    void SetColor(ColorInt color) { m_colors = {color}; InvalidateSelf(); }
    std::optional<ColorInt> GetColor() const { return m_colors.size() == 1 ? std::optional(m_colors[0]) : std::nullopt; }
    void SetColors(std::vector<ColorInt> colors) { m_colors = std::move(colors); InvalidateSelf(); }
    const std::vector<ColorInt>& GetColors() const { return m_colors; }
    void SetOrientation(Orientation orientation) { m_orientation = orientation; InvalidateSelf(); }
    void SetCornerRadius(float radius) { m_radius = radius; InvalidateSelf(); }
    float GetCornerRadius() const { return m_radius; }
    void SetStroke(int widthPx, ColorInt color) { m_strokeWidth = widthPx; m_strokeColor = color; InvalidateSelf(); }
    int GetStrokeWidth() const { return m_strokeWidth; }
    ColorInt GetStrokeColor() const { return m_strokeColor; }
    void SetSize(int width, int height) { m_width = width; m_height = height; }
    int GetIntrinsicWidth() const override { return m_width; }
    int GetIntrinsicHeight() const override { return m_height; }
    void Draw(Canvas& canvas) override;

private:
    Shape m_shape = Shape::Rectangle;
    Orientation m_orientation = Orientation::TopBottom;
    std::vector<ColorInt> m_colors;
    float m_radius = 0;
    int m_strokeWidth = 0;
    ColorInt m_strokeColor = Color::Transparent;
    int m_width = -1, m_height = -1;
};

class BitmapDrawable : public Drawable {
public:
    explicit BitmapDrawable(std::shared_ptr<Bitmap> bitmap) : m_bitmap(std::move(bitmap)) {}
    const std::shared_ptr<Bitmap>& GetBitmap() const { return m_bitmap; }
    int GetIntrinsicWidth() const override;
    int GetIntrinsicHeight() const override;
    void Draw(Canvas& canvas) override;

private:
    std::shared_ptr<Bitmap> m_bitmap;
};

// Layers drawn in order, each with its insets, and optionally a fixed size placed by gravity.
class LayerDrawable : public Drawable {
public:
    explicit LayerDrawable(std::vector<std::shared_ptr<Drawable>> layers);
    int GetNumberOfLayers() const { return static_cast<int>(m_layers.size()); }
    std::shared_ptr<Drawable> GetDrawable(int index) const;
    void SetDrawable(int index, std::shared_ptr<Drawable> drawable);
    void SetLayerInset(int index, int left, int top, int right, int bottom);
    void SetLayerSize(int index, int width, int height);
    void SetLayerGravity(int index, int gravity);
    int GetLayerGravity(int index) const;
    int GetLayerWidth(int index) const;
    int GetLayerHeight(int index) const;
    int GetIntrinsicWidth() const override;
    int GetIntrinsicHeight() const override;
    void Draw(Canvas& canvas) override;
    void SetAlpha(int alpha) override;

    // Where layer index lands inside bounds.
    Rect LayerBounds(int index, const Rect& bounds) const;

protected:
    bool OnStateChange(const DrawableState& state) override;

private:
    struct Layer {
        std::shared_ptr<Drawable> drawable;
        int insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;
        int width = -1, height = -1;
        int gravity = 0;
    };
    const Layer& At(int index) const;
    Layer& At(int index);
    std::vector<Layer> m_layers;
};

// Picks the first drawable whose required states all hold (an empty list matches anything).
class StateListDrawable : public Drawable {
public:
    enum class StateFlag { Focused, Pressed, Enabled, Selected, Checked, NotFocused, NotEnabled };
    void AddState(std::vector<StateFlag> states, std::shared_ptr<Drawable> drawable);
    std::shared_ptr<Drawable> Current() const;
    void Draw(Canvas& canvas) override;
    int GetIntrinsicWidth() const override;
    int GetIntrinsicHeight() const override;

protected:
    bool OnStateChange(const DrawableState& state) override;

private:
    std::vector<std::pair<std::vector<StateFlag>, std::shared_ptr<Drawable>>> m_states;
};

}  // namespace Tavro::Platform
