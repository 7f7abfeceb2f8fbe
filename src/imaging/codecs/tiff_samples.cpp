/*
 * Reads the samples that libtiff's RGBA reader does not take and turns them into 8-bit RGBA rows.
 * needsOwnSampleReader picks these layouts. readTiffSamples checks the layout, fixes a value range
 * for floats, and builds a SampleScaler and a BandReader. Then, band by band, it reads each shown
 * plane and scales every sample to 8 bits. It maps grey, inverted grey, RGB or CMYK to RGB, and
 * finally divides associated alpha out. BandReader::open must succeed before read is called. Its
 * buffers hold one band, so their size does not grow with the picture's height.
 */
#include "imaging/codecs/tiff_samples.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace mw::codecs {

namespace {

// These are the only models this reader converts. Palette, YCbCr and any others return false here,
// so needsOwnSampleReader leaves them to libtiff.
bool isColourModel(uint16_t photometric)
{
    return photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ||
           photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_SEPARATED;
}

// Any samples per pixel beyond this count are extra samples, and readTiffSamples treats the first
// of them as alpha.
int coloursOf(uint16_t photometric)
{
    return photometric == PHOTOMETRIC_RGB ? 3 : photometric == PHOTOMETRIC_SEPARATED ? 4 : 1;
}

// Decodes an IEEE half: sign in bit 15, a 5-bit exponent and a 10-bit mantissa. For example,
// 0x3C00 has exponent 15 and mantissa 0, giving 1024 * 2^(15-25) = 1.0.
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
    // m_max is the largest integer sample, for example 4095 for 12 bits. The caller only passes hi
    // > lo, so m_range is positive.
    SampleScaler(const TiffSampleLayout& l, double lo, double hi)
        : m_bits(l.bits), m_float(l.sampleFormat == SAMPLEFORMAT_IEEEFP), m_lo(lo), m_range(hi - lo),
          m_max(l.bits >= 32 ? 0xFFFFFFFFull : (uint64_t(1) << l.bits) - 1)
    {
    }

    uint8_t operator()(const uint8_t* row, size_t index) const
    {
        // Only 16- and 32-bit floats reach here, because readTiffSamples rejects other float
        // depths. With the default range 0..1, a value of 0.5 gives 127.5, which rounds to 128.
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
            // Values at or below lo, and NaN (which fails every comparison), become 0. Values at
            // or above hi clip to 255.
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
        // Takes the bytes spanned by the sample, most significant first, then shifts off the bits
        // after it and masks. For example, with 12 bits at index 2: bit 24, byte 3, need 12, so
        // two bytes are read and shifted right by 4.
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
        // Rounds the sample onto 0..255. For example, 12-bit 2048 gives (2048*255+2047)/4095 =
        // 128, and 4095 gives 255.
        return uint8_t((v * 255 + m_max / 2) / m_max);
    }

private:
    int m_bits;
    bool m_float;
    double m_lo, m_range;
    uint64_t m_max;
};

// Largest tile we decode into a buffer of our own; a bigger one is a hostile claim.
constexpr size_t kMaxTileBytes = size_t(256) << 20;

// The rows of one band (a row of tiles, or one row of strips) of every plane the picture shows,
// `stride` bytes apart, so no buffer grows with the picture.
class BandReader {
public:
    // rowBytes is the byte length of one picture row within one plane, and planes is how many
    // planes are read.
    BandReader(TIFF* tif, const TiffSampleLayout& l, size_t rowBytes, int planes)
        : m_tif(tif), m_layout(l), m_rowBytes(rowBytes), m_planes(planes), m_tiled(TIFFIsTiled(tif) != 0)
    {
    }

