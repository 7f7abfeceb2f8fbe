#pragma once
// The canvas sizes a HEIF file's grid and overlay items declare. The decoding library makes a
// canvas of that size (an overlay's filled with its background) before it checks anything
// else, so a file of a few bytes could ask for gigabytes; these sizes are read from the
// container first and held to the limits every decoded picture must meet.
#include "imaging/codecs/codec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mw::codecs {

struct HeifCanvas {
    uint32_t item = 0;
    std::string kind;  // "grid" or "overlay"
    uint64_t width = 0, height = 0;
};

// Every grid and overlay item's canvas, in the order the item list gives them. A failed Result
// when such an item's description cannot be read: a decoder reading the same bytes has
// nothing sound to go on either.
Result<std::vector<HeifCanvas>> heifCanvases(Bytes file);

// Fails with the reason when a canvas is larger than a decoded picture may be.
Status checkHeifCanvases(Bytes file);

} // namespace mw::codecs
