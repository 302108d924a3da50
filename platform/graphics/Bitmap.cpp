/*
 * Wraps a QImage as a bitmap that can be created, cropped, scaled, edited by pixel, encoded and
 * decoded. Each encode or decode first takes a CodecUse, which counts it in a process-wide gate.
 * CloseCodecs shuts that gate to other threads and waits for running work to end, while the
 * closing thread may go on using the codecs; OpenCodecs lifts the restriction. Decoding from
 * memory, files and resources meets in Decode, and failure there is reported as a null bitmap, not
 * an exception.
 */
#include "platform/graphics/Bitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/Errors.h"
#include "platform/content/Resources.h"

namespace Tavro::Platform {

namespace {

QImage::Format FormatOf(Bitmap::Config config) {
    switch (config) {
        case Bitmap::Config::Rgb565: return QImage::Format_RGB16;
        case Bitmap::Config::Alpha8: return QImage::Format_Alpha8;
        default: return QImage::Format_ARGB32_Premultiplied;
    }
}

// The mutex guards all the other fields. The closer field has a meaning just while closed is true.
struct CodecGate {
    std::mutex mutex;
    std::condition_variable idle;
    int active = 0;
    bool closed = false;
    std::thread::id closer;
};

CodecGate& Gate() {
    // Never destroyed: pool threads may come here while the process exits.
    static auto* gate = new CodecGate;
    return *gate;
}

// One decode or encode: holds the codecs open, or fails to when they are closed to this thread.
class CodecUse {
public:
    // A refused use leaves the count alone and tests as false, so the caller must check it before
    // touching a codec.
    CodecUse() {
        auto& gate = Gate();
        std::lock_guard lock(gate.mutex);
        if (gate.closed && std::this_thread::get_id() != gate.closer) return;
        ++gate.active;
        m_entered = true;
    }
    ~CodecUse() {
        // Without this check a refused use would lower a count it never raised, and CloseCodecs
        // could return while another thread is still decoding.
        if (!m_entered) return;
        auto& gate = Gate();
        std::lock_guard lock(gate.mutex);
        if (--gate.active == 0) gate.idle.notify_all();
    }
    // A copy would lower the count a second time on destruction.
    CodecUse(const CodecUse&) = delete;
    CodecUse& operator=(const CodecUse&) = delete;
    explicit operator bool() const { return m_entered; }

private:
    bool m_entered = false;
};

// Fills in the bounds first, then decodes at a reduced size if asked. OutWidth and OutHeight give
// the full size of the image, not the sampled one, and are -1 when the reader can't tell the size.
std::shared_ptr<Bitmap> Decode(QImageReader& reader, BitmapFactoryOptions* options) {
    const QSize size = reader.size();
    if (options) {
        options->OutWidth = size.isValid() ? size.width() : -1;
        options->OutHeight = size.isValid() ? size.height() : -1;
        options->OutMimeType = reader.canRead() ? "image/" + reader.format().toStdString() : std::string();
        // Null is the normal result here; callers learn whether the image was readable from the
        // Out fields.
        if (options->InJustDecodeBounds) return nullptr;
        // Rounds the requested factor down to a power of two: 5 gives 4, so a 1920 by 1080 image
        // is read at 480 by 270. Values of 1 or less leave the full size. The maximum below keeps
        // a very thin image at least one pixel wide and high.
        int sample = 1;
        while (sample * 2 <= options->InSampleSize) sample *= 2;
        if (sample > 1 && size.isValid()) {
            reader.setScaledSize(QSize(std::max(1, size.width() / sample), std::max(1, size.height() / sample)));
        }
    }
    QImage image;
    if (!reader.read(&image)) return nullptr;
    auto bitmap = Bitmap::FromImage(
        image.convertToFormat(FormatOf(options ? options->InPreferredConfig : Bitmap::Config::Argb8888)));
    return bitmap;
}

}  // namespace

Bitmap::Bitmap() : m_image(std::make_unique<QImage>()) {}
Bitmap::~Bitmap() = default;

std::shared_ptr<Bitmap> Bitmap::CreateBitmap(int width, int height, Config config) {
    if (width <= 0) throw Core::ArgumentOutOfRangeException("width");
    if (height <= 0) throw Core::ArgumentOutOfRangeException("height");
    auto bitmap = std::make_shared<Bitmap>();
    *bitmap->m_image = QImage(width, height, FormatOf(config));
    // A new QImage has uninitialised pixels, so they must be cleared before anyone draws on them.
    bitmap->m_image->fill(Qt::transparent);
    bitmap->m_config = config;
    return bitmap;
}

std::shared_ptr<Bitmap> Bitmap::CreateBitmap(const Bitmap& source, int x, int y, int width, int height) {
    // The area must lie wholly inside the source: with a width of 100, x 60 and width 40 pass,
    // while width 41 throws.
    if (x < 0 || width <= 0 || x + width > source.GetWidth()) throw Core::ArgumentOutOfRangeException("width");
    if (y < 0 || height <= 0 || y + height > source.GetHeight()) throw Core::ArgumentOutOfRangeException("height");
    auto bitmap = std::make_shared<Bitmap>();
    *bitmap->m_image = source.m_image->copy(x, y, width, height);
    bitmap->m_config = source.m_config;
    return bitmap;
}

// Stretches to exactly the given size without keeping the proportions. The filter flag chooses
// smooth scaling over the faster, blockier kind.
std::shared_ptr<Bitmap> Bitmap::CreateScaledBitmap(const Bitmap& source, int width, int height, bool filter) {
    if (width <= 0) throw Core::ArgumentOutOfRangeException("width");
    if (height <= 0) throw Core::ArgumentOutOfRangeException("height");
    auto bitmap = std::make_shared<Bitmap>();
    *bitmap->m_image = source.m_image->scaled(width, height, Qt::IgnoreAspectRatio,
                                              filter ? Qt::SmoothTransformation : Qt::FastTransformation);
    bitmap->m_config = source.m_config;
    return bitmap;
}

// The three formats that FormatOf can produce are kept, and others become premultiplied ARGB. A
// kept image shares its pixels with the argument until one of them is written to.
std::shared_ptr<Bitmap> Bitmap::FromImage(const QImage& image) {
    auto bitmap = std::make_shared<Bitmap>();
    *bitmap->m_image = image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB16 ||
                               image.format() == QImage::Format_Alpha8
                           ? image
                           : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return bitmap;
}

int Bitmap::GetWidth() const { return m_image->width(); }
int Bitmap::GetHeight() const { return m_image->height(); }

// The colour comes back without premultiplication. In the premultiplied format a fully transparent
// pixel keeps no colour, so 0x00FF0000 written by SetPixel reads back as 0.
ColorInt Bitmap::GetPixel(int x, int y) const {
    if (x < 0 || x >= GetWidth()) throw Core::ArgumentOutOfRangeException("x");
    if (y < 0 || y >= GetHeight()) throw Core::ArgumentOutOfRangeException("y");
    return static_cast<ColorInt>(m_image->pixelColor(x, y).rgba());
}

void Bitmap::SetPixel(int x, int y, ColorInt color) {
    if (x < 0 || x >= GetWidth()) throw Core::ArgumentOutOfRangeException("x");
    if (y < 0 || y >= GetHeight()) throw Core::ArgumentOutOfRangeException("y");
    m_image->setPixelColor(x, y, QColor::fromRgba(color));
}

void Bitmap::EraseColor(ColorInt color) { m_image->fill(QColor::fromRgba(color)); }

std::int64_t Bitmap::GetByteCount() const { return m_image->sizeInBytes(); }

// Leaves an empty image of size 0 by 0, so GetPixel and SetPixel throw for any position
// afterwards. The pixel memory is freed once no other QImage shares it.
void Bitmap::Recycle() {
    *m_image = QImage();
    m_recycled = true;
}

// Encodes into a temporary buffer, so out keeps its old contents when this returns false and is
// replaced entirely on success.
bool Bitmap::Compress(CompressFormat format, int quality, std::vector<std::uint8_t>& out) const {
    CodecUse use;
    if (!use) return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!m_image->save(&buffer, format == CompressFormat::Png ? "PNG" : "JPEG", quality)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool Bitmap::SavePng(const std::string& path) const {
    CodecUse use;
    return use && m_image->save(QString::fromStdString(path), "PNG");
}

const QImage& Bitmap::Image() const { return *m_image; }
QImage& Bitmap::MutableImage() { return *m_image; }

// Must not be called while the same thread holds a CodecUse, as the count could then never reach
// zero.
void BitmapFactory::CloseCodecs() {
    auto& gate = Gate();
    std::unique_lock lock(gate.mutex);
    // Set before the wait, so no other thread can enter and the count can only fall. The wait
    // releases the mutex, which lets finishing uses lower the count.
    gate.closed = true;
    gate.closer = std::this_thread::get_id();
    gate.idle.wait(lock, [&] { return gate.active == 0; });
}

bool BitmapFactory::CodecsOpen() {
    auto& gate = Gate();
    std::lock_guard lock(gate.mutex);
    return !gate.closed || std::this_thread::get_id() == gate.closer;
}

void BitmapFactory::OpenCodecs() {
    auto& gate = Gate();
    std::lock_guard lock(gate.mutex);
    gate.closed = false;
}

std::shared_ptr<Bitmap> BitmapFactory::DecodeByteArray(const std::uint8_t* data, std::size_t size, Options* options) {
    if (!data || size == 0) return nullptr;
    CodecUse use;
    if (!use) return nullptr;
    // Wraps the caller's bytes without copying them. They have to stay valid until this returns,
    // by which time the pixels have been decoded into the bitmap's own memory.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    auto bitmap = Decode(reader, options);
    return bitmap;
}

std::shared_ptr<Bitmap> BitmapFactory::DecodeByteArray(const std::vector<std::uint8_t>& data, Options* options) {
    return DecodeByteArray(data.data(), data.size(), options);
}

std::shared_ptr<Bitmap> BitmapFactory::DecodeFile(const std::string& path, Options* options) {
    CodecUse use;
    if (!use) return nullptr;
    QImageReader reader(QString::fromStdString(path));
    return Decode(reader, options);
}

std::shared_ptr<Bitmap> BitmapFactory::DecodeResource(const Resources& resources, int id, Options* options) {
    // The path is looked up before the gate is entered, so an id without a file returns null
    // without counting as codec work.
    auto path = resources.GetDrawablePath(id);
    if (!path) return nullptr;
    CodecUse use;
    if (!use) return nullptr;
    QImageReader reader(QString::fromStdString(*path));
    return Decode(reader, options);
}

}  // namespace Tavro::Platform
