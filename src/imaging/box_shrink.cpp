/*
 * Shrinks an RGBA image by setting each output pixel to the average of the source rectangle
 * between integer box boundaries; the output rows are shared out among worker threads.
 */
#include "imaging/box_shrink.h"

#include "imaging/parallel.h"
#include "imaging/status.h"

#include <cstring>
#include <string>
#include <vector>

namespace mw {

Image shrinkByBoxes(const Image& src, int newWidth, int newHeight)
{
    if (src.isEmpty() || newWidth < 1 || newHeight < 1 || newWidth > src.width() || newHeight > src.height())
        throw std::invalid_argument("Cannot shrink a " + std::to_string(src.width()) + "x" + std::to_string(src.height()) +
                    " picture to " + std::to_string(newWidth) + "x" + std::to_string(newHeight));
    // Keeping the same size needs no averaging, so the source is returned as it is.
    if (newWidth == src.width() && newHeight == src.height())
        return src;
    const int w = src.width(), h = src.height();
    std::vector<int> colStart(size_t(newWidth) + 1);
    for (int x = 0; x <= newWidth; ++x)
        colStart[size_t(x)] = int(int64_t(x) * w / newWidth);
    // The output column of every source column, so the row sum is one pass without branches.
    std::vector<int> colOf(static_cast<size_t>(w));
    for (int x = 0; x < newWidth; ++x)
        for (int sx = colStart[size_t(x)]; sx < colStart[size_t(x) + 1]; ++sx)
            colOf[size_t(sx)] = x;

    Image out = Image::uninitialized(newWidth, newHeight, src.hasAlpha());
    out.setBitsPerPixel(src.bitsPerPixel());
    parallelFor(0, newHeight, [&](int y0, int y1) {
        // Each worker keeps its own sums, four channels per output column, cleared again for each
        // output row.
        std::vector<uint32_t> sums(size_t(newWidth) * 4);
        for (int y = y0; y < y1; ++y) {
            const int sy0 = int(int64_t(y) * h / newHeight), sy1 = int(int64_t(y + 1) * h / newHeight);
            std::fill(sums.begin(), sums.end(), 0u);
            for (int sy = sy0; sy < sy1; ++sy) {
                const uint8_t* p = src.row(sy);
                for (int sx = 0; sx < w; ++sx, p += 4) {
                    uint32_t* s = sums.data() + size_t(colOf[size_t(sx)]) * 4;
                    s[0] += p[0];
                    s[1] += p[1];
                    s[2] += p[2];
                    s[3] += p[3];
                }
            }
            uint8_t* o = out.row(y);
            const int rows = sy1 - sy0;
            for (int x = 0; x < newWidth; ++x, o += 4) {
                // n counts the box's pixels and is at least 1, because newWidth <= w and newHeight
                // <= h make every box at least one pixel each way. Adding n / 2 rounds to the
                // nearest value: a sum of 7 over n = 2 gives 4.
                const uint32_t n = uint32_t(rows * (colStart[size_t(x) + 1] - colStart[size_t(x)]));
                const uint32_t* s = sums.data() + size_t(x) * 4;
                for (int c = 0; c < 4; ++c)
                    o[c] = uint8_t((s[c] + n / 2) / n);
            }
        }
    }, 4);
    return out;
}

} // namespace mw
