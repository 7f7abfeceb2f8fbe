// JPEG XL through libjxl. The decoder turns the picture upright by the file's orientation and
// hands back the colour profile the pixels are in.
#include "imaging/codecs/byte_reader.h"
#include "imaging/codecs/codec.h"

#include <jxl/decode.h>

#include <algorithm>
#include <memory>

namespace mw::codecs {

namespace {

using Decoder = std::unique_ptr<JxlDecoder, void (*)(JxlDecoder*)>;

// Runs the decoder over the whole data. With `image` null only the colour profile is read.
Status runJxl(Bytes in, Image* image, int reserveMargin, std::vector<uint8_t>* icc)
{
    // The decoder is freed on every return from the loop below.
    Decoder dec(JxlDecoderCreate(nullptr), JxlDecoderDestroy);
    if (!dec)
        return Status::fail("not enough memory for the image");
    // Colour encoding is always subscribed: it is the event at which a profile-only run returns,
    // before any pixels.
    int events = JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING;
    if (image)
        events |= JXL_DEC_FULL_IMAGE;
    if (JxlDecoderSubscribeEvents(dec.get(), events) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(dec.get(), in.data(), in.size()) != JXL_DEC_SUCCESS)
        return Status::fail("not a readable JPEG XL file");
    // All data is given at once, so a request for more input means the file is cut off.
    JxlDecoderCloseInput(dec.get());

    JxlBasicInfo info{};
    // Four interleaved 8-bit channels, matching the Image buffer.
    JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    Image img;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
        switch (status) {
        case JXL_DEC_BASIC_INFO: {
            if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS)
                return Status::fail("the JPEG XL header is damaged");
            // Rejects sizes the program will not allocate before any pixel buffer is made.
            if (Status size = checkDecodeSize(info.xsize, info.ysize); !size)
                return size;
            break;
        }
        case JXL_DEC_COLOR_ENCODING: {
            if (!icc)
                break;
            size_t size = 0;
            // A profile is kept only if it is larger than 0 and smaller than 64 MiB (67,108,864
            // bytes); a failed copy leaves icc empty.
            if (JxlDecoderGetICCProfileSize(dec.get(), &format, JXL_COLOR_PROFILE_TARGET_DATA, &size) ==
                    JXL_DEC_SUCCESS &&
                size > 0 && size < (64u << 20)) {
                icc->resize(size);
                if (JxlDecoderGetColorAsICCProfile(dec.get(), &format, JXL_COLOR_PROFILE_TARGET_DATA, icc->data(),
                                                   size) != JXL_DEC_SUCCESS)
                    icc->clear();
            }
            if (!image)
                return Status::ok();
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            // Upright size: the decoder has applied the orientation to xsize / ysize already.
            const int w = int(info.xsize), h = int(info.ysize);
            // reserveMargin adds capacity on each side without changing the size. For 100×50 with
            // margin 8, m is 16, so 116 × 66 × 4 = 30,624 bytes are reserved for 20,000 used.
            const size_t m = size_t(std::max(reserveMargin, 0)) * 2;
            img = Image::uninitialized(w, h, info.alpha_bits > 0, (size_t(w) + m) * (size_t(h) + m) * 4);
            size_t needed = 0;
            // The decoder writes straight into the image, which works only if its rows are packed
            // exactly as libjxl expects; any other layout is refused.
            if (JxlDecoderImageOutBufferSize(dec.get(), &format, &needed) != JXL_DEC_SUCCESS ||
                needed != img.byteCount() ||
                JxlDecoderSetImageOutBuffer(dec.get(), &format, img.row(0), img.byteCount()) != JXL_DEC_SUCCESS)
                return Status::fail("the JPEG XL picture does not decode");
            break;
        }
        // Pixels are in place; the loop goes on to the final success event.
        case JXL_DEC_FULL_IMAGE:
            break;
        case JXL_DEC_SUCCESS:
            if (!image)
                return Status::ok();
            if (img.isEmpty())
                return Status::fail("the file holds no image");
            // 32 with alpha, 8 for one colour channel, otherwise 24; the buffer holds four bytes
            // per pixel in every case.
            img.setBitsPerPixel(info.alpha_bits > 0 ? 32 : info.num_color_channels == 1 ? 8 : 24);
            *image = std::move(img);
            return Status::ok();
        case JXL_DEC_NEED_MORE_INPUT:
            return Status::fail("the JPEG XL file is cut off");
        default:
            return Status::fail("not a readable JPEG XL file");
        }
    }
}

} // namespace

Status decodeJxl(Bytes in, Image& out, DecodeExtras& extras)
{
    return runJxl(in, &out, extras.reserveMargin, nullptr);
}

std::vector<uint8_t> jxlColourProfile(Bytes in)
{
    std::vector<uint8_t> icc;
    (void)runJxl(in, nullptr, 0, &icc);
    return icc;
}

} // namespace mw::codecs
