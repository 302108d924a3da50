/*
 * Holds one drawable and draws it into the padded area of the view. The bitmap and resource
 * setters both end in SetImageDrawable, which also handles the change callback and asks for a new
 * layout. OnMeasure takes the size from the drawable, while ImageRect works out the placement from
 * the final view size and the scale type, and OnDraw paints into that rectangle, through a
 * separate layer when a tint is set.
 */
#include "platform/widget/ImageView.h"

#include <QImage>
#include <QPainter>

#include "platform/content/Resources.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Drawable.h"

namespace Tavro::Platform {

ImageView::ImageView(Context* context) : View(context) {}

void ImageView::SetImageDrawable(std::shared_ptr<Drawable> drawable) {
    if (drawable == m_drawable) return;
    // The old drawable may live on elsewhere, so its callback is removed to stop it from
    // invalidating this view.
    if (m_drawable) m_drawable->SetCallback(nullptr);
    m_drawable = std::move(drawable);
    if (m_drawable) {
        // The weak pointer lets the drawable outlive the view without keeping it alive. It is
        // filled only if a shared_ptr already owns the view at this point.
        std::weak_ptr<View> weak = weak_from_this();
        m_drawable->SetCallback([weak] {
            if (auto self = weak.lock()) self->Invalidate();
        });
    }
    RequestLayout();
    Invalidate();
}

void ImageView::SetImageBitmap(std::shared_ptr<Bitmap> bitmap) {
    SetImageDrawable(bitmap ? std::make_shared<BitmapDrawable>(std::move(bitmap)) : nullptr);
}

void ImageView::SetImageResource(int resourceId) {
    SetImageDrawable(resourceId == 0 ? nullptr : Resources::Instance().GetDrawable(resourceId));
}

void ImageView::SetScaleType(ScaleType scaleType) {
    // Measuring does not depend on the scale type, so a redraw is enough.
    m_scaleType = scaleType;
    Invalidate();
}

void ImageView::SetColorFilter(std::optional<ColorInt> color) {
    m_tint = color;
    Invalidate();
}

void ImageView::SetImageAlpha(int alpha) {
    m_imageAlpha = std::clamp(alpha, 0, 255);
    Invalidate();
}

void ImageView::OnMeasure(int widthMeasureSpec, int heightMeasureSpec) {
    // A negative intrinsic size counts as 0, leaving padding and the minimum size to decide.
    int w = m_drawable ? std::max(0, m_drawable->GetIntrinsicWidth()) : 0;
    int h = m_drawable ? std::max(0, m_drawable->GetIntrinsicHeight()) : 0;
    w += GetPaddingLeft() + GetPaddingRight();
    h += GetPaddingTop() + GetPaddingBottom();
    int width = ResolveSize(std::max(w, GetMinimumWidth()), widthMeasureSpec);
    int height = ResolveSize(std::max(h, GetMinimumHeight()), heightMeasureSpec);
    if (m_adjustViewBounds && m_drawable && m_drawable->GetIntrinsicWidth() > 0 && m_drawable->GetIntrinsicHeight() > 0) {
        const double aspect = static_cast<double>(m_drawable->GetIntrinsicWidth()) / m_drawable->GetIntrinsicHeight();
        // One free dimension follows the other by the drawable's aspect: a 400 by 200 drawable has
        // aspect 2, so a width of 300 asks for a height of 150. Height is adjusted first if it is
        // free, width only when height is exact. With both exact, neither changes.
        if (MeasureSpec::GetMode(heightMeasureSpec) != MeasureSpec::Exactly) {
            height = ResolveSize(static_cast<int>(width / aspect), heightMeasureSpec);
        } else if (MeasureSpec::GetMode(widthMeasureSpec) != MeasureSpec::Exactly) {
            width = ResolveSize(static_cast<int>(height * aspect), widthMeasureSpec);
        }
    }
    SetMeasuredDimension(width, height);
}

RectF ImageView::ImageRect() const {
    const float left = static_cast<float>(GetPaddingLeft());
    const float top = static_cast<float>(GetPaddingTop());
    const float vw = static_cast<float>(GetWidth() - GetPaddingLeft() - GetPaddingRight());
    const float vh = static_cast<float>(GetHeight() - GetPaddingTop() - GetPaddingBottom());
    const float iw = m_drawable ? static_cast<float>(m_drawable->GetIntrinsicWidth()) : -1.0f;
    const float ih = m_drawable ? static_cast<float>(m_drawable->GetIntrinsicHeight()) : -1.0f;
    // Without a usable intrinsic size there is no ratio to keep, so the drawable fills the padded
    // area as with FitXY.
    if (iw <= 0 || ih <= 0 || m_scaleType == ScaleType::FitXY) return {left, top, left + vw, top + vh};
    float scale = 1.0f;
    switch (m_scaleType) {
        // The larger ratio covers the area: a 100 by 100 image in 200 by 100 scales by 2 to 200 by
        // 200, and centring puts its top 50 above the area.
        case ScaleType::CenterCrop: scale = std::max(vw / iw, vh / ih); break;
        // The cap of 1 means a small image is not enlarged.
        case ScaleType::CenterInside: scale = std::min(1.0f, std::min(vw / iw, vh / ih)); break;
        case ScaleType::Center:
        case ScaleType::Matrix: scale = 1.0f; break;
        default: scale = std::min(vw / iw, vh / ih); break;
    }
    const float w = iw * scale, h = ih * scale;
    float x = left + (vw - w) / 2, y = top + (vh - h) / 2;
    if (m_scaleType == ScaleType::FitStart || m_scaleType == ScaleType::Matrix) {
        x = left;
        y = top;
    } else if (m_scaleType == ScaleType::FitEnd) {
        x = left + vw - w;
        y = top + vh - h;
    }
    return {x, y, x + w, y + h};
}

void ImageView::OnDraw(Canvas& canvas) {
    if (!m_drawable) return;
    const RectF r = ImageRect();
    QPainter* p = canvas.Painter();
    // CenterCrop and unscaled images can reach past the padded area; the clip cuts them off there.
    p->setClipRect(QRect(GetPaddingLeft(), GetPaddingTop(), GetWidth() - GetPaddingLeft() - GetPaddingRight(),
                         GetHeight() - GetPaddingTop() - GetPaddingBottom()));
    // Multiplying keeps whatever opacity the painter already carries.
    p->setOpacity(p->opacity() * m_imageAlpha / 255.0);
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    const Rect bounds{static_cast<int>(r.Left), static_cast<int>(r.Top), static_cast<int>(r.Right + 0.5f),
                      static_cast<int>(r.Bottom + 0.5f)};
    m_drawable->SetBounds(bounds);
    if (!m_tint) {
        m_drawable->DrawFiltered(canvas);
        return;
    }
    // An empty size would give a null QImage, which cannot be painted on.
    if (bounds.IsEmpty()) return;
    // Source-in keeps the tint only where the destination has alpha. On a layer of its own that is
    // the image's shape; on the canvas it would include what was drawn before.
    QImage layer(bounds.Width(), bounds.Height(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.translate(-bounds.Left, -bounds.Top);
        Canvas inner(&lp, bounds.Width(), bounds.Height());
        m_drawable->DrawFiltered(inner);
        // Without the reset the fill would be shifted by the bounds offset and miss part of the
        // layer.
        lp.resetTransform();
        lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        lp.fillRect(layer.rect(), QColor::fromRgba(*m_tint));
    }
    p->drawImage(QPointF(bounds.Left, bounds.Top), layer);
}

}  // namespace Tavro::Platform
