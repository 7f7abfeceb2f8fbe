/*
 * Makes a small preview of the matted photo from a preview copy. The mat is laid out at full size,
 * the card is sampled with colourAt at the small copy's scale, and the small photo's pixels are
 * pasted in unchanged. The result keeps the full matted size in width and height beside the small
 * image.
 */
#include "compose/mat_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mw {

Result<PreviewPhoto> mattedPreviewPhoto(const PreviewPhoto& photo, const MatSpec& mat, double dpi, InsetOffsets room)
{
    const Result<MatGeometry> laid = layoutMat(photo.width, photo.height, mat, dpi, room);
    if (!laid)
        return laid.status();
    const MatGeometry& g = *laid;
    // The small copy's factor; the card is sampled at it, the small photo pasted in as it is.
    const double f = double(photo.image.width()) / double(photo.width);
    const int w = std::max(1, int(std::lround(g.width * f)));
    const int h = std::max(1, int(std::lround(g.height * f)));
    // The position is rounded and clamped so the pasted photo stays inside the small image.
    const int px = std::clamp(int(std::lround(g.photo.x0 * f)), 0, std::max(0, w - photo.image.width()));
    const int py = std::clamp(int(std::lround(g.photo.y0 * f)), 0, std::max(0, h - photo.image.height()));
    Image small = Image::uninitialized(w, h, photo.image.hasAlpha());
    small.setBitsPerPixel(photo.image.bitsPerPixel());
    // The paste is cut to what fits when rounding leaves less room than the small photo needs.
    const int pw = std::min(photo.image.width(), w - px), ph = std::min(photo.image.height(), h - py);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = small.row(y);
        // Each small pixel's centre is mapped back to full size and clamped to the card's last
        // row. At f = 0.1, row 3 samples row 35.
        const int fy = std::min(g.height - 1, int((y + 0.5) / f));
        const bool photoRow = y >= py && y < py + ph;
        for (int x = 0; x < w; ++x) {
            if (photoRow && x >= px && x < px + pw) {
                x = px + pw - 1;
                continue;
            }
            const int fx = std::min(g.width - 1, int((x + 0.5) / f));
            const Color c = g.colourAt(fx, fy);
            uint8_t* p = row + size_t(x) * 4;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
        // The photo row is copied after the card pixels on both sides of it are written.
        if (photoRow)
            std::memcpy(row + size_t(px) * 4, photo.image.row(y - py), size_t(pw) * 4);
    }
    PreviewPhoto matted;
    matted.image = std::move(small);
    matted.width = g.width;
    matted.height = g.height;
    return matted;
}

} // namespace mw
