#pragma once
// Where a photo goes in its framing before any pixel is touched: the part of the photo kept and
// its size once printed at the chosen size, and the card (a mat, or plain background) that
// lies between photo and frame when the choice asks for one. Known from the photo's size
// alone, so the whole-picture framing, the row-by-row one and the window's status bar agree.
#include "compose/framing.h"
#include "compose/mat.h"
#include "imaging/band_ops.h"
#include "imaging/print_size.h"

#include <optional>
#include <string>

namespace mw {

// round(mm / 25.4 * dotsPerInch)
int64_t millimetresToPixels(double mm, double dotsPerInch);

struct FramingPlan {
    PixelRect crop;           // the part of the photo framed (all of it unless both print sides are given)
    int photoWidth = 0;       // that part's size once sized for print (the crop's own size when
    int photoHeight = 0;      // nothing resizes it)
    std::optional<MatGeometry> card;  // the card the frame is laid over; none: the frame over the photo
    // For the status bar and standard error (empty: nothing to say): an enlargement that
    // prints soft, a photo fitted down into the outer size.
    std::string warning;

    // Whether the photo's pixels change before framing (a crop or a resample).
    bool resizesPhoto(int photoW, int photoH) const;
};

// Fails for a size beyond kMaxPrintSideMm or not a number, a photo that does not fit the outer
// size beside its frame and mat, and as layoutMat() does; throws FileError for a frame piece
// that is missing when the frame goes round the photo (its thickness is read).
Result<FramingPlan> planFraming(int photoW, int photoH, const FramingRequest& request);

// The photo cropped and resampled (Lanczos) as the plan says; the photo itself when nothing
// changes. Fails as resampleLanczos3() does.
Result<Image> photoSizedForPrint(const Image& photo, const FramingPlan& plan);

} // namespace mw
