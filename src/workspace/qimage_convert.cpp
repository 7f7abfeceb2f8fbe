/*
 * Converts between Image and QImage, both treated as rows of 8-bit RGBA; wrapAsQImage shares the
 * Image's bytes and toQImage copies them.
 */
#include "workspace/qimage_convert.h"

#include <cstring>

namespace mw {

QImage wrapAsQImage(const Image& image)
{
    if (image.isEmpty())
        return {};
    // Without alpha every A byte is 255, so RGBX shows the same pixels and lets the painter
    // skip blending.
    const auto format = image.hasAlpha() ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888;
    // The Image's stride is passed as the bytes per line, so any row padding is honoured.
    return QImage(image.data(), image.width(), image.height(), qsizetype(image.stride()), format);
}

QImage toQImage(const Image& image)
{
    return wrapAsQImage(image).copy();
}

std::optional<Image> fromQImage(const QImage& qimage)
{
    if (qimage.isNull() || !checkImageSize(qimage.width(), qimage.height()))
        return std::nullopt;
    const bool alpha = qimage.hasAlphaChannel();
    // Converting to the four-byte layout that matches Image makes each row a plain copy of stride
    // bytes.
    const QImage rgba = qimage.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    if (rgba.isNull())
        return std::nullopt;
    Image out(rgba.width(), rgba.height(), alpha);
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(out.row(y), rgba.constScanLine(y), out.stride());
    // The bit depth records the alpha channel: 32 with it, 24 without.
    out.setBitsPerPixel(alpha ? 32 : 24);
    return out;
}

} // namespace mw
