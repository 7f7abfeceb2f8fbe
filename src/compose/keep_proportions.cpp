#include "compose/keep_proportions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mw {

PixelRect proportionalCrop(int PW, int PH, int IW, int IH)
{
    // Compared as products to keep the whole-number cases exact.
    if (int64_t(IW) * PH >= int64_t(IH) * PW) {
        // Relatively wider opening: the whole width, the height cropped.
        const int h = std::clamp(int(std::lround(double(IH) * PW / IW)), 1, PH);
        const int y0 = (PH - h) / 2;
        return {0, y0, PW, y0 + h};
    }
    const int w = std::clamp(int(std::lround(double(IW) * PH / IH)), 1, PW);
    const int x0 = (PW - w) / 2;
    return {x0, 0, x0 + w, PH};
}

Image cropToProportions(const Image& photo, int IW, int IH)
{
    const PixelRect r = proportionalCrop(photo.width(), photo.height(), IW, IH);
    Image out = Image::uninitialized(r.width(), r.height(), photo.hasAlpha());
    out.setBitsPerPixel(photo.bitsPerPixel());
    for (int y = r.y0; y < r.y1; ++y)
        std::memcpy(out.row(y - r.y0), photo.row(y) + size_t(r.x0) * 4, size_t(r.width()) * 4);
    return out;
}

} // namespace mw
