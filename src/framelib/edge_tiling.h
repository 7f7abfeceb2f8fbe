#pragma once
// How an edge piece is cut from one side of a picture of a whole frame.
//
// A side is handled as a strip: an image `border` pixels wide (the moulding's depth, outer edge
// first or last, as long as both strips of a pair agree) and as high as the span between the
// corners, row i being the moulding's cross-section i pixels from the first corner. The pieces
// start at the corner, and the tile length divides the span, so framing a photo of the
// picture's own size lays whole tiles exactly where they were cut and reproduces the picture.
#include "imaging/image.h"

namespace mw {

// The shortest tile length worth making: shorter tiles leave no room for a cross-fade.
inline constexpr int kMinEdgeTile = 8;

struct EdgeTiling {
    int length = 0;         // tile length along the side, a divisor of the span
    bool repeats = false;   // the moulding repeats after `length` (or has a pattern whose
                            // period the span holds no whole tile of, when length == span)
};

// The tile length for two opposite sides (strips of one size). The divisors of the span from
// kMinEdgeTile up to half of it are tried from the shortest: the first after which the strip
// repeats, within noise, across its whole length (mean squared step from a tile to the first
// tile at most max(6.5, a quarter of the mean squared step between neighbouring rows)) is taken.
// When none does, a moulding with a clear period along the side (autocorrelation of a
// depth-averaged profile dipping to a quarter of the neighbour step) keeps the whole span as one
// tile, which reproduces it exactly; a moulding without one (grain, noise, plain colour) gets the
// divisor nearest twice the border (64 to 512 pixels), to be cross-faded.
EdgeTiling chooseEdgeTiling(const Image& stripA, const Image& stripB);

// The first `length` rows of the strip. Their start is cross-faded into the rows that follow
// the tile in the strip when the tiling did not find a repeat, or when the step from the tile's
// last row to its first is more than 1.2 times the mean step inside it, so the join between two
// tiles steps like any neighbouring rows.
Image cutEdgeTile(const Image& strip, const EdgeTiling& tiling);

// Mean absolute difference per byte between rows a and b of an RGBA image.
double meanRowStep(const Image& img, int a, int b);

} // namespace mw
