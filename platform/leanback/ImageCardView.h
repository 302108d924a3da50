#pragma once

#include <memory>
#include <string>

#include "platform/leanback/BaseGridView.h"
#include "platform/view/ViewGroup.h"
#include "platform/widget/ImageView.h"

namespace Tavro::Platform {

class Drawable;
class TextView;

// A card of a browse row: the main image at a set size, below it an info area with the title
// and content lines and an optional badge. A focused card grows (focus zoom) and its info area
// lights up; a white frame marks it.
class ImageCardView : public ViewGroup, public FocusZoomable {
public:
    explicit ImageCardView(Context* context = nullptr);

    void SetTitleText(std::string text);
    const std::string& GetTitleText() const;
    void SetContentText(std::string text);
    const std::string& GetContentText() const;
    TextView* GetTitleView() const { return m_title.get(); }
    TextView* GetContentView() const { return m_content.get(); }

    // None shows the placeholder colour.
    void SetMainImage(std::shared_ptr<Drawable> drawable);
    const std::shared_ptr<Drawable>& GetMainImage() const;
    ImageView* GetMainImageView() const { return m_image.get(); }
    // Size of the image area in pixels (280 × 158 until set).
    void SetMainImageDimensions(int width, int height);
    int GetMainImageWidth() const { return m_imageWidth; }
    int GetMainImageHeight() const { return m_imageHeight; }
    void SetMainImageScaleType(ImageView::ScaleType scaleType);
    ImageView::ScaleType GetMainImageScaleType() const;

    // A small image at the end of the content line; none hides it.
    void SetBadgeImage(std::shared_ptr<Drawable> drawable);
    const std::shared_ptr<Drawable>& GetBadgeImage() const;
    ImageView* GetBadgeView() const { return m_badge.get(); }

    void SetFocusZoomEnabled(bool enabled) { m_zoomEnabled = enabled; }
    float CurrentFocusZoom() const override;

protected:
    void OnMeasure(int widthMeasureSpec, int heightMeasureSpec) override;
    void OnLayout(bool changed, int left, int top, int right, int bottom) override;
    void OnFocusChanged(bool gained, int direction) override;

private:
    int InfoHeight() const;

    std::shared_ptr<ImageView> m_image;
    std::shared_ptr<View> m_info;
    std::shared_ptr<TextView> m_title;
    std::shared_ptr<TextView> m_content;
    std::shared_ptr<ImageView> m_badge;
    std::shared_ptr<View> m_frame;
    int m_imageWidth;
    int m_imageHeight;
    bool m_zoomEnabled = true;
};

// A card that is only text (actions, placeholders): a title and an optional second line on a
// rounded surface, lit while focused.
class TextCardView : public ViewGroup, public FocusZoomable {
public:
    explicit TextCardView(Context* context = nullptr);

    void SetTitleText(std::string text);
    const std::string& GetTitleText() const;
    void SetContentText(std::string text);
    const std::string& GetContentText() const;
    TextView* GetTitleView() const { return m_title.get(); }
    TextView* GetContentView() const { return m_content.get(); }
    // Card size in pixels (280 × 158 until set).
    void SetCardDimensions(int width, int height);
    float CurrentFocusZoom() const override;

protected:
    void OnMeasure(int widthMeasureSpec, int heightMeasureSpec) override;
    void OnLayout(bool changed, int left, int top, int right, int bottom) override;
    void OnFocusChanged(bool gained, int direction) override;

private:
    std::shared_ptr<TextView> m_title;
    std::shared_ptr<TextView> m_content;
    std::shared_ptr<View> m_frame;
    int m_width;
    int m_height;
};

}  // namespace Tavro::Platform
