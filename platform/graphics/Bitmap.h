#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"

class QImage;

namespace Tavro::Platform {

// A decoded image in memory (ARGB 8888 unless asked otherwise).
class Bitmap {
public:
    enum class Config { Argb8888, Rgb565, Alpha8 };
    enum class CompressFormat { Png, Jpeg };

    static std::shared_ptr<Bitmap> CreateBitmap(int width, int height, Config config = Config::Argb8888);
    // A copy of a sub-region; an argument error when the region leaves the source.
    static std::shared_ptr<Bitmap> CreateBitmap(const Bitmap& source, int x, int y, int width, int height);
    static std::shared_ptr<Bitmap> CreateScaledBitmap(const Bitmap& source, int width, int height, bool filter);
    static std::shared_ptr<Bitmap> FromImage(const QImage& image);

    Bitmap();
    ~Bitmap();

    int GetWidth() const;
    int GetHeight() const;
    Config GetConfig() const { return m_config; }
    ColorInt GetPixel(int x, int y) const;
    void SetPixel(int x, int y, ColorInt color);
    void EraseColor(ColorInt color);
    std::int64_t GetByteCount() const;

    // Frees the pixels; the bitmap then has no size and draws nothing.
    void Recycle();
    bool IsRecycled() const { return m_recycled; }

    bool Compress(CompressFormat format, int quality, std::vector<std::uint8_t>& out) const;
    bool SavePng(const std::string& path) const;

    const QImage& Image() const;
    QImage& MutableImage();

private:
    std::unique_ptr<QImage> m_image;
    Config m_config = Config::Argb8888;
    bool m_recycled = false;
};

struct BitmapFactoryOptions {
    // Only reads the size (OutWidth/OutHeight) and returns no bitmap.
    bool InJustDecodeBounds = false;
    // Power of two: decode at 1/n of the size (other values round down to a power of two).
    int InSampleSize = 1;
    Bitmap::Config InPreferredConfig = Bitmap::Config::Argb8888;
    // Resources are decoded without density scaling when false.
    bool InScaled = true;
    int OutWidth = -1;
    int OutHeight = -1;
    std::string OutMimeType;
};

class Resources;

class BitmapFactory {
public:
    using Options = BitmapFactoryOptions;
    // The platform closes the image codecs as it ends: Close waits for the decodes and encodes
    // other threads have under way, and until Open those threads get none (the pool may still
    // run image work while the process exits, after the codecs' own state is gone). The closing
    // thread keeps decoding.
    static void CloseCodecs();
    static void OpenCodecs();
    // Whether this thread may decode now (a decode that gave none for want of codecs is no
    // verdict on the bytes).
    static bool CodecsOpen();
    // None when the bytes are not a known image (or with InJustDecodeBounds).
    static std::shared_ptr<Bitmap> DecodeByteArray(const std::uint8_t* data, std::size_t size, Options* options = nullptr);
    static std::shared_ptr<Bitmap> DecodeByteArray(const std::vector<std::uint8_t>& data, Options* options = nullptr);
    static std::shared_ptr<Bitmap> DecodeFile(const std::string& path, Options* options = nullptr);
    static std::shared_ptr<Bitmap> DecodeResource(const Resources& resources, int id, Options* options = nullptr);
};

}  // namespace Tavro::Platform
