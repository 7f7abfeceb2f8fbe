// WebP (read only) through libwebp, decoded straight into the image's RGBA rows. Of an
// animation the first frame is read, composed on its canvas as the animation shows it.
#include "imaging/codecs/byte_reader.h"
#include "imaging/codecs/codec.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <exception>
#include <new>

namespace mw::codecs {

namespace {

// Turns a libwebp status into the words of the failure reason. VP8_STATUS_OK and unknown codes get
// the general message.
const char* webpReason(VP8StatusCode code)
{
    switch (code) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "the data is damaged";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "decoding suspended";
    case VP8_STATUS_USER_ABORT: return "decoding aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "the file is truncated";
    default: return "cannot decode the image";
    }
}

// Frees the animation decoder however the first frame's read ends.
struct AnimDecoder {
    WebPAnimDecoder* dec = nullptr;
    ~AnimDecoder()
    {
        if (dec)
            WebPAnimDecoderDelete(dec);
    }
};

// Reads the first frame as the animation decoder composes it on the whole canvas in RGBA. The
// canvas buffer belongs to the decoder, so its rows are copied before `anim` deletes it.
Status decodeFirstFrame(Bytes in, Image& out)
{
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return Status::fail("WebP: the animation decoder is not available");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    // The decoder reads the caller's bytes in place, and `in` outlives `anim` within this call.
    const WebPData data{in.data(), in.size()};
    AnimDecoder anim;
    anim.dec = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info;
    if (!anim.dec || !WebPAnimDecoderGetInfo(anim.dec, &info))
        return Status::fail("WebP: the animation is damaged or truncated");
    // The canvas size is checked before any frame is decoded or copied.
    if (Status size = checkDecodeSize(info.canvas_width, info.canvas_height); !size)
        return size;
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (info.frame_count == 0 || !WebPAnimDecoderGetNext(anim.dec, &canvas, &timestamp) || !canvas)
        return Status::fail("WebP: the first frame of the animation is damaged or truncated");
    Image img(int(info.canvas_width), int(info.canvas_height), true);
    // The canvas rows are packed with no padding, at four bytes per pixel.
    const size_t rowBytes = size_t(info.canvas_width) * 4;
    bool transparent = false;
    for (int y = 0; y < img.height(); ++y) {
        const uint8_t* src = canvas + rowBytes * size_t(y);
        std::memcpy(img.row(y), src, rowBytes);
        // Alpha checks stop at the first pixel that is not opaque, but the row copying goes on.
        for (size_t x = 3; x < rowBytes && !transparent; x += 4)
            transparent = src[x] != 255;
    }
    // The image is created with alpha. It is only reported as having alpha when some pixel of the
    // frame is not opaque.
    img.setHasAlpha(transparent);
    img.setBitsPerPixel(transparent ? 32 : 24);
    out = std::move(img);
    return Status::ok();
}

} // namespace

Status decodeWebp(Bytes in, Image& out, DecodeExtras&)
{
    // A WebP file starts with "RIFF", then a four-byte size, then "WEBP".
    if (in.size() < 12 || std::memcmp(in.data(), "RIFF", 4) != 0 || std::memcmp(in.data() + 8, "WEBP", 4) != 0)
        return Status::fail("not a WebP file (bad signature)");
    WebPBitstreamFeatures features;
    const VP8StatusCode st = WebPGetFeatures(in.data(), in.size(), &features);
    if (st != VP8_STATUS_OK)
        return Status::fail(std::string("WebP: ") + webpReason(st));
    // The picture size is checked before the image buffer is allocated.
    if (Status size = checkDecodeSize(features.width, features.height); !size)
        return size;
    {
        if (features.has_animation)
            return decodeFirstFrame(in, out);
        Image img(features.width, features.height, features.has_alpha != 0);
        // This is the output size libwebp is given, covering every row at the image's stride. The
        // decode fails rather than writing past it.
        const size_t bytes = img.stride() * size_t(img.height());
        if (!WebPDecodeRGBAInto(in.data(), in.size(), img.data(), bytes, int(img.stride())))
            return Status::fail("WebP: the data is damaged or truncated");
        // Unlike the animation path, alpha here follows the header's flag, not the decoded pixels.
        img.setBitsPerPixel(features.has_alpha ? 32 : 24);
        out = std::move(img);
        return Status::ok();
    }
}

} // namespace mw::codecs