    Status open()
    {
        // For tiles, a band is one row of tiles, each as high as a tile, with rows packed at the
        // picture's row width. For strips, a band is one scanline, laid out at libtiff's scanline
        // size.
        if (m_tiled) {
            TIFFGetField(m_tif, TIFFTAG_TILEWIDTH, &m_tileW);
            TIFFGetField(m_tif, TIFFTAG_TILELENGTH, &m_rows);
            m_tileRowBytes = TIFFTileRowSize(m_tif);
            const tmsize_t tileBytes = TIFFTileSize(m_tif);
            // Contiguous data keeps all samples of a pixel together, while a separate plane holds
            // one sample per pixel.
            const uint64_t bitsPerPixel = uint64_t(m_layout.bits) * (m_planes == 1 ? m_layout.samplesPerPixel : 1);
            // Tile columns start on whole bytes only when a tile's width in bits is a multiple of 8.
            if (m_tileW == 0 || m_rows == 0 || m_tileRowBytes <= 0 || tileBytes < m_tileRowBytes * tmsize_t(m_rows) ||
                uint64_t(m_tileW) * bitsPerPixel % 8 != 0 || size_t(tileBytes) > kMaxTileBytes)
                return Status::fail("TIFF: inconsistent tile size");
            // A single tile buffer is reused for every tile the reader reads.
            m_tile.resize(size_t(tileBytes));
            m_stride = m_rowBytes;
        } else {
            const tmsize_t lineSize = TIFFScanlineSize(m_tif);
            if (lineSize < tmsize_t(m_rowBytes))
                return Status::fail("TIFF: inconsistent scanline size");
            m_rows = 1;
            m_stride = size_t(lineSize);
        }
        // A few header bytes can claim thousands of samples per pixel; the band must stay a band.
        if (m_stride * m_rows > kMaxTileBytes / size_t(m_planes))
            return Status::fail("TIFF: a row of " + std::to_string(m_stride) + " bytes is too long to read");
        // One buffer per plane, each holding m_rows rows of m_stride bytes.
        m_band.assign(size_t(m_planes), std::vector<uint8_t>(m_stride * m_rows));
        return Status::ok();
    }

    uint32_t rows() const { return m_rows; }
    // Gives the row `inBand` rows below the start of the band, in the given plane.
    const uint8_t* row(int plane, uint32_t inBand) const { return m_band[size_t(plane)].data() + m_stride * inBand; }

    // Reads the band that starts at row y0.
    Status read(uint32_t y0, const std::function<Status(const std::string&)>& readFailure)
    {
        for (int p = 0; p < m_planes; ++p) {
            uint8_t* band = m_band[size_t(p)].data();
            if (!m_tiled) {
                // Strips are read one scanline at a time, and the plane number selects the sample
                // for separate planes.
                if (TIFFReadScanline(m_tif, band, y0, uint16_t(p)) < 0)
                    return readFailure("cannot read row " + std::to_string(y0));
                continue;
            }
            const uint64_t bitsPerPixel = uint64_t(m_layout.bits) * (m_planes == 1 ? m_layout.samplesPerPixel : 1);
            // Each tile's rows are copied to the tile's byte offset in the band. The last tile is
            // cut to the remaining row bytes, dropping its padding past the picture's width. For
            // example, for width 100, tile width 64 and 3 bytes per pixel, the second tile goes to
            // offset 192 with 108 of its 192 bytes.
            for (uint32_t x0 = 0; x0 < m_layout.width; x0 += m_tileW) {
                if (TIFFReadTile(m_tif, m_tile.data(), x0, y0, 0, uint16_t(p)) < 0)
                    return readFailure("cannot read the tile at " + std::to_string(x0) + ", " + std::to_string(y0));
                // open has already required tile widths to be whole bytes, so this division is
                // exact.
                const size_t at = size_t(uint64_t(x0) * bitsPerPixel / 8);
                const size_t n = std::min(size_t(m_tileRowBytes), m_rowBytes - at);
                for (uint32_t y = 0; y < m_rows; ++y)
                    std::memcpy(band + m_stride * y + at, m_tile.data() + size_t(m_tileRowBytes) * y, n);
            }
        }
        return Status::ok();
    }

private:
    TIFF* m_tif;
    // The reader keeps a reference to the layout, so the layout must outlive it.
    const TiffSampleLayout& m_layout;
    size_t m_rowBytes;
    int m_planes;
    bool m_tiled;
    // m_rows is the tile height, or 1 for strips.
    uint32_t m_tileW = 0, m_rows = 0;
    tmsize_t m_tileRowBytes = 0;
    size_t m_stride = 0;
    std::vector<uint8_t> m_tile;
    std::vector<std::vector<uint8_t>> m_band;
};

} // namespace

