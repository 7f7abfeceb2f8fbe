// JPEG XL through libjxl: lossy at a distance matched to a JPEG-like quality, or lossless; the
// profile in the code stream, EXIF and XMP in "Exif" and "xml " boxes.
#include "imaging/codecs/codec.h"

#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>

#include <algorithm>
#include <memory>
#include <new>
#include <thread>

namespace mw::codecs {

namespace {

struct EncoderFree {
    // Deleters so the encoder and the thread runner are destroyed on every return.
    void operator()(JxlEncoder* e) const { JxlEncoderDestroy(e); }
};
struct RunnerFree {
    void operator()(void* r) const { JxlThreadParallelRunnerDestroy(r); }
};

// The Butteraugli distance for a quality, on the scale cjxl uses for its own --quality.
float distanceForQuality(int quality)
{
    // Out-of-range qualities are clamped to 1..100. Linear from 30 up, quadratic below; both
    // branches give 6.4 at 30. Example: quality 90 gives 0.1 + 10 * 0.09 = 1.0, and quality 1
    // gives about 23.87.
    const double q = std::clamp(quality, 1, 100);
    if (q >= 30)
        return float(0.1 + (100 - q) * 0.09);
    return float(53.0 / 3000.0 * q * q - 23.0 / 20.0 * q + 25.0);
}

} // namespace

Status encodeJxl(const Image& image, std::vector<uint8_t>& out, const ModernWriteOptions& options)
{
    std::unique_ptr<JxlEncoder, EncoderFree> enc(JxlEncoderCreate(nullptr));
    if (!enc)
        throw std::bad_alloc();
    // One worker per hardware thread, at least one since hardware_concurrency may report 0; if the
    // runner cannot be made, encoding goes on without it.
    const size_t threads = std::max(1u, std::thread::hardware_concurrency());
    std::unique_ptr<void, RunnerFree> runner(JxlThreadParallelRunnerCreate(nullptr, threads));
    if (runner)
        JxlEncoderSetParallelRunner(enc.get(), JxlThreadParallelRunner, runner.get());
    auto fail = [](const char* what) { return Status::fail(std::string("JPEG XL: ") + what); };

    const PhotoMetadata& md = options.metadata;
    const bool alpha = image.hasAlpha();
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(image.width());
    info.ysize = uint32_t(image.height());
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.num_extra_channels = alpha ? 1 : 0;
    info.alpha_bits = alpha ? 8 : 0;
    // With lossless, the pixels are kept in the given colour space rather than converted to the
    // encoder's internal one.
    info.uses_original_profile = options.lossless ? JXL_TRUE : JXL_FALSE;
    if (JxlEncoderSetBasicInfo(enc.get(), &info) != JXL_ENC_SUCCESS)
        return fail("the picture's size or layout is refused");
    if (alpha) {
        JxlExtraChannelInfo channel;
        JxlEncoderInitExtraChannelInfo(JXL_CHANNEL_ALPHA, &channel);
        channel.bits_per_sample = 8;
        if (JxlEncoderSetExtraChannelInfo(enc.get(), 0, &channel) != JXL_ENC_SUCCESS)
            return fail("the alpha channel is refused");
    }
    // The given ICC profile is used when the encoder accepts it; otherwise, or when there is none,
    // the picture is declared sRGB.
    bool colourSet = !md.icc.empty() &&
                     JxlEncoderSetICCProfile(enc.get(), md.icc.data(), md.icc.size()) == JXL_ENC_SUCCESS;
    if (!colourSet) {
        JxlColorEncoding srgb;
        // JXL_FALSE here asks for colour sRGB, not grey.
        JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
        if (JxlEncoderSetColorEncoding(enc.get(), &srgb) != JXL_ENC_SUCCESS)
            return fail("the colour encoding is refused");
    }

    if (!md.exif.empty() || !md.xmp.empty()) {
        // Boxes are enabled only when there is metadata to store, and closed once the last one is
        // added.
        JxlEncoderUseBoxes(enc.get());
        if (!md.exif.empty()) {
            // The box starts with the offset of the TIFF header, here right after it.
            std::vector<uint8_t> exif(4, 0);
            exif.insert(exif.end(), md.exif.begin(), md.exif.end());
            (void)JxlEncoderAddBox(enc.get(), "Exif", exif.data(), exif.size(), JXL_FALSE);
        }
        if (!md.xmp.empty())
            (void)JxlEncoderAddBox(enc.get(), "xml ", reinterpret_cast<const uint8_t*>(md.xmp.data()),
                                   md.xmp.size(), JXL_FALSE);
        JxlEncoderCloseBoxes(enc.get());
    }

    JxlEncoderFrameSettings* frame = JxlEncoderFrameSettingsCreate(enc.get(), nullptr);
    if (options.lossless)
        JxlEncoderSetFrameLossless(frame, JXL_TRUE);
    else
        JxlEncoderSetFrameDistance(frame, distanceForQuality(options.quality));

    // Without alpha the encoder takes three channels: the opaque fourth is left out.
    const size_t channels = alpha ? 4 : 3;
    std::vector<uint8_t> packed;
    const uint8_t* pixels = image.data();
    if (!alpha) {
        // Packed copy without the fourth byte, matching the three-channel format below.
        packed.resize(size_t(image.width()) * size_t(image.height()) * 3);
        const uint8_t* src = image.data();
        uint8_t* dst = packed.data();
        for (size_t i = 0, n = size_t(image.width()) * size_t(image.height()); i < n; ++i, src += 4, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
        pixels = packed.data();
    }
    const JxlPixelFormat format{uint32_t(channels), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    const size_t bytes = size_t(image.width()) * size_t(image.height()) * channels;
    if (JxlEncoderAddImageFrame(frame, &format, pixels, bytes) != JXL_ENC_SUCCESS)
        return fail("the encoder refused the picture");
    JxlEncoderCloseInput(enc.get());

    // Starts with 64 KiB and doubles whenever the encoder asks for more output; next and avail are
    // recomputed after each resize because the data may have moved.
    std::vector<uint8_t> file(64 * 1024);
    uint8_t* next = file.data();
    size_t avail = file.size();
    for (;;) {
        const JxlEncoderStatus st = JxlEncoderProcessOutput(enc.get(), &next, &avail);
        if (st == JXL_ENC_SUCCESS)
            break;
        if (st != JXL_ENC_NEED_MORE_OUTPUT)
            return fail("the encoder failed");
        const size_t used = size_t(next - file.data());
        file.resize(file.size() * 2);
        next = file.data() + used;
        avail = file.size() - used;
    }
    // Trimmed to the bytes actually written; out is assigned only on success.
    file.resize(size_t(next - file.data()));
    out = std::move(file);
    return Status::ok();
}

} // namespace mw::codecs
