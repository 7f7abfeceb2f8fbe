// Less common variants of the formats we read, each written here byte by byte (or through the
// format's own library) with pixels known in advance: a BMP whose pixel offset points back into
// its headers, grey + alpha TGA, GIF without any colour table, cursors with 1-bit and 8-bit
// pictures, the first frame of an animated WebP and TIFF samples of the depths libtiff's RGBA
// reader leaves alone. Cut and damaged copies of each must fail with a reason, never crash.
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "support/byte_builder.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace mw {
namespace {

using Bytes = std::vector<uint8_t>;

using mwtest::Buf;

constexpr Rgba R{255, 0, 0, 255}, G{0, 255, 0, 255}, B{0, 0, 255, 255}, K{0, 0, 0, 255}, W{255, 255, 255, 255};
constexpr Rgba grey(unsigned v, unsigned a = 255) { return Rgba{uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(a)}; }

struct Variant {
    std::string name;
    const char* ext;
    Bytes bytes;
    int width, height;
    std::vector<Rgba> pixels;  // row-major, top row first
    bool hasAlpha = false;
};
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

// ---- BMP ------------------------------------------------------------------------------------

// An 8-bit BMP of 3 x 2 pixels with a palette of `entries` colours (entry i is (i, 255 - i, 3i)
// as R, G, B), its pixel offset field and its colour count as given.
Bytes paletteBmp(uint32_t offBits, uint32_t colorsUsed, unsigned entries, const unsigned (&indices)[6])
{
    Buf f;
    f.str("BM").u32(0).u32(0).u32(offBits);
    f.u32(40).u32(3).u32(2).u16(1).u16(8).u32(0).u32(0).u32(2835).u32(2835).u32(colorsUsed).u32(0);
    for (unsigned i = 0; i < entries; ++i)
        f.bytes({(3 * i) & 255, 255 - i, i, 0});
    for (int row = 1; row >= 0; --row)  // bottom-up, rows padded to 4 bytes
        f.bytes({indices[row * 3], indices[row * 3 + 1], indices[row * 3 + 2], 0});
    return f.b;
}

Rgba paletteColour(unsigned i) { return Rgba{uint8_t(i), uint8_t(255 - i), uint8_t(3 * i), 255}; }

void addBmpCases(std::vector<Variant>& cases)
{
    const unsigned idx[6] = {7, 200, 251, 0, 13, 99};
    std::vector<Rgba> want;
    for (unsigned i : idx)
        want.push_back(paletteColour(i));
    // The offset names the end of the info header, before a 252-colour palette.
    cases.push_back({"bmp_offset_at_the_palette", "bmp", paletteBmp(54, 252, 252, idx), 3, 2, want});
    cases.push_back({"bmp_offset_inside_the_header", "bmp", paletteBmp(30, 252, 252, idx), 3, 2, want});
    cases.push_back({"bmp_offset_inside_a_stated_palette", "bmp", paletteBmp(54 + 400, 252, 252, idx), 3, 2, want});
    // No stated count and a short palette that the offset ends: the offset is right.
    const unsigned low[6] = {1, 2, 3, 15, 0, 9};
    std::vector<Rgba> lowWant;
    for (unsigned i : low)
        lowWant.push_back(paletteColour(i));
    cases.push_back({"bmp_short_palette_ended_by_the_offset", "bmp", paletteBmp(54 + 64, 0, 16, low), 3, 2, lowWant});
}

// ---- TGA ------------------------------------------------------------------------------------

void addTgaCases(std::vector<Variant>& cases)
{
    // 3 x 2 grey + alpha; file rows bottom-up unless the descriptor's bit 5 says top-down.
    const std::vector<Rgba> want = {grey(10, 255), grey(20, 128), grey(30, 0), grey(200, 255), grey(200, 255),
                                    grey(90, 64)};
    auto pixelBytes = [&](int row) {
        Bytes b;
        for (int x = 0; x < 3; ++x) {
            b.push_back(want[size_t(row * 3 + x)].r);
            b.push_back(want[size_t(row * 3 + x)].a);
        }
        return b;
    };
    for (const bool topDown : {false, true}) {
        const int first = topDown ? 0 : 1, second = topDown ? 1 : 0;
        const unsigned descriptor = 0x08 | (topDown ? 0x20 : 0);
        Buf raw;
        raw.u8(0).u8(0).u8(3).zeros(5).u16(0).u16(0).u16(3).u16(2).u8(16).u8(descriptor);
        raw.append(pixelBytes(first)).append(pixelBytes(second));
        cases.push_back({std::string("tga_grey_alpha_raw_") + (topDown ? "top_left" : "bottom_left"), "tga", raw.b,
                         3, 2, want, true});
        // Run-length: the bottom row's two equal pixels as a run, the rest as raw packets.
        Buf rle;
        rle.u8(0).u8(0).u8(11).zeros(5).u16(0).u16(0).u16(3).u16(2).u8(16).u8(descriptor);
        const Bytes rows[2] = {pixelBytes(first), pixelBytes(second)};
        for (const Bytes& row : rows) {
            if (row == pixelBytes(1)) {
                rle.bytes({0x81, row[0], row[1], 0x00, row[4], row[5]});
            } else {
                rle.u8(0x02);
                rle.append(row);
            }
        }
        cases.push_back({std::string("tga_grey_alpha_rle_") + (topDown ? "top_left" : "bottom_left"), "tga", rle.b,
                         3, 2, want, true});
    }
}

// ---- GIF ------------------------------------------------------------------------------------

// LZW data coding every index as a literal, with a clear code often enough that the code width
// never grows, in sub-blocks after the minimum code size byte.
Bytes lzwLiterals(const std::vector<unsigned>& indices, int minCodeSize)
{
    const unsigned clear = 1u << minCodeSize;
    const int width = minCodeSize + 1;
    Bytes packed;
    uint32_t acc = 0;
    int bits = 0;
    auto put = [&](unsigned code) {
        acc |= code << bits;
        bits += width;
        while (bits >= 8) {
            packed.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    put(clear);
    unsigned run = 0;
    for (unsigned i : indices) {
        put(i);
        if (++run == clear - 3) {
            put(clear);
            run = 0;
        }
    }
    put(clear + 1);
    if (bits > 0)
        packed.push_back(uint8_t(acc));
    Bytes out{uint8_t(minCodeSize)};
    for (size_t at = 0; at < packed.size(); at += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), packed.begin() + long(at), packed.begin() + long(at + n));
    }
    out.push_back(0);
    return out;
}

// A one-frame GIF with no global and no local colour table.
Bytes gifWithoutColourTable(int w, int h, const std::vector<unsigned>& indices, int minCodeSize)
{
    Buf f;
    f.str("GIF89a").u16(unsigned(w)).u16(unsigned(h)).u8(0x70).u8(0).u8(0);
    f.u8(0x2C).u16(0).u16(0).u16(unsigned(w)).u16(unsigned(h)).u8(0);
    f.append(lzwLiterals(indices, minCodeSize)).u8(0x3B);
    return f.b;
}

void addGifCases(std::vector<Variant>& cases)
{
    const std::vector<unsigned> idx = {0, 17, 128, 255, 3, 200};
    std::vector<Rgba> want;
    for (unsigned i : idx)
        want.push_back(grey(i));
    cases.push_back({"gif_without_colour_table", "gif", gifWithoutColourTable(3, 2, idx, 8), 3, 2, want});
    // Long enough for several clear codes.
    std::vector<unsigned> ramp;
    std::vector<Rgba> rampWant;
    for (unsigned i = 0; i < 40 * 20; ++i) {
        ramp.push_back((i * 7) % 256);
        rampWant.push_back(grey((i * 7) % 256));
    }
    cases.push_back({"gif_without_colour_table_40x20", "gif", gifWithoutColourTable(40, 20, ramp, 8), 40, 20, rampWant});
}

// ---- ICO / CUR ------------------------------------------------------------------------------

// A cursor (type 2) with one entry; `prefix` goes before the bitmap (a resource's hot spot) and
// `statedSize` replaces the directory's size when not 0.
Bytes cursor(const Bytes& dib, const Bytes& prefix = {}, uint32_t statedSize = 0)
{
    Buf f;
    f.u16(0).u16(2).u16(1);
    const uint32_t size = uint32_t(prefix.size() + dib.size());
    f.u8(0).u8(0).u8(0).u8(0).u16(3).u16(5).u32(statedSize ? statedSize : size).u32(22);
    f.append(prefix).append(dib);
    return f.b;
}

void addCursorCases(std::vector<Variant>& cases)
{
    const Rgba clear{0, 0, 0, 0};
    {  // 1 bit: 4 x 2, palette black / white, AND mask makes two pixels transparent.
        Buf d;
        d.u32(40).u32(4).u32(4).u16(1).u16(1).zeros(24);
        d.bytes({0, 0, 0, 0, 255, 255, 255, 0});
        d.bytes({0x50, 0, 0, 0});  // bottom row: 0 1 0 1
        d.bytes({0xC0, 0, 0, 0});  // top row:    1 1 0 0
        d.bytes({0x10, 0, 0, 0});  // AND bottom: x = 3
        d.bytes({0x80, 0, 0, 0});  // AND top:    x = 0
        const std::vector<Rgba> want = {Rgba{255, 255, 255, 0}, W, K, K, K, W, K, Rgba{255, 255, 255, 0}};
        cases.push_back({"cur_1bit_and_mask", "cur", cursor(d.b), 4, 2, want, true});
        cases.push_back({"cur_1bit_after_a_hot_spot", "cur", cursor(d.b, {3, 0, 5, 0}), 4, 2, want, true});
        cases.push_back({"cur_1bit_size_stated_too_small", "cur", cursor(d.b, {}, 40), 4, 2, want, true});
        cases.push_back({"cur_1bit_size_stated_as_4", "cur", cursor(d.b, {}, 4), 4, 2, want, true});
    }
    {  // 8-bit grey palette (entry i = i): 3 x 2, one masked pixel.
        Buf d;
        d.u32(40).u32(3).u32(4).u16(1).u16(8).zeros(24);
        for (unsigned i = 0; i < 256; ++i)
            d.bytes({i, i, i, 0});
        d.bytes({40, 50, 60, 0});     // bottom row
        d.bytes({250, 128, 0, 0});    // top row
        d.bytes({0x00, 0, 0, 0});     // AND bottom: none
        d.bytes({0x20, 0, 0, 0});     // AND top: x = 2
        const std::vector<Rgba> want = {grey(250), grey(128), clear, grey(40), grey(50), grey(60)};
        cases.push_back({"cur_8bit_grey_and_mask", "cur", cursor(d.b), 3, 2, want, true});
        cases.push_back({"cur_8bit_grey_after_a_hot_spot", "cur", cursor(d.b, {0, 0, 0, 0}), 3, 2, want, true});
    }
}

// ---- WebP -----------------------------------------------------------------------------------

Bytes losslessWebp(int w, int h, const std::vector<Rgba>& pixels)
{
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeLosslessRGBA(reinterpret_cast<const uint8_t*>(pixels.data()), w, h, w * 4, &out);
    Bytes b(out, out + n);
    WebPFree(out);
    return b;
}

// An animation on a 6 x 4 canvas: a 2 x 2 first frame at (2, 2), then a whole-canvas red one.
Bytes animatedWebp()
{
    WebPMux* mux = WebPMuxNew();
    const Bytes first = losslessWebp(2, 2, {R, G, B, Rgba{10, 20, 30, 128}});
    const Bytes second = losslessWebp(6, 4, std::vector<Rgba>(24, R));
    for (const auto& [frame, x, y] : {std::tuple{&first, 2, 2}, std::tuple{&second, 0, 0}}) {
        WebPMuxFrameInfo info{};
        info.bitstream = {frame->data(), frame->size()};
        info.x_offset = x;
        info.y_offset = y;
        info.duration = 100;
        info.id = WEBP_CHUNK_ANMF;
        info.dispose_method = WEBP_MUX_DISPOSE_NONE;
        info.blend_method = WEBP_MUX_NO_BLEND;
        EXPECT_EQ(WebPMuxPushFrame(mux, &info, 1), WEBP_MUX_OK);
    }
    WebPMuxAnimParams params{0xFFFFFFFF, 0};
    EXPECT_EQ(WebPMuxSetAnimationParams(mux, &params), WEBP_MUX_OK);
    EXPECT_EQ(WebPMuxSetCanvasSize(mux, 6, 4), WEBP_MUX_OK);
    WebPData data{};
    EXPECT_EQ(WebPMuxAssemble(mux, &data), WEBP_MUX_OK);
    Bytes b(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPMuxDelete(mux);
    return b;
}

void addWebpCases(std::vector<Variant>& cases)
{
    std::vector<Rgba> want(24, Rgba{0, 0, 0, 0});
    want[2 * 6 + 2] = R;
    want[2 * 6 + 3] = G;
    want[3 * 6 + 2] = B;
    want[3 * 6 + 3] = Rgba{10, 20, 30, 128};
    cases.push_back({"webp_animation_first_frame", "webp", animatedWebp(), 6, 4, want, true});
}

// ---- TIFF -----------------------------------------------------------------------------------

struct TiffSpec {
    uint32_t width = 3, height = 2;
    uint16_t bits = 8, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    uint16_t format = SAMPLEFORMAT_UINT;
    uint16_t compression = COMPRESSION_NONE;
    uint32_t tile = 0;  // tile side, 0 for strips
    double smin = 0, smax = 0;  // written when they differ
    bool extraAlpha = false;
};

// Writes the packed rows (one buffer per plane, rows back to back) with libtiff and returns
// the file.
Bytes writeTiff(const TiffSpec& s, const std::vector<Bytes>& planes)
{
    char name[] = "/tmp/mw_variant_XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    TIFF* tif = TIFFOpen(name, "w");
    EXPECT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, s.planar);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, s.format);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
    if (s.photometric == PHOTOMETRIC_SEPARATED)
        TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    if (s.extraAlpha) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (s.smax != s.smin) {
        TIFFSetField(tif, TIFFTAG_SMINSAMPLEVALUE, s.smin);
        TIFFSetField(tif, TIFFTAG_SMAXSAMPLEVALUE, s.smax);
    }
    const int perPixel = s.planar == PLANARCONFIG_SEPARATE ? 1 : s.samples;
    const size_t rowBytes = (size_t(s.width) * size_t(perPixel) * s.bits + 7) / 8;
    if (s.tile) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, s.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, s.tile);
        const size_t tileRow = (size_t(s.tile) * size_t(perPixel) * s.bits + 7) / 8;
        for (size_t p = 0; p < planes.size(); ++p)
            for (uint32_t y0 = 0; y0 < s.height; y0 += s.tile)
                for (uint32_t x0 = 0; x0 < s.width; x0 += s.tile) {
                    Bytes tile(tileRow * s.tile, 0);
                    const size_t at = size_t(x0) * size_t(perPixel) * s.bits / 8;
                    for (uint32_t y = y0; y < std::min(s.height, y0 + s.tile); ++y)
                        std::memcpy(tile.data() + tileRow * (y - y0), planes[p].data() + rowBytes * y + at,
                                    std::min(tileRow, rowBytes - at));
                    EXPECT_GE(TIFFWriteTile(tif, tile.data(), x0, y0, 0, uint16_t(p)), 0);
                }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1u);
        for (size_t p = 0; p < planes.size(); ++p)
            for (uint32_t y = 0; y < s.height; ++y) {
                Bytes row(planes[p].begin() + long(rowBytes * y), planes[p].begin() + long(rowBytes * (y + 1)));
                EXPECT_GE(TIFFWriteScanline(tif, row.data(), y, uint16_t(p)), 0);
            }
    }
    TIFFClose(tif);
    Bytes bytes = readFileBytes(name);
    std::remove(name);
    return bytes;
}

