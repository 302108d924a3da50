#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/view/View.h"

namespace Tavro::Platform {

class Bitmap;
class Drawable;

// Shows a drawable or a bitmap, scaled by the scale type, optionally tinted.
class ImageView : public View {
public:
    enum class ScaleType { Matrix, FitXY, FitStart, FitCenter, FitEnd, Center, CenterCrop, CenterInside };

    explicit ImageView(Context* context = nullptr);

    void SetImageDrawable(std::shared_ptr<Drawable> drawable);
    void SetImageBitmap(std::shared_ptr<Bitmap> bitmap);
    // A resource id (system drawables included); 0 clears.
    void SetImageResource(int resourceId);
    const std::shared_ptr<Drawable>& GetDrawable() const { return m_drawable; }
    void SetScaleType(ScaleType scaleType);
    ScaleType GetScaleType() const { return m_scaleType; }
    void SetAdjustViewBounds(bool adjust) { m_adjustViewBounds = adjust; RequestLayout(); }
    // Tints the image (source-in); none clears the tint.
    void SetColorFilter(std::optional<ColorInt> color);
    void SetImageTint(std::optional<ColorInt> color) { SetColorFilter(color); }
    void ClearColorFilter() { SetColorFilter(std::nullopt); }
    const std::optional<ColorInt>& GetColorFilter() const { return m_tint; }
    void SetImageAlpha(int alpha);

    // Where the image lands inside the view for the current scale type.
    RectF ImageRect() const;

protected:
    void OnMeasure(int widthMeasureSpec, int heightMeasureSpec) override;
    void OnDraw(Canvas& canvas) override;

private:
    std::shared_ptr<Drawable> m_drawable;
    ScaleType m_scaleType = ScaleType::FitCenter;
    bool m_adjustViewBounds = false;
    std::optional<ColorInt> m_tint;
    int m_imageAlpha = 255;
};

}  // namespace Tavro::Platform
