/*
 * Builds two focusable cards out of child views: one with an image above an info area, one with
 * only text. The set dimensions, not the parent's measure specs, decide how big a card asks to be.
 * Measuring runs first, because layout places the text lines by the heights measured there. A
 * focus change recolours the surface, shows or hides the frame and then has a surrounding grid lay
 * the card out again, since the zoom factor depends on focus.
 */
#include "platform/leanback/ImageCardView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Drawable.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform {

namespace {

constexpr int DefaultCardWidth = 280;
constexpr int DefaultCardHeight = 158;

// The fill is transparent so that the card shows through the frame, and the stroke is never
// thinner than 2 pixels, even where DpToPx(2) gives less. It starts hidden; the focus handlers
// switch it.
std::shared_ptr<View> MakeFocusFrame(Context* context) {
    auto frame = std::make_shared<View>(context);
    auto stroke = std::make_shared<GradientDrawable>();
    stroke->SetColor(Color::Transparent);
    stroke->SetStroke(std::max(2, DpToPx(2)), LeanbackStyle::FocusFrame);
    stroke->SetCornerRadius(static_cast<float>(DpToPx(3)));
    frame->SetBackground(stroke);
    frame->SetVisibility(View::Invisible);
    return frame;
}

// A line is at least 1.3 times its text size high, so a text that measures to little or nothing
// still takes up room: size 20 gives at least 26.
int LineHeight(const TextView& view) {
    return std::max(view.GetMeasuredHeight(), static_cast<int>(std::ceil(view.GetTextSize() * 1.3f)));
}

// The width is an upper limit, clamped at 0 because a card narrower than its padding would give a
// negative value. The height is left open so that the text reports what it needs.
void MeasureLine(TextView& view, int width) {
    view.Measure(MeasureSpec::MakeMeasureSpec(std::max(0, width), MeasureSpec::AtMost),
                 MeasureSpec::MakeMeasureSpec(0, MeasureSpec::Unspecified));
}

float ZoomFor(const View& view, bool enabled) {
    return enabled && view.IsFocused() ? LeanbackStyle::CardFocusZoom : 1.0f;
}

// The cast yields null when the card has no parent or sits in another kind of container, and then
// nothing happens.
void TellGrid(View& view) {
    if (auto* grid = dynamic_cast<BaseGridView*>(view.GetParent())) grid->RelayoutChild(&view);
}

}  // namespace

// ---- ImageCardView ----

ImageCardView::ImageCardView(Context* context)
    : ViewGroup(context),
      m_image(std::make_shared<ImageView>(context)),
      m_info(std::make_shared<View>(context)),
      m_title(std::make_shared<TextView>(context)),
      m_content(std::make_shared<TextView>(context)),
      m_badge(std::make_shared<ImageView>(context)),
      m_frame(MakeFocusFrame(context)),
      m_imageWidth(DefaultCardWidth),
      m_imageHeight(DefaultCardHeight) {
    SetFocusable(true);
    SetFocusableInTouchMode(true);
    m_image->SetScaleType(ImageView::ScaleType::CenterCrop);
    m_image->SetBackgroundColor(LeanbackStyle::CardPlaceholder);
    m_info->SetBackgroundColor(LeanbackStyle::CardInfo);
    m_title->SetTextSize(15);
    m_title->SetTextColor(LeanbackStyle::PrimaryText);
    m_title->SetMaxLines(1);
    m_title->SetSingleLine(true);
    m_title->SetEllipsize(TruncateAt::End);
    m_content->SetTextSize(12);
    m_content->SetTextColor(LeanbackStyle::SecondaryText);
    m_content->SetMaxLines(1);
    m_content->SetSingleLine(true);
    m_content->SetEllipsize(TruncateAt::End);
    m_badge->SetScaleType(ImageView::ScaleType::FitCenter);
    m_badge->SetVisibility(Gone);
    // Children are added from back to front: the info surface comes before the texts on it, and
    // the frame is last so that it lies over the image and the info area.
    AddView(m_image);
    AddView(m_info);
    AddView(m_title);
    AddView(m_content);
    AddView(m_badge);
    AddView(m_frame);
}

