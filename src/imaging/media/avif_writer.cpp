// AVIF through libheif and its AV1 encoder; the profile goes in the colour box, EXIF and XMP
// in metadata items of the picture.
#include "imaging/codecs/codec.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace mw::codecs {

namespace {

// Turns a C release function into a unique_ptr deleter, so each libheif object is released on
// every return path, early failures included.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;

// Wrappers with the exact T* signature the Deleter template parameter takes.
void freeImage(heif_image* p) { heif_image_release(p); }
void freeHandle(heif_image_handle* p) { heif_image_handle_release(p); }
void freeEncoder(heif_encoder* p) { heif_encoder_release(p); }

// An allocation failure is raised as std::bad_alloc; any other error becomes a failed Status
// carrying libheif's message when it has one.
Status failed(const heif_error& e)
{
    if (e.code == heif_error_Memory_allocation_error)
        throw std::bad_alloc();
    return Status::fail(std::string("AVIF: ") + (e.message ? e.message : "the encoder failed"));
}

// Write callback for heif_context_write: appends each chunk to the vector passed as userdata and
// always reports success.
heif_error appendTo(heif_context*, const void* data, size_t size, void* userdata)
{
    auto* out = static_cast<std::vector<uint8_t>*>(userdata);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

} // namespace

Status encodeAvif(const Image& image, std::vector<uint8_t>& out, const ModernWriteOptions& options)
{
    Owned<heif_context, heif_context_free> context(heif_context_alloc());
    if (!context)
        throw std::bad_alloc();
    heif_encoder* rawEncoder = nullptr;
    // Any error here is reported as the absence of an AV1 encoder.
    if (heif_error e = heif_context_get_encoder_for_format(context.get(), heif_compression_AV1, &rawEncoder); e.code)
        return Status::fail("AVIF: no AV1 encoder is installed for libheif");
    Owned<heif_encoder, freeEncoder> encoder(rawEncoder);
    // Lossless also asks the encoder for 4:4:4 chroma, so colour is not subsampled.
    if (options.lossless) {
        heif_encoder_set_lossless(encoder.get(), 1);
        heif_encoder_set_parameter_string(encoder.get(), "chroma", "444");
    } else {
        heif_encoder_set_lossy_quality(encoder.get(), options.quality);
    }

    const bool alpha = image.hasAlpha();
    heif_image* rawImage = nullptr;
    // The heif image is RGBA when the source has alpha, otherwise RGB.
    if (heif_error e = heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
                                         alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawImage);
        e.code)
        return failed(e);
    Owned<heif_image, freeImage> picture(rawImage);
    if (heif_error e = heif_image_add_plane(picture.get(), heif_channel_interleaved, image.width(), image.height(), 8);
        e.code)
        return failed(e);
    int stride = 0;
    // The plane's stride can exceed the packed row length, so each destination row is found by
    // stride.
    uint8_t* plane = heif_image_get_plane(picture.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* src = image.row(y);
        uint8_t* dst = plane + size_t(y) * size_t(stride);
        // With alpha the source row is copied byte for byte; without it each source pixel's fourth
        // byte is dropped to fit three-byte RGB.
        if (alpha) {
            std::memcpy(dst, src, image.stride());
        } else {
            for (int x = 0; x < image.width(); ++x, src += 4, dst += 3) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            }
        }
    }
    const PhotoMetadata& md = options.metadata;
    if (!md.icc.empty())
        (void)heif_image_set_raw_color_profile(picture.get(), "prof", md.icc.data(), md.icc.size());

    Owned<heif_encoding_options, heif_encoding_options_free> encoding(heif_encoding_options_alloc());
    Owned<heif_color_profile_nclx, heif_nclx_color_profile_free> nclx(heif_nclx_color_profile_alloc());
    if (options.lossless && nclx) {
        // Lossless needs the pixels stored as RGB, not converted to YCbCr.
        nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
        nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
        nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
        nclx->full_range_flag = 1;
        encoding->output_nclx_profile = nclx.get();
        (void)heif_image_set_nclx_color_profile(picture.get(), nclx.get());
    }
    heif_image_handle* rawHandle = nullptr;
    // Metadata can only be attached to the handle that encoding returns, so EXIF and XMP are added
    // after this; their failures are ignored.
    if (heif_error e = heif_context_encode_image(context.get(), picture.get(), encoder.get(), encoding.get(), &rawHandle);
        e.code)
        return failed(e);
    Owned<heif_image_handle, freeHandle> handle(rawHandle);
    // Best effort, as for the other formats.
    if (!md.exif.empty())
        (void)heif_context_add_exif_metadata(context.get(), handle.get(), md.exif.data(), int(md.exif.size()));
    if (!md.xmp.empty())
        (void)heif_context_add_XMP_metadata(context.get(), handle.get(), md.xmp.data(), int(md.xmp.size()));

    std::vector<uint8_t> bytes;
    // Writer API version 1, with appendTo collecting the file into the local vector.
    heif_writer writer{1, appendTo};
    if (heif_error e = heif_context_write(context.get(), &writer, &bytes); e.code)
        return failed(e);
    // The file is built in a local vector and moved into out only on success, so out is left alone
    // on any failure.
    out = std::move(bytes);
    return Status::ok();
}

} // namespace mw::codecs
