/*
 * Turns dots per inch into each format's own resolution figures, including a whole pHYs chunk, and
 * back into printed millimetres.
 */
#include "imaging/print_resolution.h"

#include <algorithm>
#include <cmath>

#include <zlib.h>

namespace mw {

uint16_t jfifDensity(double dpi)
{
    return uint16_t(std::clamp<long>(std::lround(dpi), 1, 65535));
}

uint32_t pixelsPerMetre(double dpi)
{
    // An inch is 0.0254 m, so 300 dpi gives round(11811.02) = 11811 pixels per metre.
    return uint32_t(std::clamp<double>(std::round(dpi / 0.0254), 1.0, 2147483647.0));
}

std::vector<uint8_t> pngPhysChunk(double dpi)
{
    const uint32_t ppm = pixelsPerMetre(dpi);
    std::vector<uint8_t> chunk = {0, 0, 0, 9, 'p', 'H', 'Y', 's'};
    for (int i = 0; i < 2; ++i)
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.push_back(uint8_t(ppm >> shift));
    chunk.push_back(1);  // unit: the metre
    // The CRC skips the 4 length bytes and covers the type and 9 data bytes.
    const uLong crc = crc32(crc32(0, nullptr, 0), chunk.data() + 4, 13);
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(uint8_t(crc >> shift));
    return chunk;
}

double printMillimetres(int pixels, double dpi)
{
    return dpi > 0 ? double(pixels) * 25.4 / dpi : 0.0;
}

} // namespace mw