void ImageCardView::SetTitleText(std::string text) { m_title->SetText(std::move(text)); }
const std::string& ImageCardView::GetTitleText() const { return m_title->GetText(); }
void ImageCardView::SetContentText(std::string text) { m_content->SetText(std::move(text)); }
const std::string& ImageCardView::GetContentText() const { return m_content->GetText(); }

void ImageCardView::SetMainImage(std::shared_ptr<Drawable> drawable) { m_image->SetImageDrawable(std::move(drawable)); }
const std::shared_ptr<Drawable>& ImageCardView::GetMainImage() const { return m_image->GetDrawable(); }

void ImageCardView::SetMainImageDimensions(int width, int height) {
    // At least 1, because OnLayout divides by the image width.
    m_imageWidth = std::max(1, width);
    m_imageHeight = std::max(1, height);
    RequestLayout();
}

void ImageCardView::SetMainImageScaleType(ImageView::ScaleType scaleType) { m_image->SetScaleType(scaleType); }
ImageView::ScaleType ImageCardView::GetMainImageScaleType() const { return m_image->GetScaleType(); }

void ImageCardView::SetBadgeImage(std::shared_ptr<Drawable> drawable) {
    // The visibility must be set before the next line moves the pointer away; afterwards the test
    // would find it empty.
    m_badge->SetVisibility(drawable ? Visible : Gone);
    m_badge->SetImageDrawable(std::move(drawable));
    RequestLayout();
}
const std::shared_ptr<Drawable>& ImageCardView::GetBadgeImage() const { return m_badge->GetDrawable(); }

float ImageCardView::CurrentFocusZoom() const { return ZoomFor(*this, m_zoomEnabled); }

int ImageCardView::InfoHeight() const {
    const int pad = DpToPx(6);
    return pad * 2 + LineHeight(*m_title) + DpToPx(2) + LineHeight(*m_content);
}

// Both lines must be measured before InfoHeight reads their heights. With a padding of 6, a gap of
// 2 and lines of 20 and 16, the info area is 12 + 20 + 2 + 16 = 50, so a 280 × 158 image gives a
// 280 × 208 card.
void ImageCardView::OnMeasure(int, int) {
    const int pad = DpToPx(6);
    MeasureLine(*m_title, m_imageWidth - 2 * pad);
    MeasureLine(*m_content, m_imageWidth - 2 * pad);
    SetMeasuredDimension(m_imageWidth, m_imageHeight + InfoHeight());
}

void ImageCardView::OnLayout(bool, int, int, int, int) {
    const int w = GetWidth(), h = GetHeight();
    // The parent may give the card another width than it asked for, and the image height follows
    // in proportion. At 308 instead of 280 the scale is 1.1 and a height of 158 becomes 174,
    // capped at the card's height. Text heights and padding don't scale; the info surface takes
    // what remains.
    const float scale = static_cast<float>(w) / static_cast<float>(m_imageWidth);
    const int imageH = std::min(h, static_cast<int>(std::lround(m_imageHeight * scale)));
    const int pad = DpToPx(6);
    m_image->Layout(0, 0, w, imageH);
    m_info->Layout(0, imageH, w, h);
    const int titleH = LineHeight(*m_title);
    const int contentH = LineHeight(*m_content);
    // The badge is a square as high as the content line, which ends one padding before it. At
    // width 280, padding 6 and line height 16, the content stops at 252 and the badge spans 258 to
    // 274.
    const int badgeW = m_badge->GetVisibility() == Visible ? contentH : 0;
    int y = imageH + pad;
    m_title->Layout(pad, y, w - pad, y + titleH);
    y += titleH + DpToPx(2);
    m_content->Layout(pad, y, w - pad - (badgeW > 0 ? badgeW + pad : 0), y + contentH);
    if (badgeW > 0) m_badge->Layout(w - pad - badgeW, y, w - pad, y + contentH);
    m_frame->Layout(0, 0, w, h);
}

