#pragma once
// The colour profile of a PNG file as an iCCP chunk written by us. The metadata library we use
// writes the chunk with an empty profile name, which the PNG format forbids, so libpng (and
// every program built on it) throws the profile away; the profile name here is a valid one.
#include <cstdint>
#include <span>
#include <vector>

namespace mw {

// Puts an iCCP chunk holding `icc` right after the header chunk of the PNG file in `png`,
// replacing none (the file must not have one yet). False, with `png` unchanged, when the bytes
// do not start as a PNG file or the profile cannot be compressed.
bool insertPngIccChunk(std::vector<uint8_t>& png, std::span<const uint8_t> icc);

} // namespace mw
