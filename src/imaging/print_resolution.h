#pragma once
// The resolution a picture records for printing, in each file format's own terms. A framed
// picture records the resolution its frame was drawn for, so it prints at its true size.
#include <cstdint>
#include <vector>

namespace mw {

// JFIF density in dots per inch: the nearest whole number, within 1 .. 65535.
uint16_t jfifDensity(double dotsPerInch);

// A whole PNG pHYs chunk (length, type, data, CRC): pixels per metre, the same both ways.
std::vector<uint8_t> pngPhysChunk(double dotsPerInch);
uint32_t pixelsPerMetre(double dotsPerInch);

// Millimetres that `pixels` cover at `dotsPerInch`.
double printMillimetres(int pixels, double dotsPerInch);

} // namespace mw
