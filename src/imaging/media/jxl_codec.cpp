// JPEG XL through libjxl. The decoder turns the picture upright by the file's orientation and
// hands back the colour profile the pixels are in.
#include "imaging/codecs/byte_reader.h"
#include "imaging/codecs/codec.h"

#include <jxl/decode.h>

#include <algorithm>
#include <memory>
#include <new>

namespace mw::codecs {

namespace {

using Decoder = std::unique_ptr<JxlDecoder, void (*)(JxlDecoder*)>;

// Runs the decoder over the whole data. With `image` null only the colour profile is read.
Status runJxl(Bytes in, Image* image, int reserveMargin, std::vector<uint8_t>* icc)
{
    Decoder dec(JxlDecoderCreate(nullptr), JxlDecoderDestroy);
    if (!dec)
        throw std::bad_alloc();  // the only reason a decoder is not made
    // Basic info and colour encoding are always subscribed; the full image only when pixels are
    // wanted.
    int events = JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING;
    if (image)
        events |= JXL_DEC_FULL_IMAGE;
    if (JxlDecoderSubscribeEvents(dec.get(), events) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(dec.get(), in.data(), in.size()) != JXL_DEC_SUCCESS)
        return Status::fail("not a readable JPEG XL file");
    // All data is given at once and input closed, so a request for more input can only mean the
    // file is cut off.
    JxlDecoderCloseInput(dec.get());

    JxlBasicInfo info{};
    // Pixels are asked for as four 8-bit channels, matching the Image's four bytes per pixel even
    // for grey or alpha-less files; the same format is used when fetching the profile.
    JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    Image img;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
        switch (status) {
        case JXL_DEC_BASIC_INFO: {
            if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS)
                return Status::fail("the JPEG XL header is damaged");
            // Size refused from the header, before any pixel buffer exists.
            if (Status size = checkDecodeSize(info.xsize, info.ysize); !size)
                return size;
            break;
        }
        case JXL_DEC_COLOR_ENCODING: {
            if (!icc)
                break;
            size_t size = 0;
            // Profile taken only when its size is above 0 and under 64 MiB; a failed read clears
            // it.
            if (JxlDecoderGetICCProfileSize(dec.get(), &format, JXL_COLOR_PROFILE_TARGET_DATA, &size) ==
                    JXL_DEC_SUCCESS &&
                size > 0 && size < (64u << 20)) {
                icc->resize(size);
                if (JxlDecoderGetColorAsICCProfile(dec.get(), &format, JXL_COLOR_PROFILE_TARGET_DATA, icc->data(),
                                                   size) != JXL_DEC_SUCCESS)
                    icc->clear();
            }
            // In metadata-only mode decoding stops once the profile is read, before any pixel
            // work.
            if (!image)
                return Status::ok();
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            // Upright size: the decoder has applied the orientation to xsize / ysize already.
            const int w = int(info.xsize), h = int(info.ysize);
            const size_t m = size_t(std::max(reserveMargin, 0)) * 2;
            img = Image::uninitialized(w, h, info.alpha_bits > 0, (size_t(w) + m) * (size_t(h) + m) * 4);
            size_t needed = 0;
            // The decoder's required size must equal byteCount exactly before the image's own
            // memory is handed over for the decoder to write into.
            if (JxlDecoderImageOutBufferSize(dec.get(), &format, &needed) != JXL_DEC_SUCCESS ||
                needed != img.byteCount() ||
                JxlDecoderSetImageOutBuffer(dec.get(), &format, img.row(0), img.byteCount()) != JXL_DEC_SUCCESS)
                return Status::fail("the JPEG XL picture does not decode");
            break;
        }
        case JXL_DEC_FULL_IMAGE:
            break;
        case JXL_DEC_SUCCESS:
            if (!image)
                return Status::ok();
            // Success without ever reaching the output buffer event means no frame was decoded.
            if (img.isEmpty())
                return Status::fail("the file holds no image");
            // 32 bits with alpha, 8 for a single colour channel, else 24; the buffer holds four
            // bytes per pixel in every case.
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

void readJxlMetadata(Bytes in, std::vector<uint8_t>& icc, std::vector<uint8_t>& exif, std::string& xmp)
{
    (void)runJxl(in, nullptr, 0, &icc);
    // The camera data live in boxes beside the code stream, possibly compressed ("brob").
    Decoder dec(JxlDecoderCreate(nullptr), JxlDecoderDestroy);
    // A second decoder only for boxes; with box decompression on, a brob box is delivered with its
    // content decompressed.
    if (!dec || JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BOX) != JXL_DEC_SUCCESS ||
        JxlDecoderSetDecompressBoxes(dec.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(dec.get(), in.data(), in.size()) != JXL_DEC_SUCCESS)
        return;
    JxlDecoderCloseInput(dec.get());
    std::vector<uint8_t> box;
    std::string type;
    // Hands the decoder the part of the buffer from `from` on, keeping bytes already written
    // before it.
    const auto give = [&](size_t from) {
        return JxlDecoderSetBoxBuffer(dec.get(), box.data() + from, box.size() - from) == JXL_DEC_SUCCESS;
    };
    // Bytes written so far: the buffer size minus what the decoder leaves unused when the buffer
    // is released.
    const auto received = [&] { return box.size() - JxlDecoderReleaseBoxBuffer(dec.get()); };
    // Finishes the box being collected: trims it to what arrived and stores it as EXIF, after the
    // TIFF header offset, or as XMP; does nothing when no wanted box is open.
    const auto keep = [&] {
        if (type.empty())
            return;
        box.resize(received());
        // An EXIF box starts with the offset of its TIFF header.
        if (type == "Exif" && box.size() > 4) {
            const size_t offset = size_t(box[0]) << 24 | size_t(box[1]) << 16 | size_t(box[2]) << 8 | box[3];
            if (offset < box.size() - 4)
                exif.assign(box.begin() + long(4 + offset), box.end());
        } else if (type == "xml ") {
            xmp.assign(box.begin(), box.end());
        }
        type.clear();
    };
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
        if (status == JXL_DEC_BOX) {
            // A new box starts, so the one collected so far is finished first.
            keep();
            JxlBoxType raw{};
            // JXL_TRUE asks for the decompressed type, so a brob box holding Exif reports Exif.
            if (JxlDecoderGetBoxType(dec.get(), raw, JXL_TRUE) != JXL_DEC_SUCCESS)
                return;
            const std::string name(raw, 4);
            if (name == "Exif" || name == "xml ") {
                type = name;
                // Collection starts with a 64 KiB buffer.
                box.assign(1 << 16, 0);
                if (!give(0))
                    return;
            }
        } else if (status == JXL_DEC_BOX_NEED_MORE_OUTPUT && !type.empty() && box.size() < (16u << 20)) {
            const size_t got = received();
            box.resize(box.size() * 2);
            if (!give(got))
                return;
        } else if (status == JXL_DEC_SUCCESS) {
            keep();
            return;
        } else {
            return;
        }
    }
}

} // namespace mw::codecs
