// WebP through libwebp: lossy (the quality scale is libwebp's, close to JPEG's) or lossless,
// the profile, EXIF and XMP as the container's ICCP, EXIF and XMP chunks.
#include "imaging/codecs/codec.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>
#include <new>

namespace mw::codecs {

namespace {

struct PictureGuard {
    WebPPicture* p;
    ~PictureGuard() { WebPPictureFree(p); }
};
struct WriterGuard {
    WebPMemoryWriter* w;
    ~WriterGuard() { WebPMemoryWriterClear(w); }
};

const char* encodeReason(WebPEncodingError e)
{
    switch (e) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "not enough memory to encode the image";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "WebP: the picture is larger than 16383 pixels on a side";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "WebP: the picture is too large for lossy WebP";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "WebP: the file would exceed 4 GB";
    default: return "WebP: the encoder failed";
    }
}

} // namespace

Status encodeWebp(const Image& image, std::vector<uint8_t>& out, const ModernWriteOptions& options)
{
    if (image.width() > WEBP_MAX_DIMENSION || image.height() > WEBP_MAX_DIMENSION)
        return Status::fail("WebP: the picture is larger than 16383 pixels on a side");
    WebPConfig config;
    if (!WebPConfigInit(&config))
        return Status::fail("WebP: the library does not match its headers");
    config.lossless = options.lossless ? 1 : 0;
    config.quality = options.lossless ? 75.0f : float(options.quality);  // lossless: effort, as cwebp's default
    config.thread_level = 1;
    config.exact = options.lossless ? 1 : 0;  // lossless keeps the colour under transparent pixels too

    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        return Status::fail("WebP: the library does not match its headers");
    PictureGuard pictureGuard{&picture};
    picture.use_argb = options.lossless ? 1 : 0;
    picture.width = image.width();
    picture.height = image.height();
    const int imported = image.hasAlpha()
                             ? WebPPictureImportRGBA(&picture, image.data(), int(image.stride()))
                             : WebPPictureImportRGBX(&picture, image.data(), int(image.stride()));
    if (!imported)
        throw std::bad_alloc();

    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    WriterGuard writerGuard{&writer};
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    if (!WebPEncode(&config, &picture))
        return Status::fail(encodeReason(picture.error_code));

    const PhotoMetadata& md = options.metadata;
    if (md.icc.empty() && md.exif.empty() && md.xmp.empty()) {
        out.assign(writer.mem, writer.mem + writer.size);
        return Status::ok();
    }
    // The chunks go in through the mux, which also writes the extended header that announces them.
    std::unique_ptr<WebPMux, void (*)(WebPMux*)> mux(WebPMuxNew(), WebPMuxDelete);
    if (!mux)
        throw std::bad_alloc();
    const WebPData bitstream{writer.mem, writer.size};
    if (WebPMuxSetImage(mux.get(), &bitstream, 0) != WEBP_MUX_OK)
        return Status::fail("WebP: the encoded picture cannot be put in its container");
    auto chunk = [&](const char* fourcc, const uint8_t* p, size_t n) {
        const WebPData data{p, n};
        return n == 0 || WebPMuxSetChunk(mux.get(), fourcc, &data, 1) == WEBP_MUX_OK;
    };
    // Best effort, as for the other formats: a block the mux refuses is left out.
    (void)chunk("ICCP", md.icc.data(), md.icc.size());
    (void)chunk("EXIF", md.exif.data(), md.exif.size());
    (void)chunk("XMP ", reinterpret_cast<const uint8_t*>(md.xmp.data()), md.xmp.size());
    WebPData assembled;
    WebPDataInit(&assembled);
    if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK)
        return Status::fail("WebP: the container cannot be written");
    out.assign(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return Status::ok();
}

} // namespace mw::codecs
