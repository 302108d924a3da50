/*
 * Implements the drawables a view paints itself with: plain colours, shapes, bitmaps, and two
 * kinds that hold other drawables. Bounds, state and alpha are set first, then DrawFiltered calls
 * Draw, going through an off-screen layer when a colour filter is set. Drawables that hold others
 * hand bounds to their children during their own Draw, and draw them through DrawFiltered so that
 * each child's own filter still applies.
 */
#include "platform/graphics/Drawable.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "core/Errors.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/view/Gravity.h"

namespace Tavro::Platform {

// Equal bounds return early, so parents can set them on every draw without firing the hook again.
// The field is stored first, so OnBoundsChange already sees the new value through GetBounds.
void Drawable::SetBounds(const Rect& bounds) {
    if (bounds == m_bounds) return;
    m_bounds = bounds;
    OnBoundsChange(bounds);
}

// The result is the subclass's answer, not merely whether the state differs: a drawable that looks
// the same in every state returns false even for a new one.
bool Drawable::SetState(const DrawableState& state) {
    if (state == m_state) return false;
    m_state = state;
    return OnStateChange(state);
}

void Drawable::DrawFiltered(Canvas& canvas) {
    if (!m_colorFilter) {
        Draw(canvas);
        return;
    }
    const Rect b = m_bounds;
    if (b.IsEmpty()) return;
    // The drawable is rendered alone on a transparent layer because source-in works on the alpha
    // already present; applied straight to the canvas it would also tint the background.
    QImage layer(b.Width(), b.Height(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        // Draw uses the drawable's own bounds, so they are shifted to the layer's origin: with
        // bounds starting at (30, 40), that point lands on pixel (0, 0).
        painter.translate(-b.Left, -b.Top);
        Canvas inner(&painter, b.Width(), b.Height());
        Draw(inner);
        // The fill below is in layer coordinates; with the shift still active it would miss part
        // of the layer.
        painter.resetTransform();
        // Source-in keeps the filter colour only where something was drawn, scaled by that alpha:
        // a pixel of alpha 128 under an opaque red filter becomes red at alpha 128.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(layer.rect(), QColor::fromRgba(*m_colorFilter));
    }
    // The inner scope has ended by now, so the painter has finished with the layer before it is
    // drawn.
    canvas.Painter()->drawImage(QPointF(b.Left, b.Top), layer);
}

void ColorDrawable::Draw(Canvas& canvas) {
    const Rect& b = GetBounds();
    // Combines the colour's alpha with the drawable's: 128 and 128 give 128 × 128 / 255 = 64.
    const int alpha = Color::Alpha(m_color) * GetAlpha() / 255;
    canvas.Painter()->fillRect(QRect(b.Left, b.Top, b.Width(), b.Height()),
                               QColor::fromRgba(Color::WithAlpha(m_color, alpha)));
}

// Uses the same product as Draw, so the answer matches what is painted, even where rounding takes
// a faint colour to 0.
int ColorDrawable::GetOpacity() const {
    const int alpha = Color::Alpha(m_color) * GetAlpha() / 255;
    return alpha == 255 ? Opaque : alpha == 0 ? Transparent : Translucent;
}

GradientDrawable::GradientDrawable(Orientation orientation, std::vector<ColorInt> colors)
    : m_orientation(orientation), m_colors(std::move(colors)) {}

void GradientDrawable::Draw(Canvas& canvas) {
    const Rect& b = GetBounds();
    if (b.IsEmpty()) return;
    QPainter* p = canvas.Painter();
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setOpacity(p->opacity() * GetAlpha() / 255.0);
    // Qt centres a stroke on the outline, so the shape shrinks by half the stroke to keep it
    // inside the bounds. A stroke of 4 in a width of 100 gives an outline 96 wide, starting 2 in.
    const double inset = m_strokeWidth / 2.0;
    const QRectF r(b.Left + inset, b.Top + inset, b.Width() - 2 * inset, b.Height() - 2 * inset);
    QBrush brush(Qt::NoBrush);
    // One colour is handled apart because the even spacing below divides by the number of colours
    // less one. With no colours the brush stays empty and only the stroke shows.
    if (m_colors.size() == 1) {
        brush = QBrush(QColor::fromRgba(m_colors[0]));
    } else if (m_colors.size() > 1) {
        QPointF from = r.topLeft(), to = r.bottomLeft();
        switch (m_orientation) {
            case Orientation::BottomTop: from = r.bottomLeft(); to = r.topLeft(); break;
            case Orientation::LeftRight: from = r.topLeft(); to = r.topRight(); break;
            case Orientation::RightLeft: from = r.topRight(); to = r.topLeft(); break;
            default: break;
        }
        QLinearGradient gradient(from, to);
        for (std::size_t i = 0; i < m_colors.size(); ++i) {
            gradient.setColorAt(static_cast<double>(i) / (m_colors.size() - 1), QColor::fromRgba(m_colors[i]));
        }
        brush = QBrush(gradient);
    }
    p->setBrush(brush);
    if (m_strokeWidth > 0) p->setPen(QPen(QColor::fromRgba(m_strokeColor), m_strokeWidth));
    else p->setPen(Qt::NoPen);
    if (m_shape == Shape::Oval) {
        p->drawEllipse(r);
    } else if (m_radius > 0) {
        // The radius is that of the stroke's outer edge: 10 with a stroke of 4 gives the outline a
        // radius of 8. It never drops below 0.
        const double radius = std::max(0.0, m_radius - inset);
        p->drawRoundedRect(r, radius, radius);
    } else {
        p->drawRect(r);
    }
    p->restore();
}

// -1 means no size of its own, which is also the answer once the bitmap is missing or recycled.
int BitmapDrawable::GetIntrinsicWidth() const { return m_bitmap && !m_bitmap->IsRecycled() ? m_bitmap->GetWidth() : -1; }
int BitmapDrawable::GetIntrinsicHeight() const { return m_bitmap && !m_bitmap->IsRecycled() ? m_bitmap->GetHeight() : -1; }

void BitmapDrawable::Draw(Canvas& canvas) {
    if (!m_bitmap || m_bitmap->IsRecycled()) return;
    const Rect& b = GetBounds();
    canvas.Save();
    // Alpha goes in through the canvas opacity, as no paint is passed; Save and Restore confine it
    // to this bitmap.
    canvas.MultiplyAlpha(GetAlpha() / 255.0f);
    canvas.DrawBitmap(*m_bitmap, std::nullopt,
                      RectF{static_cast<float>(b.Left), static_cast<float>(b.Top), static_cast<float>(b.Right),
                            static_cast<float>(b.Bottom)});
    canvas.Restore();
}

LayerDrawable::LayerDrawable(std::vector<std::shared_ptr<Drawable>> layers) {
    for (auto& layer : layers) {
        Layer l;
        l.drawable = std::move(layer);
        m_layers.push_back(std::move(l));
    }
}

const LayerDrawable::Layer& LayerDrawable::At(int index) const {
    if (index < 0 || index >= GetNumberOfLayers()) throw Core::ArgumentOutOfRangeException("index");
    return m_layers[static_cast<std::size_t>(index)];
}
LayerDrawable::Layer& LayerDrawable::At(int index) {
    if (index < 0 || index >= GetNumberOfLayers()) throw Core::ArgumentOutOfRangeException("index");
    return m_layers[static_cast<std::size_t>(index)];
}

std::shared_ptr<Drawable> LayerDrawable::GetDrawable(int index) const { return At(index).drawable; }
void LayerDrawable::SetDrawable(int index, std::shared_ptr<Drawable> drawable) { At(index).drawable = std::move(drawable); InvalidateSelf(); }
void LayerDrawable::SetLayerInset(int index, int left, int top, int right, int bottom) {
    auto& l = At(index);
    l.insetLeft = left; l.insetTop = top; l.insetRight = right; l.insetBottom = bottom;
}
void LayerDrawable::SetLayerSize(int index, int width, int height) {
    auto& l = At(index);
    l.width = width; l.height = height;
}
void LayerDrawable::SetLayerGravity(int index, int gravity) { At(index).gravity = gravity; }
int LayerDrawable::GetLayerGravity(int index) const { return At(index).gravity; }
int LayerDrawable::GetLayerWidth(int index) const { return At(index).width; }
int LayerDrawable::GetLayerHeight(int index) const { return At(index).height; }

// The widest layer wins, insets included: 20 with insets of 5 and 5 counts as 30. An explicit
// layer width beats the drawable's own, layers with neither are skipped, and -1 remains when no
// layer has a size.
int LayerDrawable::GetIntrinsicWidth() const {
    int width = -1;
    for (const auto& l : m_layers) {
        const int w = l.width >= 0 ? l.width : (l.drawable ? l.drawable->GetIntrinsicWidth() : -1);
        if (w >= 0) width = std::max(width, w + l.insetLeft + l.insetRight);
    }
    return width;
}

int LayerDrawable::GetIntrinsicHeight() const {
    int height = -1;
    for (const auto& l : m_layers) {
        const int h = l.height >= 0 ? l.height : (l.drawable ? l.drawable->GetIntrinsicHeight() : -1);
        if (h >= 0) height = std::max(height, h + l.insetTop + l.insetBottom);
    }
    return height;
}

Rect LayerDrawable::LayerBounds(int index, const Rect& bounds) const {
    const auto& l = At(index);
    Rect r{bounds.Left + l.insetLeft, bounds.Top + l.insetTop, bounds.Right - l.insetRight, bounds.Bottom - l.insetBottom};
    // The drawable's own size is used only when a gravity is set; without one, a layer with no
    // explicit size fills the inset rectangle. Width and height are decided separately.
    const int w = l.width >= 0 ? l.width : (l.gravity != 0 && l.drawable ? l.drawable->GetIntrinsicWidth() : -1);
    const int h = l.height >= 0 ? l.height : (l.gravity != 0 && l.drawable ? l.drawable->GetIntrinsicHeight() : -1);
    if (w < 0 && h < 0) return r;
    // A dimension still unknown takes the full inset extent. With bounds 100 wide, insets of 10
    // and only a height set, the width passed is 80.
    return Gravity::Apply(l.gravity == 0 ? Gravity::Fill : l.gravity, w < 0 ? r.Width() : w, h < 0 ? r.Height() : h, r);
}

void LayerDrawable::Draw(Canvas& canvas) {
    for (int i = 0; i < GetNumberOfLayers(); ++i) {
        auto& l = m_layers[static_cast<std::size_t>(i)];
        if (!l.drawable) continue;
        // Bounds must be set before DrawFiltered, which sizes its off-screen layer from them.
        l.drawable->SetBounds(LayerBounds(i, GetBounds()));
        l.drawable->DrawFiltered(canvas);
    }
}

// Draw never applies this drawable's own alpha, so it is passed down, replacing whatever alpha
// each layer had.
void LayerDrawable::SetAlpha(int alpha) {
    Drawable::SetAlpha(alpha);
    for (auto& l : m_layers) {
        if (l.drawable) l.drawable->SetAlpha(alpha);
    }
}

bool LayerDrawable::OnStateChange(const DrawableState& state) {
    bool changed = false;
    for (auto& l : m_layers) {
        // SetState stands on the left so that it runs for every layer; the other way round, the
        // first change would short-circuit and leave later layers in the old state.
        if (l.drawable) changed = l.drawable->SetState(state) || changed;
    }
    return changed;
}

void StateListDrawable::AddState(std::vector<StateFlag> states, std::shared_ptr<Drawable> drawable) {
    m_states.emplace_back(std::move(states), std::move(drawable));
}

// Entries are tried in the order they were added, so specific ones must come before general ones:
// an entry with an empty list hides all that follow. Returns null when nothing matches, and then
// nothing is drawn.
std::shared_ptr<Drawable> StateListDrawable::Current() const {
    const auto& s = GetState();
    for (const auto& [flags, drawable] : m_states) {
        bool match = true;
        for (auto flag : flags) {
            switch (flag) {
                case StateFlag::Focused: match = match && s.Focused; break;
                case StateFlag::Pressed: match = match && s.Pressed; break;
                case StateFlag::Enabled: match = match && s.Enabled; break;
                case StateFlag::Selected: match = match && s.Selected; break;
                case StateFlag::Checked: match = match && s.Checked; break;
                case StateFlag::NotFocused: match = match && !s.Focused; break;
                case StateFlag::NotEnabled: match = match && !s.Enabled; break;
            }
        }
        if (match) return drawable;
    }
    return nullptr;
}

void StateListDrawable::Draw(Canvas& canvas) {
    if (auto current = Current()) {
        // The chosen drawable can differ from one draw to the next, so it receives the current
        // bounds and alpha each time.
        current->SetBounds(GetBounds());
        current->SetAlpha(GetAlpha());
        current->DrawFiltered(canvas);
    }
}

int StateListDrawable::GetIntrinsicWidth() const {
    auto current = Current();
    return current ? current->GetIntrinsicWidth() : -1;
}
int StateListDrawable::GetIntrinsicHeight() const {
    auto current = Current();
    return current ? current->GetIntrinsicHeight() : -1;
}

// Any state change may select another entry, so a redraw is asked for without comparing the old
// choice with the new.
bool StateListDrawable::OnStateChange(const DrawableState&) { return true; }

}  // namespace Tavro::Platform
