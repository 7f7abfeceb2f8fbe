/*
 * Intersects pixel rectangles and builds a Lanczos-3 plan once per size pair. An axis whose size
 * does not change gets an inactive filter and is copied straight through. resampleRegion filters
 * each needed source row horizontally over only the columns the region's taps reach. It then
 * combines rows vertically, with worker threads splitting the output rows.
 */
#include "imaging/band_ops.h"

#include "imaging/lanczos_weights.h"

#include "imaging/parallel.h"
#include "imaging/status.h"

#include <algorithm>
#include <cmath>

namespace mw {

PixelRect PixelRect::intersected(const PixelRect& o) const
{
    PixelRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    // Every non-overlapping pair collapses to the all-zero rectangle, so all empty results compare
    // equal.
    if (r.isEmpty())
        return {};
    return r;
}


Lanczos3Plan::Filter Lanczos3Plan::makeFilter(int inSize, int outSize)
{
    Filter f;
    // With equal sizes the filter stays inactive and has no taps; inside() and resampleRegion then
    // treat that axis as a direct copy.
    if (inSize == outSize)
        return f;
    f.active = true;
    static_cast<detail::LanczosWeights&>(f) = detail::makeLanczos3Weights(inSize, outSize);
    return f;
}

std::pair<int, int> Lanczos3Plan::Filter::inside(int s0, int s1, int n) const
{
    if (!active) {
        // On an identity axis, output i reads only source i, so the inside outputs are [s0, s1)
        // clipped to [0, n): s0 = -2, s1 = 5, n = 4 gives [0, 4).
        const int a = std::clamp(s0, 0, n), b = std::clamp(s1, 0, n);
        return a < b ? std::pair{a, b} : std::pair{0, 0};
    }
    // The taps move monotonically with the output position, so the outputs inside form one
    // run; scanning every output keeps this free of that assumption anyway.
    int first = -1, last = -1;
    for (int i = 0; i < n; ++i) {
        const Taps& t = taps[size_t(i)];
        if (t.first >= s0 && t.first + t.count <= s1) {
            if (first < 0)
                first = i;
            last = i + 1;
        } else if (first >= 0) {
            break;
        }
    }
    if (first < 0)
        return {0, 0};
    return {first, last};
}

Lanczos3Plan::Lanczos3Plan(int srcW, int srcH, int dstW, int dstH)
    : m_srcW(srcW), m_srcH(srcH), m_dstW(dstW), m_dstH(dstH)
{
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0)
        throw std::invalid_argument("Cannot plan a resample of or to an empty image");
    m_h = makeFilter(srcW, dstW);
    m_v = makeFilter(srcH, dstH);
    if (m_h.active)
        m_rowFilter = detail::makeLanczosRowFilter(srcW, dstW);
}

Image Lanczos3Plan::resampleRegion(const RowFetch& fetch, PixelRect region, bool hasAlpha) const
{
    // Clipping to the destination comes first, so a region partly outside returns only real
    // pixels, and one wholly outside returns an empty image.
    region = region.intersected(PixelRect{0, 0, m_dstW, m_dstH});
    if (region.isEmpty())
        return {};
    // Every pixel is written below, on the workers, which also share the first touch of the
    // fresh pages.
    Image dst = Image::uninitialized(region.width(), region.height(), hasAlpha);
    const int outW = region.width();
    const size_t outBytes = size_t(outW) * 4;
    // Plain variables, not a structured binding: clang 14 cannot capture bindings in lambdas.
    const std::pair<int, int> sourceSpan =
        m_h.active ? detail::rowFilterSpan(*m_rowFilter, region.x0, region.x1) : std::pair{region.x0, region.x1};
    const int sx0 = sourceSpan.first;
    const int sx1 = sourceSpan.second;

    // One source row filtered horizontally onto the region's columns.
    auto filterRow = [&](int sy, std::vector<uint8_t>& srcLine, uint8_t* out) {
        if (!m_h.active) {
            fetch(sy, region.x0, region.x1, out);
            return;
        }
        fetch(sy, sx0, sx1, srcLine.data());
        detail::filterRowRange(*m_rowFilter, srcLine.data(), sx0, out, region.x0, region.x1);
    };

    parallelFor(region.y0, region.y1, [&](int y0, int y1) {
        // Each worker has its own srcLine and ring, so fetch is the only thing called from several
        // threads at once.
        std::vector<uint8_t> srcLine(size_t(std::max(0, sx1 - sx0)) * 4);
        if (!m_v.active) {
            for (int y = y0; y < y1; ++y)
                filterRow(y, srcLine, dst.row(y - region.y0));
            return;
        }
        // The ring is sized for the longest vertical tap run; filterColumn calls make to have any
        // source row it needs filtered horizontally into one of its slots.
        detail::FilteredRowRing ring(m_v.maxCount, outBytes);
        const auto make = [&](int sy, uint8_t* slot) -> const uint8_t* {
            filterRow(sy, srcLine, slot);
            return slot;
        };
        for (int y = y0; y < y1; ++y)
            ring.filterColumn(m_v.taps[size_t(y)], m_v.weights.data(), dst.row(y - region.y0), make);
    }, 8);
    return dst;
}

} // namespace mw
