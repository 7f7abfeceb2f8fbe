#pragma once
// The framed picture before its drop shadow: the window's one undo step. The shadow changes only
// the pixels along the picture's edges, so the step keeps those few as they were, and where the
// picture lies in the shadowed canvas; Undo rebuilds the whole picture from the shadowed one.
// A whole second copy made on every framing cost the window a photo-sized buffer, and the time
// to fill its fresh pages, for a step that is rarely taken.
#include "imaging/band_ops.h"
#include "imaging/image.h"

#include <utility>
#include <vector>

namespace mw {

class PictureBeforeShadow {
public:
    // Keeps the pixels of `canvas` in the `changing` rectangles (canvas coordinates), which the
    // shadow is about to change; the picture is the `picture` rectangle of the canvas.
    static PictureBeforeShadow save(const Image& canvas, PixelRect picture, const std::vector<PixelRect>& changing);
    // A step kept whole.
    static PictureBeforeShadow whole(Image picture);

    // The picture before the shadow, from the canvas the shadow was drawn on.
    Image rebuild(const Image& shadowed) const;

private:
    PixelRect m_picture;
    int m_bitsPerPixel = 32;
    std::vector<std::pair<PixelRect, Image>> m_saved;  // canvas coordinates
};

} // namespace mw
