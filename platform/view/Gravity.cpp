/*
 * Places a box in a container by resolving the horizontal and vertical gravity bits independently,
 * each with its own adjustment.
 */
#include "platform/view/Gravity.h"

namespace Tavro::Platform {

Rect Gravity::Apply(int gravity, int width, int height, const Rect& container, int xAdjust, int yAdjust) {
    Rect r;
    // The masks drop the higher bits, so Start becomes 0x03 and lands left, and End becomes 0x05
    // and lands right, whatever the text direction.
    const int h = gravity & HorizontalGravityMask;
    const int v = gravity & VerticalGravityMask;
    switch (h) {
        // Filling ignores width and insets both sides by xAdjust.
        case FillHorizontal & HorizontalGravityMask:
            r.Left = container.Left + xAdjust;
            r.Right = container.Right - xAdjust;
            break;
        case CenterHorizontal:
            // A box wider than the container overhangs both sides: 140 in 100 starts at -20.
            r.Left = container.Left + (container.Width() - width) / 2 + xAdjust;
            r.Right = r.Left + width;
            break;
        case Right & HorizontalGravityMask:
            r.Right = container.Right - xAdjust;
            r.Left = r.Right - width;
            break;
        default:
            r.Left = container.Left + xAdjust;
            r.Right = r.Left + width;
            break;
    }
    switch (v) {
        case FillVertical:
            r.Top = container.Top + yAdjust;
            r.Bottom = container.Bottom - yAdjust;
            break;
        case CenterVertical:
            r.Top = container.Top + (container.Height() - height) / 2 + yAdjust;
            r.Bottom = r.Top + height;
            break;
        case Bottom:
            // A positive yAdjust moves inward, here upwards.
            r.Bottom = container.Bottom - yAdjust;
            r.Top = r.Bottom - height;
            break;
        default:
            r.Top = container.Top + yAdjust;
            r.Bottom = r.Top + height;
            break;
    }
    return r;
}

}  // namespace Tavro::Platform
