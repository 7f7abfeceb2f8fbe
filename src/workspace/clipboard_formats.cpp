/*
 * Encodes and decodes the program's raw clipboard payload, reads a picture from mime data, and
 * builds mime data for Copy. Reading tries the raw format, then PNG, then Qt's image data, and a
 * broken format falls through to the next. PictureMimeData holds a source function plus metadata
 * and renders a format only inside retrieveData, when a receiver asks for it. The mimeDataFor
 * helpers wrap a shared or copied Image into such a source.
 */
#include "workspace/clipboard_formats.h"

#include "imaging/image_io.h"
#include "workspace/qimage_convert.h"

#include <QColorSpace>
#include <QImage>
#include <QVariant>

#include <cstring>
#include <span>
#include <vector>

namespace mw {

const QString kRawImageMimeType = QStringLiteral("application/x-qt-windows-mime;value=\"IMAGEEN RAW FORMAT\"");
const QString kPngMimeType = QStringLiteral("image/png");

namespace {

// The header is 6 magic bytes, followed by 2 each for version, flags and bits, and 4 each for
// width and height, which is 20 bytes in all.
constexpr char kMagic[6] = {'M', 'W', 'R', 'A', 'W', '\0'};
constexpr uint16_t kVersion = 1;
constexpr uint16_t kFlagAlpha = 1;
constexpr qsizetype kHeaderSize = 6 + 2 + 2 + 2 + 4 + 4;

// Little-endian, low byte first, matching get() below.
void put16(QByteArray& out, uint16_t v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Reads `bytes` bytes little-endian from `offset` without a bounds check; decodeRawImage checks
// the payload against kHeaderSize first. For example, bytes 0x10 0x27 give 0x2710, which is 10000.
uint32_t get(const QByteArray& in, qsizetype offset, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(uint8_t(in[offset + i])) << (8 * i);
    return v;
}

} // namespace

// The bits-per-pixel field is only a tag: the pixel block is image.byteCount() bytes as stored,
// and the decoder accepts it only when that is width * height * 4.
QByteArray encodeRawImage(const Image& image)
{
    QByteArray out;
    out.reserve(kHeaderSize + qsizetype(image.byteCount()));
    out.append(kMagic, sizeof kMagic);
    put16(out, kVersion);
    put16(out, image.hasAlpha() ? kFlagAlpha : 0);
    put16(out, uint16_t(image.bitsPerPixel()));
    put32(out, uint32_t(image.width()));
    put32(out, uint32_t(image.height()));
    out.append(reinterpret_cast<const char*>(image.data()), qsizetype(image.byteCount()));
    return out;
}

std::optional<Image> decodeRawImage(const QByteArray& payload)
{
    if (payload.size() < kHeaderSize || std::memcmp(payload.constData(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    if (get(payload, 6, 2) != kVersion)
        return std::nullopt;
    const uint32_t flags = get(payload, 8, 2);
    const uint32_t bits = get(payload, 10, 2);
    const uint32_t width = get(payload, 12, 4);
    const uint32_t height = get(payload, 16, 4);
    if ((flags & ~uint32_t(kFlagAlpha)) != 0 || width == 0 || height == 0)
        return std::nullopt;
    if (!checkImageSize(width, height))
        return std::nullopt;
    // Checked before allocating: the pixel block must be exactly what the header promises.
    const int64_t pixelBytes = int64_t(width) * int64_t(height) * 4;
    if (int64_t(payload.size()) - kHeaderSize != pixelBytes)
        return std::nullopt;

    const bool alpha = (flags & kFlagAlpha) != 0;
    Image image(int(width), int(height), true);
    std::memcpy(image.data(), payload.constData() + kHeaderSize, size_t(pixelBytes));
    // Without the flag the alpha bytes mean nothing: a sender's stray values must not leak.
    image.setHasAlpha(alpha);
    // Any other bit count falls back on the alpha flag. For example, a bits field of 16 with no
    // alpha flag gives 24.
    image.setBitsPerPixel((bits == 1 || bits == 8 || bits == 24 || bits == 32) ? int(bits)
                                                                               : (alpha ? 32 : 24));
    return image;
}

bool mimeOffersImage(const QMimeData* data)
{
    return data && (data->hasFormat(kRawImageMimeType) || data->hasFormat(kPngMimeType) || data->hasImage());
}

std::optional<Image> imageFromMimeData(const QMimeData* data)
{
    if (!data)
        return std::nullopt;
    if (data->hasFormat(kRawImageMimeType)) {
        if (auto image = decodeRawImage(data->data(kRawImageMimeType)))
            return image;
    }
    if (data->hasFormat(kPngMimeType)) {
        const QByteArray png = data->data(kPngMimeType);
        Image image;
        const auto bytes = std::span(reinterpret_cast<const uint8_t*>(png.constData()), size_t(png.size()));
        if (decodeImage(bytes, "png", image).isOk() && !image.isEmpty())
            return image;
    }
    if (data->hasImage()) {
        const QImage qimage = qvariant_cast<QImage>(data->imageData());
        if (auto image = fromQImage(qimage))
            return image;
    }
    return std::nullopt;
}

namespace {

const QString kQtImageMimeType = QStringLiteral("application/x-qt-image");

// The picture on the clipboard: one shared copy, each format made only when a program asks for
// it. A 24-megapixel picture copied costs nothing more until it is pasted somewhere, instead of
// its three formats at once.
class PictureMimeData : public QMimeData {
public:
    PictureMimeData(PictureSource source, PhotoMetadata metadata)
        : m_source(std::move(source)), m_metadata(std::move(metadata))
    {
    }
    // Without a source no formats are listed, so the clipboard looks empty to Paste.
    QStringList formats() const override
    {
        if (!m_source)
            return {};
        return {kRawImageMimeType, kPngMimeType, kQtImageMimeType};
    }
    bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

protected:
    // The source is called on every request, so each format asked for makes its picture again.
    QVariant retrieveData(const QString& mimeType, QMetaType) const override
    {
        if (!m_source || !formats().contains(mimeType))
            return {};
        // Made for this request only: nothing picture-sized stays with the clipboard but what the
        // source shares with its owner.
        const std::shared_ptr<const Image> picture = m_source();
        if (!picture || picture->isEmpty())
            return {};
        if (mimeType == kRawImageMimeType)
            return encodeRawImage(*picture);
        if (mimeType == kPngMimeType) {
            std::vector<uint8_t> png;
            WriteOptions options;
            options.metadata = &m_metadata;
            if (!encodeImage(*picture, "png", png, options))
                return {};
            return QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
        }
        if (mimeType == kQtImageMimeType) {
            // The image data carries the photo's colour profile too, so a program that pastes it
            // (or Qt turning it into another format) knows what the pixel values mean.
            QImage qimage = toQImage(*picture);
            if (!m_metadata.icc.empty()) {
                const QColorSpace space = QColorSpace::fromIccProfile(QByteArray(
                    reinterpret_cast<const char*>(m_metadata.icc.data()), qsizetype(m_metadata.icc.size())));
                // A profile Qt cannot parse leaves the image without a colour space.
                if (space.isValid())
                    qimage.setColorSpace(space);
            }
            return qimage;
        }
        return {};
    }

private:
    PictureSource m_source;
    PhotoMetadata m_metadata;
};

} // namespace

QMimeData* mimeDataForPicture(PictureSource source, const PhotoMetadata& metadata)
{
    return new PictureMimeData(std::move(source), metadata);
}

QMimeData* mimeDataForImage(std::shared_ptr<const Image> picture, const PhotoMetadata& metadata)
{
    // A null or empty picture gives mime data with no formats, which mimeOffersImage rejects.
    if (!picture || picture->isEmpty())
        return new QMimeData;
    // The lambda holds the shared pointer, so the picture lives as long as the mime data does.
    return mimeDataForPicture([picture = std::move(picture)] { return picture; }, metadata);
}

QMimeData* mimeDataForImage(const Image& image, const PhotoMetadata& metadata)
{
    // The image is copied once into a shared allocation that every format request then reuses.
    return mimeDataForImage(std::make_shared<const Image>(image), metadata);
}

} // namespace mw
