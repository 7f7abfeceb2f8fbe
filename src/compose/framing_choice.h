#pragma once
// What the user chose for a framing, as the window's controls and the batch tool's flags give
// it: every front end fills this one value, and the framing, Frame Photos, Try On, the contact
// sheet and the batch take their settings from it. A new option goes here and into the
// readers of the controls and the flags, nowhere else.
#include "compose/mat.h"
#include "imaging/image.h"

#include <QString>

namespace mw {

struct DropShadow {
    int position = 0;  // 0 none, 1 upper left, 2 upper right, 3 lower left, 4 lower right;
                       // any other value: none
    int depth = 5;     // pixels
    Color color{0, 0, 0};
};

// A size on paper in millimetres. Unset (0): none. A width with no height: the long side
// only, the other side following the photo's proportions. Either way round: the longer side
// goes along the photo's longer side, as a print shop reads "10 x 8".
struct PrintSize {
    double widthMm = 0.0;
    double heightMm = 0.0;
    bool isSet() const { return widthMm > 0.0; }
    bool longSideOnly() const { return isSet() && heightMm <= 0.0; }
    friend bool operator==(const PrintSize&, const PrintSize&) = default;
};

struct FramingChoice {
    QString framePath;  // thumbnail path with ".png" (the file itself need not exist)
    double scale = 1.0;
    DropShadow shadow;
    // The mat round the photo (none by default), its millimetres measured at the frame set's
    // dots per inch times the scale (printDotsPerInch()).
    MatSpec mat;
    int setDpi = 150;  // the frame set's resolution
    // Under inset offsets the photo is scaled by one factor and cropped evenly instead of
    // squeezed into the frame's inner size (a matted photo is never squeezed anyway).
    bool keepProportions = false;
    Color background{255, 255, 255};  // under the transparent parts once flattened
    // The photo resampled to this size on paper (at printDotsPerInch()) before it is framed;
    // unset: its pixels as they are.
    PrintSize printSize;
    // The framed picture, drop shadow included, exactly this size on paper: the mat (or a card
    // of the background colour) fills between photo and frame, a photo too large is fitted down.
    PrintSize outerSize;
    // The frame laid round the photo instead of over its edges: the canvas grows by the
    // frame's thickness, so all of the photo stays in sight.
    bool frameAround = false;
};

} // namespace mw