void ImageCardView::OnFocusChanged(bool gained, int direction) {
    ViewGroup::OnFocusChanged(gained, direction);
    m_info->SetBackgroundColor(gained ? LeanbackStyle::CardInfoFocused : LeanbackStyle::CardInfo);
    m_frame->SetVisibility(gained ? Visible : Invisible);
    TellGrid(*this);
}

// ---- TextCardView ----

TextCardView::TextCardView(Context* context)
    : ViewGroup(context),
      m_title(std::make_shared<TextView>(context)),
      m_content(std::make_shared<TextView>(context)),
      m_frame(MakeFocusFrame(context)),
      m_width(DefaultCardWidth),
      m_height(DefaultCardHeight) {
    SetFocusable(true);
    SetFocusableInTouchMode(true);
    auto surface = std::make_shared<GradientDrawable>();
    surface->SetColor(LeanbackStyle::CardInfo);
    surface->SetCornerRadius(static_cast<float>(DpToPx(3)));
    SetBackground(surface);
    m_title->SetTextSize(18);
    m_title->SetTextColor(LeanbackStyle::PrimaryText);
    m_title->SetGravity(0x11);
    m_title->SetMaxLines(2);
    m_title->SetEllipsize(TruncateAt::End);
    m_content->SetTextSize(12);
    m_content->SetTextColor(LeanbackStyle::SecondaryText);
    m_content->SetGravity(0x11);
    m_content->SetMaxLines(2);
    m_content->SetEllipsize(TruncateAt::End);
    AddView(m_title);
    AddView(m_content);
    AddView(m_frame);
}

void TextCardView::SetTitleText(std::string text) { m_title->SetText(std::move(text)); }
const std::string& TextCardView::GetTitleText() const { return m_title->GetText(); }
void TextCardView::SetContentText(std::string text) { m_content->SetText(std::move(text)); }
const std::string& TextCardView::GetContentText() const { return m_content->GetText(); }

void TextCardView::SetCardDimensions(int width, int height) {
    m_width = std::max(1, width);
    m_height = std::max(1, height);
    RequestLayout();
}

// Unlike the image card, this one has no switch for the zoom.
float TextCardView::CurrentFocusZoom() const { return ZoomFor(*this, true); }

// The texts don't influence the card's size; they are measured for the heights that OnLayout uses
// to centre them.
void TextCardView::OnMeasure(int, int) {
    const int pad = DpToPx(10);
    MeasureLine(*m_title, m_width - 2 * pad);
    MeasureLine(*m_content, m_width - 2 * pad);
    SetMeasuredDimension(m_width, m_height);
}

void TextCardView::OnLayout(bool, int, int, int, int) {
    const int w = GetWidth(), h = GetHeight();
    const int pad = DpToPx(10);
    const int titleH = m_title->GetMeasuredHeight();
    // An empty second line counts as zero and drops the gap too, so the title alone is centred.
    const int contentH = m_content->GetText().empty() ? 0 : m_content->GetMeasuredHeight();
    const int total = titleH + (contentH > 0 ? DpToPx(4) + contentH : 0);
    // Centres the block, but starts no higher than the padding when the text is too tall. For
    // height 158, lines of 24 and 16 and a gap of 4, the total is 44 and the title starts at 57.
    int y = std::max(pad, (h - total) / 2);
    m_title->Layout(pad, y, w - pad, y + titleH);
    y += titleH + DpToPx(4);
    m_content->Layout(pad, y, w - pad, y + contentH);
    m_frame->Layout(0, 0, w, h);
}

void TextCardView::OnFocusChanged(bool gained, int direction) {
    ViewGroup::OnFocusChanged(gained, direction);
    // If the background has been replaced by another kind of drawable, the recolouring is skipped
    // and the frame alone marks the focus.
    if (auto surface = std::dynamic_pointer_cast<GradientDrawable>(GetBackground())) {
        surface->SetColor(gained ? LeanbackStyle::CardInfoFocused : LeanbackStyle::CardInfo);
    }
    m_frame->SetVisibility(gained ? Visible : Invisible);
    TellGrid(*this);
}

}  // namespace Tavro::Platform