// Samples as native numbers of the given width in bytes, back to back.
template <class T>
Bytes native(std::initializer_list<T> values)
{
    Bytes b(values.size() * sizeof(T));
    std::memcpy(b.data(), std::data(values), b.size());
    return b;
}

// 12-bit samples packed most significant bit first, each row starting on a byte.
Bytes packed12(const std::vector<unsigned>& samples, size_t perRow)
{
    Bytes b;
    for (size_t at = 0; at < samples.size(); at += perRow) {
        uint32_t acc = 0;
        int bits = 0;
        for (size_t i = at; i < at + perRow; ++i) {
            acc = acc << 12 | samples[i];
            bits += 12;
            while (bits >= 8) {
                b.push_back(uint8_t(acc >> (bits - 8)));
                bits -= 8;
            }
        }
        if (bits)
            b.push_back(uint8_t(acc << (8 - bits)));
    }
    return b;
}

void addTiffCases(std::vector<Variant>& cases)
{
    // Integers scale over their whole range: 2048 of 4095 and 2^31 of 2^32 - 1 are 128.
    const std::vector<Rgba> ints = {grey(0), grey(128), grey(255), grey(64), grey(191), grey(1)};
    {
        TiffSpec s;
        s.bits = 12;
        const std::vector<unsigned> v = {0, 2048, 4095, 1028, 3070, 16};
        cases.push_back({"tiff_grey_12bit", "tif", writeTiff(s, {packed12(v, 3)}), 3, 2, ints});
        s.compression = COMPRESSION_LZW;
        cases.push_back({"tiff_grey_12bit_lzw", "tif", writeTiff(s, {packed12(v, 3)}), 3, 2, ints});
        s.compression = COMPRESSION_NONE;
        s.width = 20, s.height = 18, s.tile = 16;  // tiles hanging over both edges
        std::vector<unsigned> big;
        std::vector<Rgba> bigWant;
        for (unsigned i = 0; i < 20 * 18; ++i) {
            big.push_back(i * 11 % 4096);
            bigWant.push_back(grey(unsigned((i * 11 % 4096 * 255 + 2047) / 4095)));
        }
        cases.push_back({"tiff_grey_12bit_tiled", "tif", writeTiff(s, {packed12(big, 20)}), 20, 18, bigWant});
    }
    {
        TiffSpec s;
        s.bits = 12, s.samples = 3, s.photometric = PHOTOMETRIC_RGB, s.width = 2, s.height = 1;
        const std::vector<unsigned> v = {4095, 0, 0, 0, 2048, 4095};
        cases.push_back({"tiff_rgb_12bit", "tif", writeTiff(s, {packed12(v, 6)}), 2, 1, {R, Rgba{0, 128, 255, 255}}});
    }
    {
        TiffSpec s;
        s.bits = 32;
        cases.push_back({"tiff_grey_32bit_int", "tif",
                         writeTiff(s, {native<uint32_t>({0, 0x80000000u, 0xFFFFFFFFu, 1077952576u, 3217014719u, 16843009u})}),
                         3, 2, ints});
        s.photometric = PHOTOMETRIC_MINISWHITE;
        cases.push_back({"tiff_white_is_zero_32bit_int", "tif",
                         writeTiff(s, {native<uint32_t>({0, 0x80000000u, 0xFFFFFFFFu, 1077952576u, 3217014719u, 16843009u})}),
                         3, 2, {grey(255), grey(127), grey(0), grey(191), grey(64), grey(254)}});
    }
    {
        // Floats: 0.0 to 1.0, clipped; NaN is black.
        TiffSpec s;
        s.bits = 32, s.format = SAMPLEFORMAT_IEEEFP;
        const Bytes v = native<float>({0.0f, 0.5f, 1.0f, -3.0f, 7.5f, NAN});
        const std::vector<Rgba> want = {grey(0), grey(128), grey(255), grey(0), grey(255), grey(0)};
        cases.push_back({"tiff_grey_32bit_float", "tif", writeTiff(s, {v}), 3, 2, want});
        s.compression = COMPRESSION_ADOBE_DEFLATE;
        cases.push_back({"tiff_grey_32bit_float_deflate", "tif", writeTiff(s, {v}), 3, 2, want});
        // The file's own range when it states one.
        s.compression = COMPRESSION_NONE;
        s.smin = -100, s.smax = 100;
        cases.push_back({"tiff_grey_32bit_float_stated_range", "tif",
                         writeTiff(s, {native<float>({-100.0f, 0.0f, 100.0f, -200.0f, 50.0f, -50.0f})}), 3, 2,
                         {grey(0), grey(128), grey(255), grey(0), grey(191), grey(64)}});
        // Half floats: 0.5 is 0x3800, 0.25 is 0x3400, 1.0 is 0x3C00.
        TiffSpec h;
        h.bits = 16, h.format = SAMPLEFORMAT_IEEEFP;
        cases.push_back({"tiff_grey_16bit_float", "tif",
                         writeTiff(h, {native<uint16_t>({0x0000, 0x3800, 0x3C00, 0x3400, 0xBC00, 0x4000})}), 3, 2,
                         {grey(0), grey(128), grey(255), grey(64), grey(0), grey(255)}});
    }
    {
        // CMYK of 16 bits: no ink is white, full cyan takes the red away, full black is black.
        TiffSpec s;
        s.bits = 16, s.samples = 4, s.photometric = PHOTOMETRIC_SEPARATED, s.width = 2, s.height = 2;
        const std::vector<Rgba> want = {W, Rgba{0, 255, 255, 255}, K, Rgba{255, 127, 0, 255}};
        const Bytes contig = native<uint16_t>({0, 0, 0, 0, 65535, 0, 0, 0, 0, 0, 0, 65535, 0, 32768, 65535, 0});
        cases.push_back({"tiff_cmyk_16bit", "tif", writeTiff(s, {contig}), 2, 2, want});
        s.planar = PLANARCONFIG_SEPARATE;
        std::vector<Bytes> planes(4, Bytes(2 * 2 * 2));
        for (size_t px = 0; px < 4; ++px)
            for (size_t c = 0; c < 4; ++c)
                std::memcpy(planes[c].data() + px * 2, contig.data() + (px * 4 + c) * 2, 2);
        cases.push_back({"tiff_cmyk_16bit_separate_planes", "tif", writeTiff(s, planes), 2, 2, want});
        s.planar = PLANARCONFIG_CONTIG;
        s.samples = 5, s.extraAlpha = true;
        cases.push_back({"tiff_cmyk_16bit_alpha", "tif",
                         writeTiff(s, {native<uint16_t>({0, 0, 0, 0, 65535, 65535, 0, 0, 0, 0, 0, 0, 0, 65535, 32768,
                                                         0, 32768, 65535, 0, 65535})}),
                         2, 2, {W, Rgba{0, 255, 255, 0}, Rgba{0, 0, 0, 128}, Rgba{255, 127, 0, 255}}, true});
    }
}

