#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace Tavro::Platform {
class Bitmap;
}

namespace Tavro::App {

// The pairing link as a picture: a QR code (level M) with its quiet zone, drawn into a bitmap.
class QrCodeImage {
public:
    // The characters a URI may hold as they are besides letters, digits and "-._~".
    static constexpr std::string_view ReservedCharacters = ":/?#[]@!$&'()*+,;=";

    // The text with every byte outside the unreserved and reserved characters percent-encoded
    // (UTF-8 bytes one by one); an escape already in the text ("%" and two hex digits) stays.
    static std::string EscapeText(const std::string& text);
    // Pixels per module for a code of that many modules per side: max(1, sizePixels / modules).
    static int ModulePixels(int sizePixels, int modules) noexcept;
    // The escaped text's QR code, each module ModulePixels(sizePixels, modules) pixels, quiet zone
    // included; none when the text does not fit any version. An empty text is an
    // ArgumentException ("text").
    static std::shared_ptr<Platform::Bitmap> Create(const std::string& text, int sizePixels);
};

}  // namespace Tavro::App