// 12-bit grey or 32-bit float RGB come here, for example, while 16-bit RGB stays with libtiff.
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
    // The limits on bit depth match what SampleScaler can extract and scale in 64-bit arithmetic.
    if (l.bits == 0 || l.bits > 32)
        return Status::fail("TIFF: " + std::to_string(l.bits) + "-bit samples are not supported");
    if (isFloat && l.bits != 16 && l.bits != 32)
        return Status::fail("TIFF: " + std::to_string(l.bits) + "-bit floating-point samples are not supported");
    if (l.sampleFormat == SAMPLEFORMAT_INT)
        return Status::fail("TIFF: signed " + std::to_string(l.bits) + "-bit samples are not supported");
    // SAMPLEFORMAT_VOID is read like unsigned integers.
    if (!isFloat && l.sampleFormat != SAMPLEFORMAT_UINT && l.sampleFormat != SAMPLEFORMAT_VOID)
        return Status::fail("TIFF: complex samples are not supported");
    if (l.samplesPerPixel < colours)
        return Status::fail("TIFF: " + std::to_string(l.samplesPerPixel) + " samples per pixel are too few for its colours");
    if (l.photometric == PHOTOMETRIC_SEPARATED) {
        // A file without an InkSet tag is taken as CMYK.
        uint16_t inks = INKSET_CMYK;
        TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
        if (inks != INKSET_CMYK)
            return Status::fail("TIFF: inks other than CMYK are not supported");
    }

    // The file's own range is used only when both bounds exist, are finite and are strictly
    // ordered. Otherwise 0..1 stays, which keeps the divisor in SampleScaler positive.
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

    // Only the first extra sample is shown as alpha. In separate planes, any further planes are
    // never read.
    const bool separate = l.planar == PLANARCONFIG_SEPARATE && l.samplesPerPixel > 1;
    const bool alpha = l.samplesPerPixel > colours;
    const int planes = separate ? colours + (alpha ? 1 : 0) : 1;  // planes after those are not shown
    const int perPixel = separate ? 1 : l.samplesPerPixel;
    // Rounds bits up to whole bytes. For example, width 3, 3 samples and 12 bits make 108 bits,
    // which is 14 bytes.
    const size_t rowBytes = size_t((uint64_t(l.width) * uint64_t(perPixel) * l.bits + 7) / 8);

    BandReader bands(tif, l, rowBytes, planes);
    if (Status st = bands.open(); !st)
        return st;
    // Holds up to four colours plus alpha.
    uint8_t v[5] = {};
    for (uint32_t y0 = 0; y0 < l.height; y0 += bands.rows()) {
        if (Status st = bands.read(y0, readFailure); !st)
            return st;
        // The last band of tiles can reach past the picture's height, and the rows beyond it are
        // skipped.
        for (uint32_t y = y0; y < std::min(l.height, y0 + bands.rows()); ++y) {
            uint8_t* d = img.row(int(y));
            for (uint32_t x = 0; x < l.width; ++x, d += 4) {
                // Sample `s` of pixel `x`, whichever way the planes are stored.
                for (int s = 0; s < colours + (alpha ? 1 : 0); ++s)
                    v[s] = sample(bands.row(separate ? s : 0, y - y0), separate ? x : size_t(x) * perPixel + size_t(s));
                switch (l.photometric) {
                // Inverted grey: a zero sample is white.
                case PHOTOMETRIC_MINISWHITE:
                    d[0] = d[1] = d[2] = uint8_t(255 - v[0]);
                    break;
                case PHOTOMETRIC_MINISBLACK:
                    d[0] = d[1] = d[2] = v[0];
                    break;
                case PHOTOMETRIC_RGB:
                    d[0] = v[0], d[1] = v[1], d[2] = v[2];
                    break;
                // Each channel is (255 - ink) * (255 - K) / 255, rounded. For example, cyan 0 with
                // K at 128 gives 255*127/255, which is 127 for red.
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
    }
    // Divides colours by alpha with rounding and clamps to 255. Alpha 0 or 255 is left as is. For
    // example, 64 at alpha 128 becomes (16320+64)/128 = 128.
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
