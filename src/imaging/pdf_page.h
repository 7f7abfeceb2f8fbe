#pragma once
// A PDF of one page holding one picture, for print shops that take PDF: the page is the print's
// size (or a paper with the picture centred on it), the picture drawn once at its true size.
//
// A JPEG goes in as it is (/DCTDecode), never decoded, so the PDF is about the JPEG's size and
// its pixels are exactly the JPEG's. The photo's colour profile makes the picture's colour
// space (ICCBased) when it describes the picture's channels (RGB or grey); otherwise the
// picture is plain DeviceRGB or DeviceGray.
#include "imaging/image.h"
#include "imaging/status.h"

#include <cstdint>
#include <span>
#include <string>

namespace mw {

class AtomicFileWriter;

// 3 metres in points (1/72 in): no page may be larger.
constexpr double kMaxPdfPageSide = 3000.0 / 25.4 * 72.0;

struct PdfPlacement {
    double pageWidth = 0, pageHeight = 0;  // points
    // Where the picture goes, in points from the page's lower left corner; a width or height
    // of 0 fills the whole page.
    double x = 0, y = 0, width = 0, height = 0;
};

// A page of exactly the picture's print size: `pixels` at `dotsPerInch` (72 when 0 or less).
PdfPlacement wholePage(int widthPixels, int heightPixels, double dotsPerInch);
// The picture at its print size centred on a paper of paperWidthMm x paperHeightMm, turned
// to landscape when the picture is wider than tall; fails when the picture does not fit.
Result<PdfPlacement> centredOnPaper(int widthPixels, int heightPixels, double dotsPerInch,
                                    double paperWidthMm, double paperHeightMm);

// What a JPEG's frame header (SOF) says.
struct JpegFrameHeader {
    int width = 0, height = 0, components = 0;
};
// Reads the markers up to the frame header. Fails for data that is not JPEG, a header cut
// short, a size of 0 (given later in the file) or beyond what may be allocated, 12-bit or
// arithmetic-coded data, and a component count other than 1 or 3 (CMYK is refused: its inks
// would need the Adobe inversion and a profile of their own).
Result<JpegFrameHeader> readJpegFrameHeader(std::span<const uint8_t> jpeg);

// The JPEG embedded as it is. Fails, writing nothing, for a JPEG readJpegFrameHeader refuses
// or a placement that is empty, beyond 3 metres a side or off the page. `file` is written
// only, the caller commits it; a write the system refuses throws FileError.
Status writePdfPage(AtomicFileWriter& file, std::span<const uint8_t> jpeg, const PdfPlacement& placement,
                    std::span<const uint8_t> icc = {});
// An opaque picture (alpha is left out: flatten first) as deflated 8-bit RGB.
Status writePdfPage(AtomicFileWriter& file, const Image& image, const PdfPlacement& placement,
                    std::span<const uint8_t> icc = {});

// The same into the file at `path`, replaced only when the whole page is written; throws
// FileError when it cannot be created or written.
Status writePdfFile(const std::string& path, std::span<const uint8_t> jpeg, const PdfPlacement& placement,
                    std::span<const uint8_t> icc = {});
Status writePdfFile(const std::string& path, const Image& image, const PdfPlacement& placement,
                    std::span<const uint8_t> icc = {});

} // namespace mw
