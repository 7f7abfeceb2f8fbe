#include "imaging/codecs/tiff_samples.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace mw::codecs {

namespace {

bool isColourModel(uint16_t photometric)
{
    return photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ||
           photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_SEPARATED;
}

int coloursOf(uint16_t photometric)
{
    return photometric == PHOTOMETRIC_RGB ? 3 : photometric == PHOTOMETRIC_SEPARATED ? 4 : 1;
}

float halfToFloat(uint16_t h)
{
    const int exponent = (h >> 10) & 31;
    const int mantissa = h & 1023;
    float v = exponent == 0    ? std::ldexp(float(mantissa), -24)
              : exponent == 31 ? (mantissa ? NAN : INFINITY)
                               : std::ldexp(float(mantissa | 1024), exponent - 25);
    return (h & 0x8000) ? -v : v;
}

// Turns sample number `index` of a row into 8 bits.
class SampleScaler {
public:
    SampleScaler(const TiffSampleLayout& l, double lo, double hi)
        : m_bits(l.bits), m_float(l.sampleFormat == SAMPLEFORMAT_IEEEFP), m_lo(lo), m_range(hi - lo),
          m_max(l.bits >= 32 ? 0xFFFFFFFFull : (uint64_t(1) << l.bits) - 1)
    {
    }

    uint8_t operator()(const uint8_t* row, size_t index) const
    {
        if (m_float) {
            float v;
            if (m_bits == 32) {
                std::memcpy(&v, row + index * 4, 4);
            } else {
                uint16_t h;
                std::memcpy(&h, row + index * 2, 2);
                v = halfToFloat(h);
            }
            const double scaled = (double(v) - m_lo) * 255.0 / m_range;
            if (!(scaled > 0))  // NaN too
                return 0;
            return scaled >= 255 ? 255 : uint8_t(scaled + 0.5);
        }
        uint64_t v = 0;
        switch (m_bits) {
        case 16: { uint16_t s; std::memcpy(&s, row + index * 2, 2); v = s; break; }
        case 32: { uint32_t s; std::memcpy(&s, row + index * 4, 4); v = s; break; }
        case 24: {  // libtiff hands 24-bit samples over in the machine's byte order
            const uint8_t* p = row + index * 3;
            v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            break;
        }
        default: {  // packed, most significant bit first
            const uint64_t bit = uint64_t(index) * m_bits;
            const uint8_t* p = row + bit / 8;
            const int need = int(bit % 8) + m_bits;
            uint64_t word = 0;
            for (int i = 0; i < (need + 7) / 8; ++i)
                word = word << 8 | p[i];
            v = (word >> ((need + 7) / 8 * 8 - need)) & m_max;
            break;
        }
        }
        return uint8_t((v * 255 + m_max / 2) / m_max);
    }

private:
    int m_bits;
    bool m_float;
    double m_lo, m_range;
    uint64_t m_max;
};

// Every plane's rows read whole, for tiled files and separate planes.
Status readPlanes(TIFF* tif, const TiffSampleLayout& l, size_t rowBytes, int planes,
                  std::vector<std::vector<uint8_t>>& out,
                  const std::function<Status(const std::string&)>& readFailure)
{
    out.assign(size_t(planes), std::vector<uint8_t>(rowBytes * l.height));
    if (!TIFFIsTiled(tif)) {
        for (int p = 0; p < planes; ++p)
            for (uint32_t y = 0; y < l.height; ++y)
                if (TIFFReadScanline(tif, out[size_t(p)].data() + rowBytes * y, y, uint16_t(p)) < 0)
                    return readFailure("cannot read row " + std::to_string(y));
        return Status::ok();
    }
    uint32_t tileW = 0, tileH = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileW);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileH);
    const tmsize_t tileRowBytes = TIFFTileRowSize(tif);
    const tmsize_t tileBytes = TIFFTileSize(tif);
    const uint64_t bitsPerPixel = uint64_t(l.bits) * (planes == 1 ? l.samplesPerPixel : 1);
    // Tile columns start on whole bytes only when a tile's width in bits is a multiple of 8.
    if (tileW == 0 || tileH == 0 || tileRowBytes <= 0 || tileBytes < tileRowBytes * tmsize_t(tileH) ||
        tileW * bitsPerPixel % 8 != 0)
        return Status::fail("TIFF: inconsistent tile size");
    std::vector<uint8_t> tile(static_cast<size_t>(tileBytes));
    for (int p = 0; p < planes; ++p)
        for (uint32_t y0 = 0; y0 < l.height; y0 += tileH)
            for (uint32_t x0 = 0; x0 < l.width; x0 += tileW) {
                if (TIFFReadTile(tif, tile.data(), x0, y0, 0, uint16_t(p)) < 0)
                    return readFailure("cannot read the tile at " + std::to_string(x0) + ", " + std::to_string(y0));
                const size_t at = size_t(x0 * bitsPerPixel / 8);
                const size_t n = std::min(size_t(tileRowBytes), rowBytes - at);
                for (uint32_t y = y0; y < std::min(l.height, y0 + tileH); ++y)
                    std::memcpy(out[size_t(p)].data() + rowBytes * y + at, tile.data() + size_t(tileRowBytes) * (y - y0), n);
            }
    return Status::ok();
}

} // namespace

