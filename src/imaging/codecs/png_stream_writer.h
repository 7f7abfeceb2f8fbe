#pragma once
// A PNG file written a stripe of rows at a time, for the file writer and the in-memory one
// alike. Each stripe is filtered and deflated on its own (ending on a byte boundary, so the
// pieces join into the one zlib stream the format allows), several stripes at once on the
// cores the caller's worker budget gives, and handed to the sink in order: no buffer the size
// of the file is ever made.
#include "imaging/image.h"
#include "imaging/status.h"

#include <cstdint>
#include <functional>
#include <span>

namespace mw::codecs {

// Receives the file piece by piece; false when the bytes cannot be stored, which stops the
// write. Must not throw.
using PngByteSink = std::function<bool(const uint8_t* data, size_t size)>;

// 8-bit RGB, or RGBA when the image has alpha, deflated at zlib `level` (0..9). `chunks` are
// whole chunks (length, type, data, CRC) that go right after the header chunk.
Status writePngStripes(const Image& image, int level, std::span<const uint8_t> chunks, const PngByteSink& sink);

} // namespace mw::codecs
