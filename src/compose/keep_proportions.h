#pragma once
// Keeping the photo's proportions under a frame with inset offsets: instead of squeezing the
// photo into the frame's inner size, it is scaled by one factor and centred, the excess
// cropped evenly from both sides.
#include "imaging/band_ops.h"
#include "imaging/image.h"

namespace mw {

// The part of a photoW x photoH photo that, scaled by one factor, exactly fills innerW x
// innerH: the whole width or the whole height, centred the other way (at least one pixel).
PixelRect proportionalCrop(int photoW, int photoH, int innerW, int innerH);

// That part of the photo, as a picture of its own.
Image cropToProportions(const Image& photo, int innerW, int innerH);

} // namespace mw
