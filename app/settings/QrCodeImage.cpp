#include "app/settings/QrCodeImage.h"

#include <algorithm>

#include "core/Errors.h"
#include "platform/app/Uri.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/QrCode.h"

namespace Tavro::App {

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::string QrCodeImage::EscapeText(const std::string& text) {
    // The link arrives escaped already (its code is percent-encoded): an existing escape stays as
    // it is, so it is not escaped a second time; a lone "%" becomes "%25".
    std::string escaped;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        const bool isEscape = i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2]);
        escaped += Platform::Uri::Encode(text.substr(start, i - start), std::string(ReservedCharacters));
        escaped += isEscape ? text.substr(i, 3) : std::string("%25");
        if (isEscape) i += 2;
        start = i + 1;
    }
    escaped += Platform::Uri::Encode(text.substr(start), std::string(ReservedCharacters));
    return escaped;
}

int QrCodeImage::ModulePixels(int sizePixels, int modules) noexcept {
    if (modules <= 0) return 1;
    return std::max(1, sizePixels / modules);
}

std::shared_ptr<Platform::Bitmap> QrCodeImage::Create(const std::string& text, int sizePixels) {
    if (text.empty()) throw Core::ArgumentException("The text to show as a QR code is empty.", "text");
    const auto code = Platform::QrCode::Encode(EscapeText(text));
    if (!code || code->ModuleCount() == 0) return nullptr;
    const int module = ModulePixels(sizePixels, code->ModuleCount());
    // A size of whole modules over the code and its quiet zone draws each module that large.
    return code->ToBitmap(module * code->SideModules());
}

}  // namespace Tavro::App
