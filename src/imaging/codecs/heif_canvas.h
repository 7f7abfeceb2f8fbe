#pragma once
// The picture sizes a HEIF file asks the decoding libraries to allocate: the canvas of each
// grid and overlay item, the coded size in each HEVC item's parameter sets and the largest
// frame in each AV1 item's sequence headers. The libraries make pictures of those sizes (an
// overlay's filled with its background) before they compare them with anything, so a file of
// a few hundred bytes could ask for gigabytes; the sizes are read from the container first
// and held to the limits every decoded picture must meet.
#include "imaging/codecs/codec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mw::codecs {

struct HeifCanvas {
    uint32_t item = 0;
    std::string kind;  // "grid", "overlay", "HEVC picture" or "AV1 picture"
    uint64_t width = 0, height = 0;
};

// Every grid and overlay item's canvas and every HEVC or AV1 item's coded sizes, by item. A failed
// Result when such an item's description cannot be read: a decoder reading the same bytes has
// nothing sound to go on either.
Result<std::vector<HeifCanvas>> heifCanvases(Bytes file);

// Fails with the reason when a canvas is larger than a decoded picture may be.
Status checkHeifCanvases(Bytes file);

} // namespace mw::codecs
