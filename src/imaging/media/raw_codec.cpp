// Camera raw photos through LibRaw: developed with the camera's white balance into sRGB at 8
// bits, turned upright by the raw's orientation. A caller that wants a preview no larger than
// the camera's embedded JPEG gets that JPEG instead, far cheaper than developing the raw.
#include "imaging/codecs/byte_reader.h"
#include "imaging/codecs/codec.h"

#include <libraw/libraw.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace mw::codecs {

namespace {

Status rawFail(const std::string& why) { return Status::fail("Camera RAW: " + why); }

Status librawFailure(int code)
{
    switch (code) {
    case LIBRAW_FILE_UNSUPPORTED:
        return rawFail("the camera that made this file is not known, or it is not a raw photo");
    case LIBRAW_UNSUFFICIENT_MEMORY:
    case LIBRAW_MEMPOOL_OVERFLOW:
        throw std::bad_alloc();
    case LIBRAW_TOO_BIG: return rawFail("the picture is too large");
    case LIBRAW_IO_ERROR: return rawFail("the file is truncated");
    case LIBRAW_DATA_ERROR: return rawFail("the raw data is damaged");
    default: return rawFail(libraw_strerror(code));
    }
}

// LibRaw reads past a cut-off file as zeros; it reports the gap to this handler.
void noteDataError(void* data, const char*, const int) { *static_cast<bool*>(data) = true; }

// LibRaw's flip (0, 3, 5, 6) as an EXIF orientation.
int orientationOf(int flip)
{
    switch (flip) {
    case 3: return 3;
    case 5: return 8;
    case 6: return 6;
    default: return 1;
    }
}

// The embedded JPEG preview, when it is at least as large as the caller needs.
bool decodePreview(LibRaw& raw, Image& out, DecodeExtras& extras)
{
    if (raw.unpack_thumb() != LIBRAW_SUCCESS)
        return false;
    const libraw_thumbnail_t& thumb = raw.imgdata.thumbnail;
    if (thumb.tformat != LIBRAW_THUMBNAIL_JPEG || !thumb.thumb || thumb.tlength == 0)
        return false;
    const int flip = raw.imgdata.sizes.flip;
    const bool turned = flip & 4;
    const int w = turned ? thumb.theight : thumb.twidth, h = turned ? thumb.twidth : thumb.theight;
    if (w < extras.minWidth || h < extras.minHeight)
        return false;
    Image preview;
    DecodeExtras jpegExtras;
    // The JPEG's own size request counts before the turn.
    jpegExtras.minWidth = turned ? extras.minHeight : extras.minWidth;
    jpegExtras.minHeight = turned ? extras.minWidth : extras.minHeight;
    const Bytes jpeg(reinterpret_cast<const uint8_t*>(thumb.thumb), thumb.tlength);
    if (!decodeJpeg(jpeg, preview, jpegExtras))
        return false;
    out = std::move(preview);
    // The preview is stored as the sensor lies; the raw's orientation turns it.
    extras.orientation = orientationOf(flip);
    return true;
}

} // namespace

Status decodeRaw(Bytes in, Image& out, DecodeExtras& extras)
{
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    libraw_output_params_t& params = raw->imgdata.params;
    params.use_camera_wb = 1;
    params.output_color = 1;  // sRGB
    params.output_bps = 8;
    bool dataError = false;
    raw->set_dataerror_handler(noteDataError, &dataError);
    if (const int rc = raw->open_buffer(const_cast<uint8_t*>(in.data()), in.size()); rc != LIBRAW_SUCCESS)
        return librawFailure(rc);
    // The raw data must be in the file: LibRaw would read missing bytes as black.
    const auto& unpacker = raw->get_internal_data_pointer()->unpacker_data;
    if (unpacker.data_offset <= 0 || uint64_t(unpacker.data_offset) >= in.size() ||
        uint64_t(unpacker.data_offset) + unpacker.data_size > in.size())
        return rawFail("the file is truncated");
    // The sizes LibRaw states before it allocates anything for the pixels.
    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    if (Status st = checkDecodeSize(sizes.raw_width, sizes.raw_height); !st)
        return rawFail(st.reason());
    if (Status st = checkDecodeSize(sizes.width, sizes.height); !st)
        return rawFail(st.reason());

    if ((extras.minWidth > 0 || extras.minHeight > 0) && decodePreview(*raw, out, extras))
        return Status::ok();

    if (const int rc = raw->unpack(); rc != LIBRAW_SUCCESS)
        return librawFailure(rc);
    if (const int rc = raw->dcraw_process(); rc != LIBRAW_SUCCESS)
        return librawFailure(rc);
    if (dataError)
        return rawFail("the raw data is damaged or cut short");
    int rc = LIBRAW_SUCCESS;
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> picture(
        raw->dcraw_make_mem_image(&rc), LibRaw::dcraw_clear_mem);
    if (!picture)
        return librawFailure(rc == LIBRAW_SUCCESS ? LIBRAW_UNSPECIFIED_ERROR : rc);
    if (picture->type != LIBRAW_IMAGE_BITMAP || picture->bits != 8 || (picture->colors != 3 && picture->colors != 1))
        return rawFail("the developed picture has an unexpected layout");
    if (Status st = checkDecodeSize(picture->width, picture->height); !st)
        return rawFail(st.reason());
    // LibRaw has already turned it upright.
    Image img = Image::uninitialized(picture->width, picture->height, false);
    const uint8_t* src = picture->data;
    const int colours = picture->colors;
    for (int y = 0; y < img.height(); ++y) {
        uint8_t* dst = img.row(y);
        for (int x = 0; x < img.width(); ++x, src += colours, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[colours == 3 ? 1 : 0];
            dst[2] = src[colours == 3 ? 2 : 0];
            dst[3] = 255;
        }
    }
    img.setBitsPerPixel(colours == 3 ? 24 : 8);
    out = std::move(img);
    extras.orientation = 1;
    return Status::ok();
}

} // namespace mw::codecs
