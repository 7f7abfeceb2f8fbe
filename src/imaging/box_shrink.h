#pragma once
// A fast, plain shrink for making small copies of large pictures: every output pixel is the
// average of the source pixels its area covers (box boundaries at x * w / newW, so the whole
// source is used and no edge is lost). Colour and alpha are averaged alike (straight alpha), as
// the resample filters them. One pass over the source, row-parallel; a 24 MP photo takes a
// few tens of milliseconds, where a Lanczos-3 shrink by the same factor takes several times
// that. Meant as the first step before a Lanczos-3 shrink to the exact size.
#include "imaging/image.h"

namespace mw {

// newWidth, newHeight: 1 .. the source's size; other sizes are the caller's fault
// (std::invalid_argument).
Image shrinkByBoxes(const Image& src, int newWidth, int newHeight);

} // namespace mw
