#pragma once
// TIFF pictures whose samples libtiff's RGBA reader does not take: integer samples of depths
// other than 1, 2, 4, 8 and 16 bits (12, 24, 32...), floating-point samples and 16-bit CMYK.
// The samples are read as stored and scaled to 8 bits: integers over their full range, floats
// over SMinSampleValue..SMaxSampleValue when the file gives both, else over 0.0..1.0, clipped.
#include "imaging/image.h"
#include "imaging/status.h"

#include <tiffio.h>

#include <functional>
#include <string>

namespace mw::codecs {

struct TiffSampleLayout {
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samplesPerPixel = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    bool associatedAlpha = false;
};

// True for the layouts readTiffSamples is for; the rest stay with libtiff's readers.
bool needsOwnSampleReader(const TiffSampleLayout& layout);

// Fills `img` (already width x height) from the file's samples. `readFailure` makes the
// reason for a strip or tile libtiff could not read (it knows the library's own message).
Status readTiffSamples(TIFF* tif, const TiffSampleLayout& layout, Image& img,
                       const std::function<Status(const std::string&)>& readFailure);

} // namespace mw::codecs
