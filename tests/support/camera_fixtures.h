/*
 * Builds small HEIC or AVIF files with libheif and lossless JPEG XL files with libjxl, entirely in
 * memory. Each file records a quarter-turn clockwise orientation for the reader to apply, and can
 * carry an ICC profile. The caller supplies tightly packed 8-bit RGB pixels. makeJxl returns an
 * empty vector if any encoder step reports failure, and makeHeif does the same when no encoder is
 * found.
 */
#pragma once
// HEIC, AVIF and JPEG XL files made on the spot with libheif and libjxl themselves, turned by
// the file's own orientation and with a colour profile, for the tests of our readers.
#include <cstdint>
#include <string>
#include <vector>

#include <jxl/encode.h>
#include <libheif/heif.h>

namespace mwtest {

// w x h RGB pixels (3 bytes each), stored so that a reader must turn them a quarter clockwise.
inline std::vector<uint8_t> makeHeif(bool avif, int w, int h, const std::vector<uint8_t>& rgb,
                                     const std::vector<uint8_t>& icc)
{
    std::vector<uint8_t> out;
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    // When libheif offers no encoder for the chosen compression, the context is freed and the
    // empty vector is returned.
    if (heif_context_get_encoder_for_format(ctx, avif ? heif_compression_AV1 : heif_compression_HEVC, &encoder)
            .code != heif_error_Ok) {
        heif_context_free(ctx);
        return out;
    }
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_image* image = nullptr;
    heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, w, h, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Rows are written at y * stride because the plane may pad each row beyond w * 3 bytes, while
    // the source is read tightly packed, so rgb must hold at least w * h * 3 bytes.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            plane[y * stride + x] = rgb[size_t(y * w * 3 + x)];
    if (!icc.empty())
        heif_image_set_raw_color_profile(image, "prof", icc.data(), icc.size());
    heif_encoding_options* options = heif_encoding_options_alloc();
    // The turn is stored as orientation metadata, so the encoded pixels stay w x h as given.
    options->image_orientation = heif_orientation_rotate_90_cw;
    heif_context_encode_image(ctx, image, encoder, options, nullptr);
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_image_release(image);
    // Each chunk libheif emits is appended to the vector passed as user data, which is out, so the
    // whole file ends up in memory.
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context*, const void* data, size_t size, void* user) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(user);
        bytes->insert(bytes->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    };
    heif_context_write(ctx, &writer, &out);
    heif_context_free(ctx);
    return out;
}

// Lossless JPEG XL with the same quarter turn and profile.
// `exif` (a TIFF-structured block) and `xmp` go into boxes beside the code stream.
inline std::vector<uint8_t> makeJxl(int w, int h, const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& icc,
                                    const std::vector<uint8_t>& exif = {}, const std::string& xmp = {})
{
    std::vector<uint8_t> out;
    JxlEncoder* enc = JxlEncoderCreate(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(w);
    info.ysize = uint32_t(h);
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    // Keeping the original profile stores the samples in the given colour space, which lossless
    // coding needs so that the ICC profile describes the stored values.
    info.uses_original_profile = JXL_TRUE;
    info.orientation = JXL_ORIENT_ROTATE_90_CW;
    bool ok = JxlEncoderSetBasicInfo(enc, &info) == JXL_ENC_SUCCESS;
    if (icc.empty()) {
        JxlColorEncoding srgb;
        JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
        ok = ok && JxlEncoderSetColorEncoding(enc, &srgb) == JXL_ENC_SUCCESS;
    } else {
        ok = ok && JxlEncoderSetICCProfile(enc, icc.data(), icc.size()) == JXL_ENC_SUCCESS;
    }
    if (!exif.empty() || !xmp.empty()) {
        ok = ok && JxlEncoderUseBoxes(enc) == JXL_ENC_SUCCESS;
        if (!exif.empty()) {
            // The Exif box begins with a 4-byte offset to the TIFF header, and zero means the TIFF
            // block follows at once.
            std::vector<uint8_t> box = {0, 0, 0, 0};
            box.insert(box.end(), exif.begin(), exif.end());
            ok = ok && JxlEncoderAddBox(enc, "Exif", box.data(), box.size(), JXL_FALSE) == JXL_ENC_SUCCESS;
        }
        if (!xmp.empty())
            ok = ok && JxlEncoderAddBox(enc, "xml ", reinterpret_cast<const uint8_t*>(xmp.data()), xmp.size(),
                                        JXL_TRUE) == JXL_ENC_SUCCESS;
        // Closing the boxes tells the encoder that no more will be added.
        JxlEncoderCloseBoxes(enc);
    }
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc, nullptr);
    JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    // The format means three channels, 8 bits each and no row alignment, which matches rgb's tight
    // w * h * 3 layout.
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    ok = ok && JxlEncoderAddImageFrame(settings, &format, rgb.data(), rgb.size()) == JXL_ENC_SUCCESS;
    JxlEncoderCloseInput(enc);
    if (ok) {
        out.resize(4096);
        uint8_t* next = out.data();
        size_t avail = out.size();
        JxlEncoderStatus status;
        // The buffer doubles whenever the encoder needs room. For example, after 4096 bytes are
        // written it grows to 8192 and writing resumes at offset 4096. next is recomputed because
        // resizing may move the data.
        while ((status = JxlEncoderProcessOutput(enc, &next, &avail)) == JXL_ENC_NEED_MORE_OUTPUT) {
            const size_t used = size_t(next - out.data());
            out.resize(out.size() * 2);
            next = out.data() + used;
            avail = out.size() - used;
        }
        // On success the vector is trimmed to the bytes actually written, and any other status
        // leaves it empty.
        out.resize(status == JXL_ENC_SUCCESS ? size_t(next - out.data()) : 0);
    }
    JxlEncoderDestroy(enc);
    return out;
}

} // namespace mwtest