std::vector<Variant> variants()
{
    std::vector<Variant> cases;
    addBmpCases(cases);
    addTgaCases(cases);
    addGifCases(cases);
    addCursorCases(cases);
    addWebpCases(cases);
    addTiffCases(cases);
    return cases;
}

class VariantTest : public ::testing::TestWithParam<Variant> {};

TEST_P(VariantTest, ReadsTheExpectedPixels)
{
    const Variant& c = GetParam();
    Image img;
    const Status st = decodeImage(c.bytes, c.ext, img);
    ASSERT_TRUE(st) << st.reason();
    ASSERT_EQ(img.width(), c.width);
    ASSERT_EQ(img.height(), c.height);
    EXPECT_EQ(img.hasAlpha(), c.hasAlpha);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const Rgba want = c.pixels[size_t(y * c.width + x)];
            Rgba got = img.pixel(x, y);
            if (want.a == 0 && got.a == 0)
                got = want;  // no colour under a pixel that is not there
            if (got != want && ++wrong <= 5)
                ADD_FAILURE() << "at " << x << "," << y << ": got " << int(got.r) << " " << int(got.g) << " "
                              << int(got.b) << " " << int(got.a) << ", want " << int(want.r) << " " << int(want.g)
                              << " " << int(want.b) << " " << int(want.a);
        }
}

