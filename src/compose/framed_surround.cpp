/*
 * Builds the surround of a framed picture once, as four bands round the photo rectangle (top,
 * bottom, left, right), and then hands it out row by row. The constructor composes each band
 * through the composer with opaque photo pixels, adds the optional shadow and flattens it onto the
 * background. paintRow() then copies the band pixels for one row, never writing the photo's own
 * columns, which the caller fills.
 */
#include "compose/framed_surround.h"

#include "imaging/canvas.h"
#include "imaging/status.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace mw {

FramedSurround::FramedSurround(const FrameComposer& composer, const std::optional<SoftShadowParams>& shadow,
                               Color background)
    : m_width(composer.width()), m_photo(composer.photoRect())
{
    // Bands are cut from the composer's W x H canvas, so a shadow that grows the canvas would
    // shift every coordinate.
    if (shadow && shadow->enlarge)
        throw std::invalid_argument("The surround's shadow must not enlarge the canvas");
    const int W = composer.width(), H = composer.height();
    const PixelRect all{0, 0, W, H};
    const PixelRect p = m_photo;
    const int reach = shadow ? softShadowReach(*shadow) : 0;
    // Stands in for the photo's pixels: any opaque colour gives the same surround.
    const std::vector<uint8_t> opaqueRow(size_t(std::max(1, p.width())) * 4, 255);

    Piece* pieces[4] = {&m_top, &m_bottom, &m_left, &m_right};
    const PixelRect bands[4] = {
        {0, 0, W, p.y0},
        {0, p.y1, W, H},
        {0, p.y0, p.x0, p.y1},
        {p.x1, p.y0, W, p.y1},
    };
    for (int i = 0; i < 4; ++i) {
        Piece& piece = *pieces[i];
        piece.band = bands[i].intersected(all);
        if (piece.band.isEmpty()) {
            piece.band = {};
            continue;
        }
        // Widening by the shadow's reach lets the shadow at a band's edge see its neighbours; e.g.
        // reach 6 turns a top band {0,0,W,40} into window {0,0,W,46}.
        piece.window = piece.band.adjusted(-reach, -reach, reach, reach).intersected(all);
        const PixelRect& w = piece.window;
        piece.pixels = Image::uninitialized(w.width(), w.height(), true);
        std::vector<uint8_t> row(size_t(W) * 4);
        for (int y = w.y0; y < w.y1; ++y) {
            // Only rows inside the photo's vertical span have photo pixels to compose under the
            // frame.
            const uint8_t* photo = y >= p.y0 && y < p.y1 ? opaqueRow.data() : nullptr;
            composer.composeSpan(y, w.x0, w.x1, row.data(), photo, false);
            std::memcpy(piece.pixels.row(y - w.y0), row.data() + size_t(w.x0) * 4, size_t(w.width()) * 4);
        }
        if (shadow)
            applySoftShadow(piece.pixels, *shadow);
        flattenInPlace(piece.pixels, background);
    }
}

void FramedSurround::copySpan(const Piece& piece, int y, int x0, int x1, uint8_t* row) const
{
    if (x0 >= x1)
        return;
    // Coordinates are relative to the window, which starts up to `reach` pixels before the band.
    const uint8_t* src = piece.pixels.row(y - piece.window.y0) + size_t(x0 - piece.window.x0) * 4;
    std::memcpy(row + size_t(x0) * 4, src, size_t(x1 - x0) * 4);
}

void FramedSurround::paintRow(int y, uint8_t* row) const
{
    // Rows above the photo take the top band across the full width; left and right bands only
    // cover rows beside the photo.
    if (y < m_photo.y0) {
        if (!m_top.band.isEmpty() && y >= m_top.band.y0)
            copySpan(m_top, y, 0, m_width, row);
        return;
    }
    if (y >= m_photo.y1) {
        if (!m_bottom.band.isEmpty() && y < m_bottom.band.y1)
            copySpan(m_bottom, y, 0, m_width, row);
        return;
    }
    if (!m_left.band.isEmpty())
        copySpan(m_left, y, 0, m_photo.x0, row);
    if (!m_right.band.isEmpty())
        copySpan(m_right, y, m_photo.x1, m_width, row);
}

} // namespace mw
