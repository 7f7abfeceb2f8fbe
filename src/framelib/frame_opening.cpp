#include "framelib/frame_opening.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace mw {

namespace {

struct PixelTest {
    bool transparent;
    Rgba centre;
    bool operator()(const uint8_t* p) const
    {
        if (transparent)
            return p[3] <= kTransparentAlpha;
        const int t = kPlainOpeningTolerance;
        return std::abs(p[0] - centre.r) <= t && std::abs(p[1] - centre.g) <= t && std::abs(p[2] - centre.b) <= t &&
               std::abs(p[3] - centre.a) <= t;
    }
};

} // namespace

Result<FrameOpening> findFrameOpening(const Image& picture)
{
    const int w = picture.width(), h = picture.height();
    if (w < 3 || h < 3)
        return Status::fail("The picture is too small to hold a frame around an opening");
    const int cx = w / 2, cy = h / 2;
    const Rgba centre = picture.pixel(cx, cy);
    const PixelTest inside{picture.hasAlpha() && centre.a <= kTransparentAlpha, centre};

    FrameOpening o;
    o.transparent = inside.transparent;
    o.stride = w;
    o.mask.assign(size_t(w) * size_t(h), 0);
    int64_t area = 0;
    int x0 = cx, x1 = cx + 1, y0 = cy, y1 = cy + 1;

    // Scanline fill: each popped seed grows into its whole run, whose neighbours above and below
    // give one seed per run of matching pixels.
    std::vector<std::pair<int, int>> seeds{{cx, cy}};
    while (!seeds.empty()) {
        const auto [sx, y] = seeds.back();
        seeds.pop_back();
        uint8_t* m = o.mask.data() + size_t(y) * size_t(w);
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
                if (take && !inRun)
                    seeds.emplace_back(x, ny);
                inRun = take;
            }
        }
    }
    o.box = PixelRect{x0, y0, x1, y1};

    if (area * 100 < int64_t(w) * h)
        return Status::fail(std::string("No opening found: the middle of the picture is not ") +
                            (picture.hasAlpha() ? "transparent or " : "") + "a plain colour over 1 % of the picture");
    if (x0 == 0 || y0 == 0 || x1 == w || y1 == h)
        return Status::fail(std::string("No opening found: the ") + (o.transparent ? "transparent" : "plain") +
                            " middle of the picture reaches its edge, so there is no frame around it");
    return Result<FrameOpening>(std::move(o));
}

} // namespace mw