// Cut short anywhere, or with bytes overwritten, a variant still ends in a reason or a
// well-formed picture; the sanitizer build runs this too.
TEST_P(VariantTest, DamagedCopiesFailWithAReasonOrDecodeWhole)
{
    const Variant& c = GetParam();
    std::vector<Bytes> damaged;
    for (size_t cut = 1; cut < c.bytes.size(); cut += std::max<size_t>(1, c.bytes.size() / 40))
        damaged.emplace_back(c.bytes.begin(), c.bytes.begin() + long(cut));
    uint32_t seed = 99;
    for (int round = 0; round < 60; ++round) {
        Bytes b = c.bytes;
        for (int k = 0; k < 4; ++k) {
            seed = seed * 1664525u + 1013904223u;
            b[(seed >> 8) % b.size()] = uint8_t(seed >> 24);
        }
        damaged.push_back(std::move(b));
    }
    for (const Bytes& b : damaged) {
        Image img;
        Status st = Status::ok();
        EXPECT_NO_THROW(st = decodeImage(b, c.ext, img)) << b.size() << " bytes";
        if (st) {
            ASSERT_FALSE(img.isEmpty());
            if (!img.hasAlpha()) {
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x)
                        ASSERT_EQ(img.pixel(x, y).a, 255) << "opaque picture with a transparent pixel";
            }
        } else {
            EXPECT_FALSE(st.reason().empty());
            EXPECT_TRUE(img.isEmpty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, VariantTest, ::testing::ValuesIn(variants()),
                         [](const auto& info) { return info.param.name; });

// TIFF files ImageMagick writes in these depths, against ImageMagick's own reading of them.
struct MagickTiff {
    const char* name;
    const char* makeArgs;  // between "convert" and the output file
};
void PrintTo(const MagickTiff& m, std::ostream* os) { *os << m.name; }

Bytes commandOutput(const std::string& command)
{
    Bytes out;
    if (FILE* p = popen(command.c_str(), "r")) {
        uint8_t buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.insert(out.end(), buf, buf + n);
        pclose(p);
    }
    return out;
}

class MagickTiffTest : public ::testing::TestWithParam<MagickTiff> {};

TEST_P(MagickTiffTest, ReadsAsImageMagickReadsIt)
{
    char name[] = "/tmp/mw_magick_XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    const std::string path = std::string(name) + ".tif";
    const std::string make = std::string("convert ") + GetParam().makeArgs + " '" + path + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const Bytes reference = commandOutput("convert '" + path + "' -depth 8 rgb:- 2>/dev/null");
    Image img;
    const Status st = readImage(path, img);
    std::remove(path.c_str());
    std::remove(name);
    ASSERT_TRUE(st) << st.reason();
    ASSERT_EQ(reference.size(), size_t(img.width()) * size_t(img.height()) * 3);
    int worst = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(img.row(y)[x * 4 + c]) -
                                                 int(reference[(size_t(y) * size_t(img.width()) + size_t(x)) * 3 + size_t(c)])));
    EXPECT_LE(worst, 1) << "largest difference in any channel";
}