bool needsOwnSampleReader(const TiffSampleLayout& l)
{
    if (!isColourModel(l.photometric))
        return false;
    const bool libtiffDepth = l.bits == 1 || l.bits == 2 || l.bits == 4 || l.bits == 8 || l.bits == 16;
    return l.sampleFormat == SAMPLEFORMAT_IEEEFP || !libtiffDepth ||
           (l.photometric == PHOTOMETRIC_SEPARATED && l.bits == 16);
}

Status readTiffSamples(TIFF* tif, const TiffSampleLayout& l, Image& img,
                       const std::function<Status(const std::string&)>& readFailure)
{
    const int colours = coloursOf(l.photometric);
    const bool isFloat = l.sampleFormat == SAMPLEFORMAT_IEEEFP;
    if (l.bits == 0 || l.bits > 32)
        return Status::fail("TIFF: " + std::to_string(l.bits) + "-bit samples are not supported");
    if (isFloat && l.bits != 16 && l.bits != 32)
        return Status::fail("TIFF: " + std::to_string(l.bits) + "-bit floating-point samples are not supported");
    if (l.sampleFormat == SAMPLEFORMAT_INT)
        return Status::fail("TIFF: signed " + std::to_string(l.bits) + "-bit samples are not supported");
    if (!isFloat && l.sampleFormat != SAMPLEFORMAT_UINT && l.sampleFormat != SAMPLEFORMAT_VOID)
        return Status::fail("TIFF: complex samples are not supported");
    if (l.samplesPerPixel < colours)
        return Status::fail("TIFF: " + std::to_string(l.samplesPerPixel) + " samples per pixel are too few for its colours");
    if (l.photometric == PHOTOMETRIC_SEPARATED) {
        uint16_t inks = INKSET_CMYK;
        TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
        if (inks != INKSET_CMYK)
            return Status::fail("TIFF: inks other than CMYK are not supported");
    }

    double lo = 0.0, hi = 1.0;
    if (isFloat) {
        double smin = 0, smax = 0;
        if (TIFFGetField(tif, TIFFTAG_SMINSAMPLEVALUE, &smin) && TIFFGetField(tif, TIFFTAG_SMAXSAMPLEVALUE, &smax) &&
            std::isfinite(smin) && std::isfinite(smax) && smax > smin) {
            lo = smin;
            hi = smax;
        }
    }
    const SampleScaler sample(l, lo, hi);

    const bool separate = l.planar == PLANARCONFIG_SEPARATE && l.samplesPerPixel > 1;
    const bool alpha = l.samplesPerPixel > colours;
    const int planes = separate ? colours + (alpha ? 1 : 0) : 1;  // planes after those are not shown
    const int perPixel = separate ? 1 : l.samplesPerPixel;
    const size_t rowBytes = size_t((uint64_t(l.width) * uint64_t(perPixel) * l.bits + 7) / 8);

    // Sample `s` of pixel `x` in row `y`, whichever way the planes are stored.
    std::vector<std::vector<uint8_t>> planeData;
    std::vector<uint8_t> line;
    const bool streamed = !separate && !TIFFIsTiled(tif);
    if (streamed) {
        const tmsize_t lineSize = TIFFScanlineSize(tif);
        if (lineSize < tmsize_t(rowBytes))
            return Status::fail("TIFF: inconsistent scanline size");
        line.resize(size_t(lineSize));
    } else if (Status st = readPlanes(tif, l, rowBytes, planes, planeData, readFailure); !st) {
        return st;
    }
    uint8_t v[5] = {};
    for (uint32_t y = 0; y < l.height; ++y) {
        if (streamed && TIFFReadScanline(tif, line.data(), y, 0) < 0)
            return readFailure("cannot read row " + std::to_string(y));
        uint8_t* d = img.row(int(y));
        for (uint32_t x = 0; x < l.width; ++x, d += 4) {
            for (int s = 0; s < colours + (alpha ? 1 : 0); ++s) {
                const uint8_t* row = streamed ? line.data()
                                              : planeData[size_t(separate ? s : 0)].data() + rowBytes * y;
                v[s] = sample(row, separate ? x : size_t(x) * perPixel + size_t(s));
            }
            switch (l.photometric) {
            case PHOTOMETRIC_MINISWHITE:
                d[0] = d[1] = d[2] = uint8_t(255 - v[0]);
                break;
            case PHOTOMETRIC_MINISBLACK:
                d[0] = d[1] = d[2] = v[0];
                break;
            case PHOTOMETRIC_RGB:
                d[0] = v[0], d[1] = v[1], d[2] = v[2];
                break;
            default: {  // CMYK inks, as the JPEG and PSD readers turn them into colour
                const int k = 255 - v[3];
                for (int c = 0; c < 3; ++c)
                    d[c] = uint8_t(((255 - v[c]) * k + 127) / 255);
                break;
            }
            }
            d[3] = alpha ? v[colours] : 255;
        }
    }
    if (alpha && l.associatedAlpha) {
        for (int y = 0; y < img.height(); ++y) {
            uint8_t* p = img.row(y);
            for (int x = 0; x < img.width(); ++x, p += 4)
                if (p[3] != 0 && p[3] != 255)
                    for (int c = 0; c < 3; ++c)
                        p[c] = uint8_t(std::min(255, (p[c] * 255 + p[3] / 2) / p[3]));
        }
    }
    return Status::ok();
}

} // namespace mw::codecs
