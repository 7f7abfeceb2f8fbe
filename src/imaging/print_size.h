#pragma once
// Print and paper sizes as users type them: "A4", "letter", "8x10in", "30x20cm", "300mm".
#include "imaging/status.h"

#include <string_view>

namespace mw {

// The largest side any print size may have: no printer or frame shop goes beyond it, and
// a bigger figure is a typing mistake.
constexpr double kMaxPrintSideMm = 3000.0;

struct PaperSize {
    double widthMm = 0, heightMm = 0;  // heightMm 0: "long side only"
};

// Named sizes come portrait (A5, A4, A3, Letter); "WxH" keeps the order it was given in, the
// unit (mm, cm, in) after the second number or after each; one number with a unit gives the
// long side only. Case and blanks do not matter. Refuses a size of 0, a negative one, one
// beyond kMaxPrintSideMm, a number without a unit and an unknown name, saying which.
Result<PaperSize> parsePaperSize(std::string_view text);

// What parsePaperSize accepts, for a usage message: "A5, A4, A3, Letter, ...".
std::string_view acceptedPaperSizes();

} // namespace mw
