/*
 * Finds a frame picture's opening by a scanline flood fill from the centre pixel. When the picture
 * has alpha and the centre is transparent, the fill takes pixels with alpha at or below
 * kTransparentAlpha. Otherwise it takes pixels that match the centre's colour within
 * kPlainOpeningTolerance on every channel. fill marks the region in the FrameOpening's mask and
 * sets its half-open bounding box. findFrameOpening then refuses a region under 1 % of the
 * picture, or one that touches an edge.
 */
#include "framelib/frame_opening.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace mw {

namespace {

struct Transparent {
    bool operator()(const uint8_t* p) const { return p[3] <= kTransparentAlpha; }
};

// Matches a pixel to the centre's colour: for a centre of (200,200,200,255), the pixel
// (208,195,200,255) is inside and (212,200,200,255) is not.
struct Plain {
    uint32_t exact;  // the centre's four bytes: most of a plain opening matches them exactly
    Rgba centre;
    bool operator()(const uint8_t* p) const
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        // The exact four-byte compare settles most pixels without the per-channel test.
        if (v == exact)
            return true;
        const int t = kPlainOpeningTolerance;
        return std::abs(p[0] - centre.r) <= t && std::abs(p[1] - centre.g) <= t && std::abs(p[2] - centre.b) <= t &&
               std::abs(p[3] - centre.a) <= t;
    }
};

// Scanline fill from (cx, cy): each popped seed grows into its whole run, whose neighbours above
// and below give one seed per run of matching pixels. Returns the area; sets mask and box.
template <class Inside>
int64_t fill(const Image& picture, int cx, int cy, Inside inside, FrameOpening& o)
{
    const int w = picture.width(), h = picture.height();
    int64_t area = 0;
    int x0 = cx, x1 = cx + 1, y0 = cy, y1 = cy + 1;
    std::vector<std::pair<int, int>> seeds{{cx, cy}};
    while (!seeds.empty()) {
        const auto [sx, y] = seeds.back();
        seeds.pop_back();
        uint8_t* m = o.mask.data() + size_t(y) * size_t(w);
        // A neighbouring run can push a seed again before it is filled. Once its pixel is marked
        // it is skipped, so each pixel is filled only once.
        if (m[sx])
            continue;
        const uint8_t* row = picture.row(y);
        int l = sx, r = sx;
        while (l > 0 && !m[l - 1] && inside(row + size_t(l - 1) * 4))
            --l;
        while (r + 1 < w && !m[r + 1] && inside(row + size_t(r + 1) * 4))
            ++r;
        std::fill(m + l, m + r + 1, uint8_t(1));
        area += r - l + 1;
        x0 = std::min(x0, l);
        x1 = std::max(x1, r + 1);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y + 1);
        for (int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const uint8_t* nrow = picture.row(ny);
            const uint8_t* nm = o.mask.data() + size_t(ny) * size_t(w);
            bool inRun = false;
            for (int x = l; x <= r; ++x) {
                const bool take = !nm[x] && inside(nrow + size_t(x) * 4);
                // Only the first pixel of each matching run on the next row becomes a seed;
                // popping it grows it to the whole run.
                if (take && !inRun)
                    seeds.emplace_back(x, ny);
                inRun = take;
            }
        }
    }
    o.box = PixelRect{x0, y0, x1, y1};
    return area;
}

} // namespace

Result<FrameOpening> findFrameOpening(const Image& picture)
{
    const int w = picture.width(), h = picture.height();
    if (w < 3 || h < 3)
        return Status::fail("The picture is too small to hold a frame around an opening");
    const int cx = w / 2, cy = h / 2;
    const Rgba centre = picture.pixel(cx, cy);

    FrameOpening o;
    o.transparent = picture.hasAlpha() && centre.a <= kTransparentAlpha;
    o.stride = w;
    o.mask.assign(size_t(w) * size_t(h), 0);
    uint32_t exact;
    std::memcpy(&exact, picture.row(cy) + size_t(cx) * 4, 4);
    const int64_t area = o.transparent ? fill(picture, cx, cy, Transparent{}, o) : fill(picture, cx, cy, Plain{exact, centre}, o);
    const auto [x0, y0, x1, y1] = o.box;

    // For a 1000x800 picture the region needs at least 8000 pixels.
    if (area * 100 < int64_t(w) * h)
        return Status::fail(std::string("No opening found: the middle of the picture is not ") +
                            (picture.hasAlpha() ? "transparent or " : "") + "a plain colour over 1 % of the picture");
    // The box is half-open, so x1 == w means the region holds the last column.
    if (x0 == 0 || y0 == 0 || x1 == w || y1 == h)
        return Status::fail(std::string("No opening found: the ") + (o.transparent ? "transparent" : "plain") +
                            " middle of the picture reaches its edge, so there is no frame around it");
    return Result<FrameOpening>(std::move(o));
}

} // namespace mw
