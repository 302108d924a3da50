/*
 * Turns text into a grid of dark and light modules with libqrencode, then paints that grid into a
 * bitmap. Encode copies the library's result into the object, so drawing no longer depends on
 * library memory. ToBitmap picks a whole number of pixels per module and asks IsDark for each
 * pixel.
 */
#include "platform/graphics/QrCode.h"

#include <algorithm>
#include <memory>

#include <QImage>

#include <qrencode.h>

namespace Tavro::Platform {

namespace {

// QRcode structures must be released with QRcode_free, which also frees their data array.
struct QrDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

std::optional<QrCode> QrCode::Encode(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // The length is passed explicitly, so zero bytes inside the text are encoded too; version 0
    // lets the library choose the size.
    std::unique_ptr<QRcode, QrDeleter> code(QRcode_encodeData(static_cast<int>(text.size()),
                                                              reinterpret_cast<const unsigned char*>(text.data()), 0,
                                                              QR_ECLEVEL_M));
    if (!code || code->width <= 0) return std::nullopt;
    QrCode result;
    result.m_count = code->width;
    const std::size_t modules = static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width);
    result.m_dark.resize(modules);
    // Each byte describes one module; its lowest bit is the colour, the higher bits tell what kind
    // of module it is.
    for (std::size_t i = 0; i < modules; ++i) result.m_dark[i] = (code->data[i] & 1) != 0;
    return result;
}

bool QrCode::IsDark(int x, int y) const noexcept {
    if (x < 0 || y < 0 || x >= m_count || y >= m_count) return false;
    return m_dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_count) + static_cast<std::size_t>(x)];
}

int QrCode::ModulePixels(int sizePixels) const noexcept {
    // With 21 modules the side is 29, so 220 pixels give 7 per module and a 203-pixel bitmap.
    return std::max(1, sizePixels / SideModules());
}

std::shared_ptr<Bitmap> QrCode::ToBitmap(int sizePixels, ColorInt dark, ColorInt light) const {
    const int module = ModulePixels(sizePixels);
    const int side = SideModules() * module;
    auto bitmap = Bitmap::CreateBitmap(side, side);
    QImage& image = bitmap->MutableImage();
    const QRgb darkPixel = qPremultiply(dark);
    const QRgb lightPixel = qPremultiply(light);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The first four modules' worth of pixels map to -4 to -1, which IsDark reports as light;
        // that draws the quiet zone.
        const int moduleY = y / module - QuietZoneModules;
        for (int x = 0; x < side; ++x) {
            row[x] = IsDark(x / module - QuietZoneModules, moduleY) ? darkPixel : lightPixel;
        }
    }
    return bitmap;
}

std::shared_ptr<Bitmap> QrCode::CreateBitmap(std::string_view text, int sizePixels) {
    const auto code = Encode(text);
    if (!code) return nullptr;
    return code->ToBitmap(sizePixels);
}

int QrCode::SizeForDensity(float density) noexcept { return static_cast<int>(static_cast<float>(SizeDp) * density); }

}  // namespace Tavro::Platform
