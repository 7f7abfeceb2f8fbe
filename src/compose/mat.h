#pragma once
// The mat (passe-partout) between the frame and the photo: a card of one colour around the
// photo, its opening's cut edge shown as a light bevel, optionally a second, inner mat showing
// as a narrow reveal around the photo, optionally a wider bottom border.
//
// The matted picture is what the frame is put round: the photo sits in the mat's opening and
// the card reaches under the frame by the frame's inset offsets, so the frame's inner edge lies
// on the mat and the visible mat width is the one asked for. The frame then gets no insets of
// its own (the photo is never shrunk under a mat).
//
// Lengths in millimetres are turned into pixels at the resolution the framed picture prints
// at (printDotsPerInch()), so a 50 mm mat prints 50 mm wide: 295 px in the 150 dpi set and
// 591 px in the 300 dpi set at 100 %.
#include "framelib/inset_offsets.h"
#include "imaging/band_ops.h"
#include "imaging/image.h"
#include "imaging/status.h"

#include <optional>
#include <string>

namespace mw {

struct MatLength {
    enum class Unit { Millimetres, Pixels };
    double value = 0.0;
    Unit unit = Unit::Millimetres;

    // round(value * dpi / 25.4) for millimetres, round(value) for pixels.
    int64_t pixelsAt(double dotsPerInch) const;
    friend bool operator==(const MatLength&, const MatLength&) = default;
};

// Card colours of the usual off-white and a darker core, as shops stock them.
inline constexpr Color kDefaultMatColour{244, 241, 232};
inline constexpr Color kDefaultInnerMatColour{40, 40, 40};
// The cut's core as light falls on it from the top left: the top and left strips catch the
// light, the bottom and right ones are in shade.
inline constexpr Color kBevelLit{253, 252, 248};
inline constexpr Color kBevelShaded{206, 203, 195};

struct MatSpec {
    MatLength width;                          // visible width of the (outer) mat; 0: no mat
    Color colour = kDefaultMatColour;
    MatLength bevel{1.5, MatLength::Unit::Millimetres};  // 0: a flat cut
    MatLength innerReveal;                    // 0: no inner mat
    Color innerColour = kDefaultInnerMatColour;
    MatLength bottomExtra;                    // added to the bottom border

    bool enabled() const { return width.value > 0.0; }
    friend bool operator==(const MatSpec&, const MatSpec&) = default;
};

// The resolution a framed picture prints at: the frame set's dots per inch times the frame's
// scale. The pieces are drawn for `setDpi`; scaled to 50 % the same moulding has half the
// pixels, so each pixel stands for twice the length and the picture prints at half the dpi.
double printDotsPerInch(int setDpi, double scale);

// Where everything of a matted picture lies, in its own coordinates.
struct MatGeometry {
    int width = 0, height = 0;  // the matted picture, the room under the frame included
    PixelRect photo;            // the photo, unscaled
    PixelRect outerOpening;     // the outer mat's opening (the photo's rectangle without inner mat)
    int outerBevel = 0;         // bevel strips, pixels (cut into the outer and the inner mat)
    int innerBevel = 0;
    bool hasInner = false;
    Color colour, innerColour;

    // The mat's pixels of row y (0 <= y < height) into `out` (width * 4 bytes); the photo's
    // pixels are left alone. Alpha 255.
    void paintRow(int y, uint8_t* out) const;
    // The colour the mat has at (x, y) outside the photo.
    Color colourAt(int x, int y) const;
};

// Checks the mat against the photo and lays it out: fails (the reason worded for the user)
// for a negative width, a mat wider than ten times the photo's larger side, or a matted
// picture larger than the image size limit, before anything is allocated. `room`: the frame's
// scaled inset offsets, the card's part that lies under the frame (negative counts as 0).
Result<MatGeometry> layoutMat(int photoW, int photoH, const MatSpec& mat, double dotsPerInch, InsetOffsets room);

// The same card cut to exactly width x height: the photo centred across, and down with the
// bottom weighting kept below it, the mat's visible width growing to fill. Fails when the
// photo, the inner reveal, the least mat width and the room under the frame do not fit.
Result<MatGeometry> layoutMatToSize(int photoW, int photoH, const MatSpec& mat, double dotsPerInch, InsetOffsets room,
                                    int width, int height);

// The photo in its mat: a new picture of the geometry's size (plus `reserveBytes` of room for
// the drop shadow to grow in place), the photo's colour depth and alpha kept.
Image matPhoto(const Image& photo, const MatGeometry& geometry, size_t reserveBytes = 0);

// "12.5mm" / "40px" / "40" (millimetres) as the command line and the settings spell a length;
// a failure saying why when it does not read.
Result<MatLength> parseMatLength(const std::string& text);
std::string matLengthText(const MatLength& length);

} // namespace mw