INSTANTIATE_TEST_SUITE_P(
    Readers, MagickTiffTest,
    ::testing::Values(MagickTiff{"grey_12bit", "-size 64x48 gradient:black-white -depth 12 -compress none"},
                      MagickTiff{"grey_12bit_lzw", "-size 61x47 gradient:gray20-white -depth 12 -compress lzw"},
                      MagickTiff{"grey_32bit_int", "-size 64x48 gradient:black-white -depth 32"},
                      MagickTiff{"grey_32bit_float",
                                 "-size 64x48 gradient:black-white -define quantum:format=floating-point -depth 32 -compress zip"},
                      MagickTiff{"cmyk_16bit", "-size 64x48 gradient:red-blue -colorspace CMYK -depth 16"},
                      MagickTiff{"rgb_12bit", "-size 33x20 gradient:orange-navy -depth 12"}),
    [](const auto& info) { return std::string(info.param.name); });

// What we still refuse is named: the format and what it holds that we do not read.
struct Refusal {
    const char* name;
    const char* ext;
    std::function<Bytes()> make;
    const char* reason;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, SaysWhatIsNotSupported)
{
    const Refusal& r = GetParam();
    Image img;
    const Status st = decodeImage(r.make(), r.ext, img);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.reason(), r.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, RefusalTest,
    ::testing::Values(
        Refusal{"gif_lzw_code_size_above_8", "gif",
                [] { return gifWithoutColourTable(3, 1, {1, 2, 3}, 11); },
                "GIF: an LZW code size of 11 bits is not supported (at most 8 bits per pixel)"},
        Refusal{"tiff_64bit_float", "tif",
                [] {
                    TiffSpec s;
                    s.bits = 64, s.format = SAMPLEFORMAT_IEEEFP, s.width = 1, s.height = 1;
                    return writeTiff(s, {native<double>({0.5})});
                },
                "TIFF: 64-bit samples are not supported"},
        Refusal{"tiff_signed_32bit", "tif",
                [] {
                    TiffSpec s;
                    s.bits = 32, s.format = SAMPLEFORMAT_INT, s.width = 1, s.height = 1;
                    return writeTiff(s, {native<int32_t>({-5})});
                },
                "TIFF: signed 32-bit samples are not supported"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mw
