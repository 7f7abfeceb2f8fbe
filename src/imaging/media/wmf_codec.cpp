// Windows metafiles (read only) through libwmf, drawn at the size the file states (a placeable
// header's frame and units per inch) at 96 dots per inch; a metafile without one is drawn at the
// size of what it draws.
#include "imaging/codecs/byte_reader.h"
#include "imaging/codecs/codec.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <cstring>
#include <new>
#include <string>

namespace mw::codecs {

namespace {

constexpr double kDotsPerInch = 96;

Status wmfFail(wmf_error_t e)
{
    switch (e) {
    case wmf_E_InsMem: throw std::bad_alloc();
    case wmf_E_EOF: return Status::fail("Windows Metafile: the file is truncated");
    case wmf_E_DeviceError: return Status::fail("Windows Metafile: the drawing failed (are its fonts installed?)");
    default: return Status::fail("Windows Metafile: the file is damaged or is not a metafile");
    }
}

struct Api {
    wmfAPI* api = nullptr;
    ~Api()
    {
        if (api)
            wmf_api_destroy(api);
    }
};

} // namespace

Status decodeWmf(Bytes in, Image& out, DecodeExtras&)
{
    // A placeable header or the plain header's type and size in words.
    const bool placeable = in.size() >= 4 && in[0] == 0xD7 && in[1] == 0xCD && in[2] == 0xC6 && in[3] == 0x9A;
    const bool plain = in.size() >= 18 && (in[0] == 1 || in[0] == 2) && in[1] == 0 && in[2] == 9 && in[3] == 0;
    if (!placeable && !plain)
        return Status::fail("Windows Metafile: not a metafile (bad signature)");

    Api a;
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_gd_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_error_t e = wmf_api_create(&a.api, flags, &options); e != wmf_E_None) {
        a.api = nullptr;  // destroyed by the failed create
        return wmfFail(e == wmf_E_BadFile ? wmf_E_DeviceError : e);
    }
    if (wmf_error_t e = wmf_mem_open(a.api, const_cast<unsigned char*>(in.data()), long(in.size())); e != wmf_E_None)
        return wmfFail(e);
    wmfD_Rect bbox;
    if (wmf_error_t e = wmf_scan(a.api, 0, &bbox); e != wmf_E_None)
        return wmfFail(e);
    unsigned int width = 0, height = 0;
    if (wmf_error_t e = wmf_display_size(a.api, &width, &height, kDotsPerInch, kDotsPerInch); e != wmf_E_None)
        return wmfFail(e);
    // The stated frame, in the points libwmf draws in; without one, what the file draws.
    const wmfPlaceableMetaHeader* header = a.api->File && a.api->File->placeable ? a.api->File->pmh : nullptr;
    if (header && (header->Inch == 0 || header->Right == header->Left || header->Bottom == header->Top))
        return Status::fail("Windows Metafile: the file states an empty frame");
    if (header) {
        const double toPoints = 72.0 / header->Inch;
        bbox.TL.x = float(header->Left * toPoints);
        bbox.TL.y = float(header->Top * toPoints);
        bbox.BR.x = float(header->Right * toPoints);
        bbox.BR.y = float(header->Bottom * toPoints);
    }
    if (Status st = checkDecodeSize(width, height); !st)
        return Status::fail("Windows Metafile: " + st.reason());

    wmf_gd_t* device = WMF_GD_GetData(a.api);
    device->type = wmf_gd_image;
    device->width = width;
    device->height = height;
    device->bbox = bbox;
    if (wmf_error_t e = wmf_play(a.api, 0, &bbox); e != wmf_E_None)
        return wmfFail(e);
    const int* pixels = device->gd_image ? wmf_gd_image_pixels(device->gd_image) : nullptr;
    if (!pixels)
        return wmfFail(wmf_E_DeviceError);

    // 0x00RRGGBB with a 7-bit transparency (0 opaque, 127 clear) above.
    Image img(int(width), int(height), false);
    bool transparent = false;
    for (int y = 0; y < img.height(); ++y) {
        uint8_t* dst = img.row(y);
        const int* src = pixels + size_t(y) * width;
        for (int x = 0; x < img.width(); ++x, dst += 4) {
            const uint32_t p = uint32_t(src[x]);
            const unsigned clear = (p >> 24) & 0x7F;
            dst[0] = uint8_t(p >> 16);
            dst[1] = uint8_t(p >> 8);
            dst[2] = uint8_t(p);
            dst[3] = uint8_t(255 - (clear * 255 + 63) / 127);
            transparent = transparent || clear != 0;
        }
    }
    if (transparent)
        img.setHasAlpha(true);
    else
        img.setBitsPerPixel(24);
    out = std::move(img);
    return Status::ok();
}

} // namespace mw::codecs
