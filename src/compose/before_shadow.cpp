/*
 * Keeps an undo step for a picture about to get its shadow: save() copies only the canvas pixels
 * in the changing rectangles that fall inside the picture, whole() keeps an entire image, and
 * rebuild() cuts the picture from the shadowed canvas and pastes the kept pixels over it.
 */
#include "compose/before_shadow.h"

#include <cstring>

namespace mw {

namespace {

// Only rect's width and height are used; it copies from (fromX, fromY) to (toX, toY), 4 bytes per
// pixel.
void copyRect(const Image& from, PixelRect rect, int fromX, int fromY, Image& to, int toX, int toY)
{
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(to.row(toY + y) + size_t(toX) * 4, from.row(fromY + y) + size_t(fromX) * 4,
                    size_t(rect.width()) * 4);
}

} // namespace

PictureBeforeShadow PictureBeforeShadow::save(const Image& canvas, PixelRect picture,
                                              const std::vector<PixelRect>& changing)
{
    PictureBeforeShadow step;
    step.m_picture = picture;
    step.m_bitsPerPixel = canvas.bitsPerPixel();
    for (const PixelRect& r : changing) {
        // A change band 0..100 against picture 10..90 keeps only 10..90.
        const PixelRect kept = r.intersected(picture);
        if (kept.isEmpty())
            continue;
        Image pixels(kept.width(), kept.height(), true);
        copyRect(canvas, kept, kept.x0, kept.y0, pixels, 0, 0);
        step.m_saved.emplace_back(kept, std::move(pixels));
    }
    return step;
}

PictureBeforeShadow PictureBeforeShadow::whole(Image picture)
{
    PictureBeforeShadow step;
    step.m_picture = PixelRect{0, 0, picture.width(), picture.height()};
    step.m_bitsPerPixel = picture.bitsPerPixel();
    step.m_saved.emplace_back(step.m_picture, std::move(picture));
    return step;
}

Image PictureBeforeShadow::rebuild(const Image& shadowed) const
{
    // A whole() step already holds the full picture, so the shadowed canvas is never read.
    if (m_saved.size() == 1 && m_saved.front().first == m_picture) {
        Image copy = m_saved.front().second;
        copy.setBitsPerPixel(m_bitsPerPixel);
        return copy;
    }
    Image out = Image::uninitialized(m_picture.width(), m_picture.height(), true);
    out.setBitsPerPixel(m_bitsPerPixel);
    copyRect(shadowed, m_picture, m_picture.x0, m_picture.y0, out, 0, 0);
    // The saved pixels go over the shadowed ones, shifted from canvas into picture coordinates.
    for (const auto& [rect, pixels] : m_saved)
        copyRect(pixels, rect, 0, 0, out, rect.x0 - m_picture.x0, rect.y0 - m_picture.y0);
    return out;
}

} // namespace mw
