#pragma once
// The opening of a picture of a whole frame: the transparent, or plain-coloured, region that
// holds the picture's centre, found by a flood fill from there.
#include "imaging/band_ops.h"
#include "imaging/image.h"
#include "imaging/status.h"

#include <cstdint>
#include <vector>

namespace mw {

struct FrameOpening {
    PixelRect box;             // bounding box of the region
    bool transparent = false;  // found by its alpha; otherwise by its plain colour
    int stride = 0;            // the picture's width
    std::vector<uint8_t> mask; // 1 inside the region, one byte per picture pixel

    bool contains(int x, int y) const { return box.contains(x, y) && mask[size_t(y) * size_t(stride) + size_t(x)]; }
};

// How far a pixel of a plain opening may stray from the centre's colour, per channel: enough
// for the noise a JPEG leaves in a flat area, too little to run into a moulding's lip.
inline constexpr int kPlainOpeningTolerance = 10;
// Alpha at or below which a pixel counts as transparent.
inline constexpr int kTransparentAlpha = 8;

// Fails when the centre is neither transparent nor part of a plain region of at least 1 % of the
// picture, or when that region reaches the picture's edge (no frame around it).
Result<FrameOpening> findFrameOpening(const Image& picture);

} // namespace mw
