// The thumbnail of a new frame, made from the picture of the whole frame.
#include "framelib/frame_maker.h"

#include "framelib/frame_opening.h"
#include "imaging/resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mw {

namespace {

constexpr int kThumbnailSide = 85;

// A quiet landscape for the opening: sky over a meadow, v running 0..1 from top to bottom.
Rgba landscape(double v)
{
    // Blends linearly channel by channel with opaque alpha, t running 0..1.
    auto mix = [](Rgba a, Rgba b, double t) {
        auto c = [t](uint8_t p, uint8_t q) { return uint8_t(std::lround(p + (q - p) * t)); };
        return Rgba{c(a.r, b.r), c(a.g, b.g), c(a.b, b.b), 255};
    };
    // The top 60 % blends from the sky colour to a paler one; below that, the meadow darkens
    // towards the bottom.
    if (v < 0.6)
        return mix(Rgba{150, 190, 230, 255}, Rgba{215, 230, 245, 255}, v / 0.6);
    return mix(Rgba{120, 155, 85, 255}, Rgba{80, 110, 60, 255}, (v - 0.6) / 0.4);
}

} // namespace

Result<Image> makeFrameThumbnail(const Image& picture)
{
    const Result<FrameOpening> found = findFrameOpening(picture);
    if (!found)
        return found.status();
    return detail::makeFrameThumbnail(picture, *found);
}

Result<Image> detail::makeFrameThumbnail(const Image& picture, const FrameOpening& opening)
{
    const int W = picture.width(), H = picture.height();
    const bool wide = W >= H;
    // The longer side gets 85 and the other keeps the aspect: 600x400 gives 85 by lround(56.67) =
    // 57.
    const int tw = wide ? kThumbnailSide : std::max(1, int(std::lround(double(kThumbnailSide) * W / H)));
    const int th = wide ? std::max(1, int(std::lround(double(kThumbnailSide) * H / W))) : kThumbnailSide;

    // Box averages at up to four times the thumbnail's size, the opening counted as transparent
    // and everything flattened at once: the landscape inside the opening's box, white outside.
    const int iw = std::min(W, 4 * tw), ih = std::min(H, 4 * th);
    // Maps each source column to its intermediate column: with W = 600 and iw = 340, x = 599 goes
    // to 339.
    std::vector<int> columnOf(static_cast<size_t>(W));
    for (int x = 0; x < W; ++x)
        columnOf[size_t(x)] = int(int64_t(x) * iw / W);
    Image flat(iw, ih, false);
    std::vector<double> sums(static_cast<size_t>(iw) * 4);
    std::vector<int> counts(static_cast<size_t>(iw));
    const PixelRect box = opening.box;
    for (int oy = 0; oy < ih; ++oy) {
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(counts.begin(), counts.end(), 0);
        // The source rows this output row averages, a half-open range from integer division.
        const int y0 = int(int64_t(oy) * H / ih), y1 = int(int64_t(oy + 1) * H / ih);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* p = picture.row(y);
            for (int x = 0; x < W; ++x, p += 4) {
                // Pixels of the opening count as fully transparent, so the landscape shows through
                // them.
                const double a = opening.contains(x, y) ? 0.0 : p[3] / 255.0;
                double* s = &sums[size_t(columnOf[size_t(x)]) * 4];
                // Colour is summed weighted by alpha, so a half-covered pixel adds half its
                // colour.
                s[0] += p[0] * a;
                s[1] += p[1] * a;
                s[2] += p[2] * a;
                s[3] += a;
                ++counts[size_t(columnOf[size_t(x)])];
            }
        }
        const double sy = (double(y0 + y1) / 2 - box.y0) / std::max(1, box.height());
        for (int ox = 0; ox < iw; ++ox) {
            const double n = std::max(1, counts[size_t(ox)]);
            const double* s = &sums[size_t(ox) * 4];
            const int cx = int((int64_t(ox) * W / iw + int64_t(ox + 1) * W / iw) / 2);
            // The block's centre chooses the underlay: the landscape at height sy within the
            // opening's box, white elsewhere.
            const Rgba under = box.contains(cx, (y0 + y1) / 2) ? landscape(sy) : Rgba{255, 255, 255, 255};
            const double cover = s[3] / n;
            const uint8_t c[3] = {under.r, under.g, under.b};
            uint8_t* out = flat.row(oy) + size_t(ox) * 4;
            for (int k = 0; k < 3; ++k)
                out[k] = uint8_t(std::clamp(std::lround(s[k] / n + c[k] * (1 - cover)), 0L, 255L));
            out[3] = 255;
        }
    }
    // A final Lanczos-3 step brings the box averages to the thumbnail's size, and the result is
    // flagged opaque.
    Result<Image> thumb = resampleLanczos3(flat, tw, th);
    if (thumb)
        thumb->setHasAlpha(false);
    return thumb;
}

} // namespace mw
