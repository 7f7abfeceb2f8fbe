// The codecs built on libpng, libjpeg-turbo, OpenJPEG, libtiff, giflib and libwebp: exact
// round trips for the lossless formats, the kinds of file each reader must understand (made
// here with the same libraries), EXIF orientation, and each format's own failure modes.
#include "imaging/codecs/codec.h"
#include "imaging/codecs/exif.h"
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "support/jpeg_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <gif_lib.h>
#include <openjpeg-2.5/openjpeg.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace mw {
namespace {

using mwtest::exifPayload;
using mwtest::makeJpeg;
using mwtest::withApp1;

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Odd sizes so that row padding, partial JPEG blocks and interlace passes all come into play.
Image patternImage(int w, int h, bool alpha)
{
    // Each channel is a simple formula of x and y that the uint8_t cast wraps, so neighbouring
    // pixels differ in every channel. For example, at x=30, y=18 red is 30*37+18 = 1128, which
    // wraps to 104. Without alpha every pixel has alpha 255, so an opaque image never depends on
    // how a writer treats alpha.
    Image img(w, h, alpha);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, Rgba{uint8_t(x * 37 + y), uint8_t(y * 53 + 7), uint8_t((x ^ y) * 29),
                                    alpha ? uint8_t((x * 11 + y * 17) % 256) : uint8_t(255)});
    return img;
}

// Smooth gradients plus a little noise: what a photo looks like to a codec.
Image photoImage(int w, int h)
{
    // The seed is fixed, so every run builds the same picture and size or error comparisons
    // between encodings stay repeatable.
    Image img(w, h);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // This advances a 32-bit pseudo-random state. Unsigned arithmetic wraps modulo 2^32 by
            // the language rules.
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give 0..15, so the noise n lies in -8..7. The clamps below keep
            // each channel in 0..255 near the ends of the ramps.
            const int n = int(seed >> 28) - 8;
            img.setPixel(x, y, Rgba{uint8_t(std::clamp(x * 255 / w + n, 0, 255)),
                                    uint8_t(std::clamp(y * 255 / h + n, 0, 255)),
                                    uint8_t(std::clamp(128 + int(60 * std::sin(x * 0.05 + y * 0.03)) + n, 0, 255))});
        }
    return img;
}

// Averages the absolute byte difference over every channel. It is 0 for identical images and at
// most 255.
double meanAbsDiff(const Image& a, const Image& b)
{
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(a.height(), b.height());
    // The EXPECT_EQs above have already reported a size mismatch. The huge return value makes any
    // EXPECT_LT the caller puts on the result fail as well, instead of comparing rows of different
    // lengths.
    if (a.width() != b.width() || a.height() != b.height())
        return 1e9;
    double sum = 0;
    // Each row is read as width*4 bytes, so alpha counts in the mean as much as red, green and
    // blue.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x)
            sum += std::abs(int(a.row(y)[x]) - int(b.row(y)[x]));
    return sum / (double(a.width()) * a.height() * 4);
}

// A failed encode is recorded but does not stop the test. The possibly empty buffer is still
// returned, so later checks report their own failures too.
Bytes encodeOk(const Image& img, const std::string& ext)
{
    Bytes out;
    Status st = encodeImage(img, ext, out);
    EXPECT_TRUE(st) << ext << ": " << st.reason();
    return out;
}

// Same pattern as encodeOk. The options default to a value-initialised ReadOptions unless a test
// passes one, as the orientation tests do.
Image decodeOk(const Bytes& data, const std::string& ext, ReadOptions options = {})
{
    Image img;
    Status st = decodeImage(data, ext, img, options);
    EXPECT_TRUE(st) << ext << ": " << st.reason();
    return img;
}

// ---- lossless round trips ------------------------------------------------------------------

struct RoundTripCase {
    // The name becomes both the gtest case name and the PrintTo output, so it must be a valid
    // identifier and unique within the suite.
    const char* name;
    const char* ext;
    std::function<Image()> make;
};
// Without this, gtest would try to print the whole struct, including the std::function, when a
// case fails. Found by argument-dependent lookup because it shares the struct's namespace.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// A picture of a few colours and a transparent hole, fit for a palette.
Image fewColours(bool withHole)
{
    // Colour index (x/3 + y/2) % 5 gives diagonal bands of the five colours, all fully opaque.
    const Rgba colours[] = {{255, 0, 0, 255}, {0, 200, 0, 255}, {10, 20, 250, 255}, {250, 250, 250, 255}, {1, 2, 3, 255}};
    Image img(23, 17, withHole);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, colours[(x / 3 + y / 2) % 5]);
    // The 7 by 5 hole is written as fully transparent black, so a GIF writer must reserve a
    // transparent index and the reader must bring back alpha 0 together with the exact RGB.
    if (withHole)
        for (int y = 4; y < 9; ++y)
            for (int x = 5; x < 12; ++x)
                img.setPixel(x, y, Rgba{0, 0, 0, 0});
    return img;
}

// Exactly 256 distinct opaque colours: the palette is full but still exact.
Image full256()
{
    // Red x*16 and green y*16 differ for every (x, y) pair, so the 16 by 16 image holds exactly
    // 256 distinct colours. The largest value, 240, still fits a byte.
    Image img(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            img.setPixel(x, y, Rgba{uint8_t(x * 16), uint8_t(y * 16), uint8_t(x * y), 255});
    return img;
}

class LosslessRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The case's make function runs once, and both encode and decode use the same extension string, so
// any lossless format listed below must reproduce every byte.
TEST_P(LosslessRoundTrip, PixelsComeBackIdentical)
{
    const Image original = GetParam().make();
    const Image decoded = decodeOk(encodeOk(original, GetParam().ext), GetParam().ext);
    // ASSERT rather than EXPECT: with different sizes, the operator== comparison below would be
    // meaningless.
    ASSERT_EQ(decoded.width(), original.width());
    ASSERT_EQ(decoded.height(), original.height());
    EXPECT_EQ(decoded.hasAlpha(), original.hasAlpha());
    EXPECT_TRUE(decoded == original) << "pixels differ";
}

// The cases cover both TIFF suffixes and the three JPEG 2000 suffixes. The 3 by 2 picture under
// "jpc" checks that a tiny image survives the wavelet coder. The last lambda turns each case name
// into the test name.
INSTANTIATE_TEST_SUITE_P(
    Formats, LosslessRoundTrip,
    ::testing::Values(RoundTripCase{"PngRgb", "png", [] { return patternImage(31, 19, false); }},
                      RoundTripCase{"PngRgba", "png", [] { return patternImage(31, 19, true); }},
                      RoundTripCase{"TiffRgb", "tif", [] { return patternImage(31, 19, false); }},
                      RoundTripCase{"TiffRgba", "tiff", [] { return patternImage(31, 19, true); }},
                      RoundTripCase{"Jp2Rgb", "jp2", [] { return patternImage(31, 19, false); }},
                      RoundTripCase{"Jp2Rgba", "jp2", [] { return patternImage(31, 19, true); }},
                      RoundTripCase{"J2kRgb", "j2k", [] { return patternImage(31, 19, false); }},
                      RoundTripCase{"JpcTiny", "jpc", [] { return patternImage(3, 2, false); }},
                      RoundTripCase{"GifFewColours", "gif", [] { return fewColours(false); }},
                      RoundTripCase{"GifTransparent", "gif", [] { return fewColours(true); }},
                      RoundTripCase{"Gif256Colours", "gif", full256}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- lossy writers ---------------------------------------------------------------------------

TEST(JpegCodec, RoundTripStaysCloseAndQualityTradesSize)
{
    // 97 by 61 is not a multiple of the 8 or 16 pixel JPEG block sizes, so partial blocks at the
    // right and bottom edges get encoded.
    const Image photo = photoImage(97, 61);
    Bytes q90, q30;
    ASSERT_TRUE(encodeImage(photo, "jpg", q90, WriteOptions{90, 6}));
    ASSERT_TRUE(encodeImage(photo, "jpg", q30, WriteOptions{30, 6}));
    const Image back90 = decodeOk(q90, "jpg");
    const Image back30 = decodeOk(q30, "jpg");
    EXPECT_LT(meanAbsDiff(photo, back90), 3.0);
    EXPECT_LT(meanAbsDiff(photo, back90), meanAbsDiff(photo, back30));
    // In integer arithmetic this requires the quality-90 file to be more than one and a half times
    // the size of the quality-30 file. For example, a 4000-byte q30 file needs q90 over 6000
    // bytes.
    EXPECT_LT(q30.size() * 3 / 2, q90.size());
    EXPECT_FALSE(back90.hasAlpha());
    EXPECT_EQ(back90.bitsPerPixel(), 24);
}

// The comparison is byte for byte, so it also depends on the JPEG writer producing identical
// output for identical input and quality.
TEST(JpegCodec, DefaultQualityIsNinety)
{
    const Image photo = photoImage(64, 48);
    Bytes byDefault, at90;
    ASSERT_TRUE(encodeImage(photo, "jpg", byDefault));
    ASSERT_TRUE(codecs::encodeJpeg(photo, at90, 90));
    EXPECT_EQ(byDefault, at90);
}

// A 120 by 80 photo has far more than 256 colours, so the GIF writer must quantise. The test
// checks the result's colour count and its average error.
TEST(GifCodec, ManyColoursAreReducedToADecentPalette)
{
    const Image photo = photoImage(120, 80);
    const Image back = decodeOk(encodeOk(photo, "gif"), "gif");
    std::set<uint32_t> colours;
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x) {
            const Rgba p = back.pixel(x, y);
            // Packs r, g and b into one 24-bit key. Alpha is left out because the reader is
            // expected to return an opaque image here.
            colours.insert(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
        }
    EXPECT_LE(colours.size(), 256u);
    EXPECT_GT(colours.size(), 64u);  // the palette is actually used, not a handful of greys
    EXPECT_LT(meanAbsDiff(photo, back), 4.0);
    EXPECT_FALSE(back.hasAlpha());
}

// ---- extensions in any case ------------------------------------------------------------------

class UpperCaseExtension : public ::testing::TestWithParam<const char*> {};

TEST_P(UpperCaseExtension, WritesAndReadsLikeLowerCase)
{
    const std::string ext = GetParam();
    // The process id in the directory name keeps test processes running at the same time from
    // sharing files. The directory is removed at the end of each case.
    const fs::path dir = fs::temp_directory_path() / ("mw_codec_case_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const Image img = patternImage(20, 12, false);
    // Only the extension differs in case between the two paths. Identical bytes from both writes
    // show that writeImage picks the codec and its defaults the same way whatever the case.
    const std::string upper = (dir / ("picture." + ext)).string();
    std::string lowerExt = ext;
    std::transform(lowerExt.begin(), lowerExt.end(), lowerExt.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string lower = (dir / ("picture_lower." + lowerExt)).string();
    ASSERT_TRUE(writeImage(upper, img));
    ASSERT_TRUE(writeImage(lower, img));
    EXPECT_EQ(readFileBytes(upper), readFileBytes(lower));
    Image fromUpper, fromLower;
    ASSERT_TRUE(readImage(upper, fromUpper));
    ASSERT_TRUE(readImage(lower, fromLower));
    EXPECT_TRUE(fromUpper == fromLower);
    EXPECT_EQ(fromUpper.width(), 20);
    fs::remove_all(dir);
}

// "Tiff" is mixed case, not only upper case, so the lookup must fold each character and not just
// compare against an all-capitals form.
INSTANTIATE_TEST_SUITE_P(Formats, UpperCaseExtension,
                         ::testing::Values("PNG", "JPG", "JPEG", "TIF", "GIF", "JP2", "J2K", "Tiff"));

// ---- PNG kinds made with libpng --------------------------------------------------------------

struct PngSpec {
    // The size, colour type and bit depth go straight into IHDR. Any bit depth libpng accepts for
    // the colour type may be used.
    int width, height;
    int colorType, bitDepth;
    bool interlaced;
    std::vector<png_color> palette;
    // One alpha byte per palette entry, starting at entry 0. libpng treats entries beyond the list
    // as opaque.
    std::vector<uint8_t> paletteAlpha;  // tRNS for palettes
    bool colourKey = false;             // tRNS for grey / RGB
    png_color_16 key{};
    // Must return exactly as many values as the colour type has channels: 1 for grey or palette
    // index, 2 for grey plus alpha, 3 for RGB, 4 for RGBA. Each value must fit the bit depth.
    std::function<std::vector<unsigned>(int x, int y)> samples;  // one value per channel
};

// libpng hands this callback the pointer registered with png_set_write_fn, here the output Bytes,
// and each chunk of output is appended to it.
extern "C" void testPngWrite(png_structp png, png_bytep data, size_t n)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// The output is memory, so there is nothing to flush. libpng still needs a function to call.
extern "C" void testPngFlush(png_structp) {}

// libpng jumps back here on error; the frame holds nothing with a destructor.
bool writePngRaw(png_structp png, png_infop info, const PngSpec* spec, png_bytepp rows, Bytes* out)
{
    // setjmp returns zero when first called and nonzero when libpng longjmps back on an error.
    // That path reports failure and leaves cleanup to makePng.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, testPngWrite, testPngFlush);
    // IHDR must be set before PLTE and tRNS, and all of them before png_write_info, which writes
    // the header chunks in that order.
    png_set_IHDR(png, info, png_uint_32(spec->width), png_uint_32(spec->height), spec->bitDepth, spec->colorType,
                 spec->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette transparency and a grey or RGB colour key both go through png_set_tRNS. The palette
    // form passes an alpha array, the key form passes a png_color_16.
    if (!spec->palette.empty())
        png_set_PLTE(png, info, spec->palette.data(), int(spec->palette.size()));
    if (!spec->paletteAlpha.empty())
        png_set_tRNS(png, info, spec->paletteAlpha.data(), int(spec->paletteAlpha.size()), nullptr);
    if (spec->colourKey)
        png_set_tRNS(png, info, nullptr, 0, &spec->key);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

// Packs each row by hand so that sub-byte depths and 16-bit samples reach libpng exactly as the
// PNG format lays them out. The rows are then written through writePngRaw.
Bytes makePng(const PngSpec& spec)
{
    const int channels = spec.colorType == PNG_COLOR_TYPE_GRAY || spec.colorType == PNG_COLOR_TYPE_PALETTE ? 1
                         : spec.colorType == PNG_COLOR_TYPE_GRAY_ALPHA                                      ? 2
                         : spec.colorType == PNG_COLOR_TYPE_RGB                                             ? 3
                                                                                                            : 4;
    // For example, Grey1Bit at width 9 needs 9 bits, and rounding up gives 2 bytes per row. RGB
    // 16-bit at width 9 needs 432 bits, or 54 bytes.
    const size_t rowBits = size_t(spec.width) * channels * spec.bitDepth;
    // Rows start zeroed. The sub-byte branch ORs samples into place and would mix in stale bits
    // otherwise.
    std::vector<Bytes> rowData(size_t(spec.height), Bytes((rowBits + 7) / 8));
    for (int y = 0; y < spec.height; ++y) {
        size_t bit = 0;
        for (int x = 0; x < spec.width; ++x)
            for (unsigned v : spec.samples(x, y)) {
                Bytes& row = rowData[size_t(y)];
                // Sixteen-bit samples are stored most significant byte first, as PNG requires.
                if (spec.bitDepth == 16) {
                    row[bit / 8] = uint8_t(v >> 8);
                    row[bit / 8 + 1] = uint8_t(v);
                } else {
                    // Packs from the top of each byte down. With 2-bit samples, the sample at bit
                    // 6 is shifted by 8-2-6 = 0 and lands in the lowest two bits.
                    row[bit / 8] |= uint8_t(v << (8 - spec.bitDepth - bit % 8));
                }
                bit += size_t(spec.bitDepth);
            }
    }
    std::vector<png_bytep> rows;
    for (Bytes& r : rowData)
        rows.push_back(r.data());
    Bytes out;
    // The two structures are destroyed together right after the write, whether writePngRaw
    // finished or libpng jumped back with an error.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool ok = writePngRaw(png, info, &spec, rows.data(), &out);
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(ok);
    return out;
}

// expected gives the RGBA each pixel must decode to. hasAlpha and bitsPerPixel are what the
// decoded Image has to report for this PNG kind.
struct PngKindCase {
    const char* name;
    PngSpec spec;
    std::function<Rgba(int x, int y)> expected;
    bool hasAlpha;
    int bitsPerPixel;
};
void PrintTo(const PngKindCase& c, std::ostream* os) { *os << c.name; }

// Four entries, enough for every index a 2-bit palette can hold.
const std::vector<png_color> kPalette4 = {{0, 0, 0}, {255, 0, 0}, {0, 128, 255}, {250, 240, 10}};

std::vector<PngKindCase> pngKinds()
{
    // Grey expectations repeat the value in r, g and b with full alpha.
    auto grey = [](unsigned v) { return Rgba{uint8_t(v), uint8_t(v), uint8_t(v), 255}; };
    std::vector<PngKindCase> cases;
    // A 1-bit checkerboard. The expected depth of 1 means the reader keeps bilevel grey as a 1-bit
    // image instead of widening it.
    cases.push_back({"Grey1Bit", {9, 7, PNG_COLOR_TYPE_GRAY, 1, false, {}, {}, false, {}, [](int x, int y) {
                                      return std::vector<unsigned>{unsigned((x + y) & 1)}; }},
                     [=](int x, int y) { return grey((x + y) & 1 ? 255 : 0); }, false, 1});
    // 4-bit samples are scaled by 17 so that 15 becomes 255. Adam7 interlace with a 9 by 7 size
    // leaves some passes nearly empty.
    cases.push_back({"Grey4BitInterlaced", {9, 7, PNG_COLOR_TYPE_GRAY, 4, true, {}, {}, false, {}, [](int x, int y) {
                                                return std::vector<unsigned>{unsigned((x * 3 + y) % 16)}; }},
                     [=](int x, int y) { return grey(unsigned((x * 3 + y) % 16) * 17); }, false, 8});
    // Each sample is v*257, whose high byte is v, so the reduction to 8 bits must give back
    // exactly v.
    cases.push_back({"Grey16Bit", {9, 7, PNG_COLOR_TYPE_GRAY, 16, false, {}, {}, false, {}, [](int x, int y) {
                                       return std::vector<unsigned>{unsigned((x * 40 + y * 7) % 256) * 257}; }},
                     [=](int x, int y) { return grey(unsigned((x * 40 + y * 7) % 256)); }, false, 8});
    // Grey plus alpha is expanded to RGBA: x*30 and y*40 stay within 240 at this size.
    cases.push_back({"GreyAlpha", {9, 7, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}, {}, false, {}, [](int x, int y) {
                                       return std::vector<unsigned>{unsigned(x * 30), unsigned(y * 40)}; }},
                     [](int x, int y) { return Rgba{uint8_t(x * 30), uint8_t(x * 30), uint8_t(x * 30), uint8_t(y * 40)}; },
                     true, 32});
    // 0x8080 reduces to 0x80 in the blue channel. Red and green reduce the same way because each
    // is a multiple of 257.
    cases.push_back({"Rgb16BitInterlaced", {9, 7, PNG_COLOR_TYPE_RGB, 16, true, {}, {}, false, {}, [](int x, int y) {
                                                return std::vector<unsigned>{unsigned(x * 25) * 257, unsigned(y * 30) * 257, 0x8080u}; }},
                     [](int x, int y) { return Rgba{uint8_t(x * 25), uint8_t(y * 30), 0x80, 255}; }, false, 24});
    // A 2-bit palette decodes to 8 bits per pixel with no alpha, because this case has no tRNS.
    cases.push_back({"Palette2Bit", {9, 7, PNG_COLOR_TYPE_PALETTE, 2, false, kPalette4, {}, false, {}, [](int x, int y) {
                                         return std::vector<unsigned>{unsigned(x + y) % 4}; }},
                     [](int x, int y) {
                         const png_color c = kPalette4[size_t(x + y) % 4];
                         return Rgba{c.red, c.green, c.blue, 255};
                     },
                     false, 8});
    // Only three of the four entries get a tRNS alpha value, so index 3 must come back opaque.
    // Interlace is also on here.
    cases.push_back({"PaletteWithTrns", {9, 7, PNG_COLOR_TYPE_PALETTE, 8, true, kPalette4, {255, 0, 128}, false, {},
                                         [](int x, int y) { return std::vector<unsigned>{unsigned(x * y) % 4}; }},
                     [](int x, int y) {
                         const size_t i = size_t(x * y) % 4;
                         const png_color c = kPalette4[i];
                         const uint8_t a = i == 1 ? 0 : i == 2 ? 128 : 255;  // entries past tRNS are opaque
                         return Rgba{c.red, c.green, c.blue, a};
                     },
                     true, 8});
    {
        // Grey pixels equal to the key value 50 become transparent. The others are multiples of
        // 20, which never equal 50, so only the key pixels lose alpha.
        png_color_16 key{};
        key.gray = 50;
        cases.push_back({"GreyColourKey", {9, 7, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, true, key, [](int x, int y) {
                                               return std::vector<unsigned>{(x + y) % 3 == 0 ? 50u : unsigned(x * 20)}; }},
                         [](int x, int y) {
                             const uint8_t v = (x + y) % 3 == 0 ? 50 : uint8_t(x * 20);
                             return Rgba{v, v, v, uint8_t(v == 50 ? 0 : 255)};
                         },
                         true, 32});
    }
    {
        // The key is the RGB triple (10, 20, 30), written on the diagonal. Elsewhere red is x*9,
        // which cannot equal 10 for an integer x.
        png_color_16 key{};
        key.red = 10;
        key.green = 20;
        key.blue = 30;
        cases.push_back({"RgbColourKey", {9, 7, PNG_COLOR_TYPE_RGB, 8, false, {}, {}, true, key, [](int x, int y) {
                                              return x == y ? std::vector<unsigned>{10, 20, 30}
                                                            : std::vector<unsigned>{unsigned(x * 9), 20, 30}; }},
                         [](int x, int y) {
                             return x == y ? Rgba{10, 20, 30, 0} : Rgba{uint8_t(x * 9), 20, 30, uint8_t(x * 9 == 10 ? 0 : 255)};
                         },
                         true, 32});
    }
    return cases;
}

class PngKinds : public ::testing::TestWithParam<PngKindCase> {};

// The first wrong pixel stops the case, and its coordinates are printed instead of a flood of
// failures.
TEST_P(PngKinds, DecodeToTheExpectedPixels)
{
    const PngKindCase& c = GetParam();
    const Image img = decodeOk(makePng(c.spec), "png");
    ASSERT_EQ(img.width(), c.spec.width);
    ASSERT_EQ(img.height(), c.spec.height);
    EXPECT_EQ(img.hasAlpha(), c.hasAlpha);
    EXPECT_EQ(img.bitsPerPixel(), c.bitsPerPixel);
    // Each pixel is compared as a whole Rgba, so alpha counts exactly as much as colour.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_EQ(img.pixel(x, y), c.expected(x, y)) << "at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Kinds, PngKinds, ::testing::ValuesIn(pngKinds()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- JPEG kinds made with libjpeg ------------------------------------------------------------

// Test inputs are valid, so libjpeg's default error handler (which exits) never fires.

TEST(JpegCodec, GreyDecodesAsEightBitGrey)
{
    // A horizontal ramp from 0 up to 39*6 = 234 that repeats on every row. The 4-level tolerance
    // below allows for JPEG loss.
    Bytes grey(40 * 24);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = uint8_t((i % 40) * 6);
    const Image img = decodeOk(makeJpeg(40, 24, JCS_GRAYSCALE, 1, grey, false), "jpg");
    EXPECT_EQ(img.bitsPerPixel(), 8);
    for (int x = 0; x < 40; ++x) {
        const Rgba p = img.pixel(x, 10);
        EXPECT_EQ(p.r, p.g);
        EXPECT_EQ(p.g, p.b);
        EXPECT_NEAR(p.r, x * 6, 4);
    }
}

TEST(JpegCodec, AdobeCmykBecomesRgb)
{
    // Left half red, right half blue, stored with Adobe's inverted inks (255 = no ink).
    const int w = 32, h = 16;
    Bytes cmyk(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &cmyk[(size_t(y) * w + x) * 4];
            const bool red = x < w / 2;
            p[0] = red ? 255 : 0;    // cyan: none for red, full for blue
            p[1] = 0;                // magenta: full in both
            p[2] = red ? 0 : 255;    // yellow: full for red, none for blue
            p[3] = 255;              // no black
        }
    const Image img = decodeOk(makeJpeg(w, h, JCS_CMYK, 4, cmyk, false), "jpg");
    // The samples at x=4 and x=27 are well inside each half, away from the 8-pixel blocks that
    // straddle the colour edge at x=16.
    const Rgba left = img.pixel(4, 8), right = img.pixel(w - 5, 8);
    EXPECT_GT(left.r, 230);
    EXPECT_LT(left.g, 25);
    EXPECT_LT(left.b, 25);
    EXPECT_LT(right.r, 25);
    EXPECT_LT(right.g, 25);
    EXPECT_GT(right.b, 230);
}

TEST(JpegCodec, ProgressiveDecodesLikeBaseline)
{
    // The same interleaved RGB bytes feed both libjpeg encodes, so only the scan layout differs
    // between the two files.
    const Image photo = photoImage(50, 34);
    Bytes rgb;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            const Rgba p = photo.pixel(x, y);
            rgb.insert(rgb.end(), {p.r, p.g, p.b});
        }
    // The last argument to makeJpeg is the only difference between the two files. The first decode
    // must agree with the second to within one level on average.
    const Image baseline = decodeOk(makeJpeg(50, 34, JCS_RGB, 3, rgb, false), "jpg");
    const Image progressive = decodeOk(makeJpeg(50, 34, JCS_RGB, 3, rgb, true), "jpg");
    EXPECT_LT(meanAbsDiff(baseline, progressive), 1.0);
    EXPECT_LT(meanAbsDiff(photo, progressive), 3.0);
}

// ---- EXIF orientation ------------------------------------------------------------------------



class ExifOrientation : public ::testing::TestWithParam<bool> {};

// GetParam chooses the byte order of the EXIF block, as the instantiation names below show. The
// orientation must be read correctly in both orders.
TEST_P(ExifOrientation, SixTurnsAFourByTwoPhotoUpright)
{
    // Left half red, right half blue; orientation 6 means "turn 90 degrees clockwise to view".
    Image img(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            img.setPixel(x, y, x < 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255});
    Bytes plain;
    // Quality 100 keeps the two colours close to pure, so the 150 thresholds below only fail if
    // the image is turned the wrong way.
    ASSERT_TRUE(codecs::encodeJpeg(img, plain, 100));
    // Another entry comes before the 0x0112 entry, so the parser has to step over it rather than
    // read only the first entry.
    const Bytes tagged = withApp1(plain, exifPayload(GetParam(), {{0x010F, 2, 1, 0}, {0x0112, 3, 1, 6}}));

    const Image upright = decodeOk(tagged, "jpg");
    ASSERT_EQ(upright.width(), 2);
    ASSERT_EQ(upright.height(), 4);
    EXPECT_GT(upright.pixel(0, 0).r, 150);  // the left (red) side is now on top
    EXPECT_GT(upright.pixel(1, 3).b, 150);

    // With the first ReadOptions field set to false, the reader must leave the picture as stored,
    // 4 wide and 2 high.
    const Image asStored = decodeOk(tagged, "jpg", ReadOptions{false});
    EXPECT_EQ(asStored.width(), 4);
    EXPECT_EQ(asStored.height(), 2);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ExifOrientation, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

// exifOrientation returns 1 for every payload it cannot trust, and 8 here only for the intact one.
// Each bad case below must degrade to 1 instead of reading out of bounds.
TEST(ExifParser, DamagedOrMisleadingSegmentsGiveOne)
{
    const Bytes good = exifPayload(false, {{0x0112, 3, 1, 8}});
    ASSERT_EQ(codecs::exifOrientation(good), 8);
    struct Case {
        const char* name;
        Bytes payload;
    };
    Bytes badCount = exifPayload(false, {{0x010F, 2, 1, 0}});
    badCount[6 + 8] = 0xFF;  // claims 255 entries; the Orientation would lie past the end
    Bytes badOffset = good;
    badOffset[6 + 4] = 0xF0;  // IFD0 beyond the segment
    Bytes noIdentifier = good;
    noIdentifier[0] = 'X';
    // The first cut keeps the 6 bytes before the header, the 8-byte header, the 2-byte entry count
    // and only 6 bytes of a 12-byte entry. A value of 9 is outside orientations 1 to 8. Type 4
    // instead of 3 changes how the value would be read.
    const Case cases[] = {
        {"cut inside the entry", Bytes(good.begin(), good.begin() + 6 + 8 + 2 + 6)},
        {"entry count past the end", badCount},
        {"IFD offset past the end", badOffset},
        {"not EXIF", noIdentifier},
        {"value out of range", exifPayload(true, {{0x0112, 3, 1, 9}})},
        {"wrong type", exifPayload(false, {{0x0112, 4, 1, 6}})},
        {"header only", Bytes(good.begin(), good.begin() + 8)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codecs::exifOrientation(c.payload), 1) << c.name;
}

// ---- TIFF kinds made with libtiff ------------------------------------------------------------

struct TiffSpec {
    // By default an 11 by 7, 8-bit RGB image in strips, top-left orientation, with no extra
    // sample.
    int width = 11, height = 7;
    uint16_t bits = 8, spp = 3, photometric = PHOTOMETRIC_RGB, orientation = ORIENTATION_TOPLEFT;
    bool tiled = false;
    // When nonzero, exactly one EXTRASAMPLES entry is written. It describes the last sample of
    // each pixel.
    uint16_t extra = 0;  // EXTRASAMPLE_* of a 4th/2nd sample, 0 for none
    std::function<std::vector<unsigned>(int x, int y)> samples;
};

// libtiff writes to a named file here, so the TIFF goes to a temporary path, is read back into
// memory and then deleted.
Bytes makeTiff(const TiffSpec& spec)
{
    // The process id keeps test processes running at the same time apart. Within one process,
    // every call reuses the same path.
    const std::string path = (fs::temp_directory_path() / ("mw_codec_tiff_" + std::to_string(::getpid()) + ".tif")).string();
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    if (!tif)
        return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(spec.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(spec.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, spec.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spec.spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spec.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, spec.orientation);
    // The EXTRASAMPLES tag takes a count followed by an array, so even a single value goes through
    // a one-element array.
    if (spec.extra) {
        const uint16_t extra[1] = {spec.extra};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // Colour map entries are 16-bit. i*257 reduces to exactly i in 8 bits, so the Palette case can
    // expect red i and green 255-i exactly.
    if (spec.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> r(256), g(256), b(256);
        for (int i = 0; i < 256; ++i) {
            r[size_t(i)] = uint16_t(i * 257);
            g[size_t(i)] = uint16_t((255 - i) * 257);
            b[size_t(i)] = 0x8080;
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    // Packs count pixels starting at column x0. Coordinates are clamped to the last column and
    // row, so tile padding beyond the image repeats edge pixels and the samples callback never
    // sees an out-of-range position.
    auto packRow = [&](int y, int x0, int count, Bytes& out) {
        size_t bit = 0;
        out.assign((size_t(count) * spec.spp * spec.bits + 7) / 8, 0);
        for (int x = x0; x < x0 + count; ++x)
            for (unsigned v : spec.samples(std::min(x, spec.width - 1), std::min(y, spec.height - 1))) {
                if (spec.bits == 16) {
                    out[bit / 8] = uint8_t(v);  // native (little-endian) order
                    out[bit / 8 + 1] = uint8_t(v >> 8);
                } else {
                    out[bit / 8] |= uint8_t(v << (8 - spec.bits - bit % 8));
                }
                bit += spec.bits;
            }
    };
    Bytes row;
    // Tiles are fixed at 16 by 16, so the 20 by 18 tiled case writes a 2 by 2 grid. Each tile's 16
    // packed rows are joined into one buffer before TIFFWriteTile.
    if (spec.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
        Bytes tile;
        // Every tile is written whole, even past the image edge, because TIFFWriteTile expects a
        // full tile of data.
        for (int ty = 0; ty < spec.height; ty += 16)
            for (int tx = 0; tx < spec.width; tx += 16) {
                tile.clear();
                for (int y = ty; y < ty + 16; ++y) {
                    packRow(y, tx, 16, row);
                    tile.insert(tile.end(), row.begin(), row.end());
                }
                TIFFWriteTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0);
            }
    } else {
        for (int y = 0; y < spec.height; ++y) {
            packRow(y, 0, spec.width, row);
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        }
    }
    // Closing flushes the directory to disk, so the file can only be read back after this call.
    TIFFClose(tif);
    Bytes bytes = readFileBytes(path);
    fs::remove(path);
    return bytes;
}

// tolerance applies to red, green and blue only. Alpha is always compared exactly.
struct TiffKindCase {
    const char* name;
    TiffSpec spec;
    std::function<Rgba(int x, int y)> expected;
    bool hasAlpha;
    int bitsPerPixel;
    int tolerance;
};
void PrintTo(const TiffKindCase& c, std::ostream* os) { *os << c.name; }

std::vector<TiffKindCase> tiffKinds()
{
    std::vector<TiffKindCase> cases;
    // The 0xFFFF blue must reduce to 255. The tolerance of 1 allows for any rounding in the 16 to
    // 8 bit reduction.
    TiffSpec rgb16;
    rgb16.bits = 16;
    rgb16.samples = [](int x, int y) { return std::vector<unsigned>{unsigned(x * 20) * 257, unsigned(y * 30) * 257, 0xFFFFu}; };
    cases.push_back({"Rgb16Bit", rgb16, [](int x, int y) { return Rgba{uint8_t(x * 20), uint8_t(y * 30), 255, 255}; }, false, 24, 1});

    // Indices reach 10*20 + 6 = 206, within the 256-entry map. The expected colour comes straight
    // from how makeTiff fills the map.
    TiffSpec palette;
    palette.spp = 1;
    palette.photometric = PHOTOMETRIC_PALETTE;
    palette.samples = [](int x, int y) { return std::vector<unsigned>{unsigned(x * 20 + y)}; };
    cases.push_back({"Palette", palette, [](int x, int y) {
                         const int i = x * 20 + y;
                         return Rgba{uint8_t(i), uint8_t(255 - i), 0x80, 255};
                     }, false, 8, 0});

    // With MINISWHITE a sample of 1 means black and 0 means white, the reverse of the usual grey
    // sense.
    TiffSpec bilevel;
    bilevel.spp = 1;
    bilevel.bits = 1;
    bilevel.photometric = PHOTOMETRIC_MINISWHITE;
    bilevel.samples = [](int x, int y) { return std::vector<unsigned>{unsigned((x + y) % 2)}; };
    cases.push_back({"BilevelMinIsWhite", bilevel, [](int x, int y) {
                         const uint8_t v = (x + y) % 2 ? 0 : 255;
                         return Rgba{v, v, v, 255};
                     }, false, 1, 0});

    // Grey with unassociated alpha as a second sample must expand to RGBA with exact alpha: x*23
    // reaches 230 and y*40 reaches 240.
    TiffSpec greyAlpha;
    greyAlpha.spp = 2;
    greyAlpha.photometric = PHOTOMETRIC_MINISBLACK;
    greyAlpha.extra = EXTRASAMPLE_UNASSALPHA;
    greyAlpha.samples = [](int x, int y) { return std::vector<unsigned>{unsigned(x * 23), unsigned(y * 40)}; };
    cases.push_back({"GreyUnassociatedAlpha", greyAlpha, [](int x, int y) {
                         return Rgba{uint8_t(x * 23), uint8_t(x * 23), uint8_t(x * 23), uint8_t(y * 40)};
                     }, true, 32, 0});

    // Tiles go through the library's RGBA path, which premultiplies; colour comes back to
    // within rounding where alpha is not tiny.
    TiffSpec tiled;
    // Alpha runs from 128 to 128 + 19*6 = 242, never small, so un-premultiplying after the RGBA
    // path stays within the tolerance of 1.
    tiled.spp = 4;
    tiled.tiled = true;
    tiled.extra = EXTRASAMPLE_UNASSALPHA;
    tiled.width = 20;
    tiled.height = 18;
    tiled.samples = [](int x, int y) {
        return std::vector<unsigned>{unsigned(x * 12), unsigned(y * 14), 200u, unsigned(128 + x * 6)};
    };
    cases.push_back({"TiledRgbaUnassociated", tiled, [](int x, int y) {
                         return Rgba{uint8_t(x * 12), uint8_t(y * 14), 200, uint8_t(128 + x * 6)};
                     }, true, 32, 1});
    return cases;
}

class TiffKinds : public ::testing::TestWithParam<TiffKindCase> {};

// The same checks as the PNG kinds, except that colour may differ by the case's tolerance.
TEST_P(TiffKinds, DecodeToTheExpectedPixels)
{
    const TiffKindCase& c = GetParam();
    const Image img = decodeOk(makeTiff(c.spec), "tif");
    ASSERT_EQ(img.width(), c.spec.width);
    ASSERT_EQ(img.height(), c.spec.height);
    EXPECT_EQ(img.hasAlpha(), c.hasAlpha);
    EXPECT_EQ(img.bitsPerPixel(), c.bitsPerPixel);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const Rgba got = img.pixel(x, y), want = c.expected(x, y);
            ASSERT_NEAR(got.r, want.r, c.tolerance) << "at " << x << "," << y;
            ASSERT_NEAR(got.g, want.g, c.tolerance) << "at " << x << "," << y;
            ASSERT_NEAR(got.b, want.b, c.tolerance) << "at " << x << "," << y;
            // Alpha is compared exactly even in the premultiplied tiled case, because the
            // tolerance is meant only for colour rounding.
            ASSERT_EQ(got.a, want.a) << "at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TiffKinds, ::testing::ValuesIn(tiffKinds()),
                         [](const auto& info) { return std::string(info.param.name); });

// The samples ignore y: the left two columns are red and the right two blue. Turning a 4 by 2
// picture must therefore put red at the top-left and blue at the bottom-right of a 2 by 4 result.
TEST(TiffCodec, OrientationTagTurnsThePicture)
{
    TiffSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.orientation = ORIENTATION_RIGHTTOP;  // 6
    spec.samples = [](int x, int) { return x < 2 ? std::vector<unsigned>{255, 0, 0} : std::vector<unsigned>{0, 0, 255}; };
    const Bytes file = makeTiff(spec);
    const Image upright = decodeOk(file, "tif");
    ASSERT_EQ(upright.width(), 2);
    ASSERT_EQ(upright.height(), 4);
    EXPECT_EQ(upright.pixel(0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(upright.pixel(1, 3), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(decodeOk(file, "tif", ReadOptions{false}).width(), 4);
}

// ---- JPEG 2000 with sub-sampled chroma, made with OpenJPEG ---------------------------------

struct OpjSink {
    // Bytes grows on demand, and pos is the current write position, which OpenJPEG's seek and skip
    // callbacks can move.
    Bytes bytes;
    size_t pos = 0;
};

// Writes at pos rather than appending, and grows the buffer when a write passes the end, so data
// written after a seek lands in the right place.
extern "C" OPJ_SIZE_T testOpjWrite(void* buf, OPJ_SIZE_T n, void* user)
{
    auto* s = static_cast<OpjSink*>(user);
    if (s->pos + n > s->bytes.size())
        s->bytes.resize(s->pos + n);
    std::memcpy(s->bytes.data() + s->pos, buf, n);
    s->pos += n;
    return n;
}
// Only moves the cursor. Any gap is zero-filled by the next write's resize.
extern "C" OPJ_OFF_T testOpjSkip(OPJ_OFF_T n, void* user)
{
    static_cast<OpjSink*>(user)->pos += size_t(n);
    return n;
}
// Seeking never fails here. The next write grows the buffer if the target lies beyond its end.
extern "C" OPJ_BOOL testOpjSeek(OPJ_OFF_T to, void* user)
{
    static_cast<OpjSink*>(user)->pos = size_t(to);
    return OPJ_TRUE;
}

// 16 x 12 YCbCr with Cb and Cr at half resolution both ways: grey on the left, Cr raised
// (red) on the right half.
Bytes makeSubsampledJ2k(bool fileFormat)
{
    // Zeroing the parameters leaves every field not set in the loop at zero.
    opj_image_cmptparm_t cp[3];
    std::memset(cp, 0, sizeof cp);
    for (int c = 0; c < 3; ++c) {
        // The luma component has step 1, and both chroma components step 2 each way. Their 8 by 6
        // size is half of 16 by 12.
        cp[c].dx = cp[c].dy = c == 0 ? 1 : 2;
        cp[c].w = c == 0 ? 16 : 8;
        cp[c].h = c == 0 ? 12 : 6;
        cp[c].prec = 8;
    }
    // Setting the image bounds after creation matches the 16 by 12 luma grid.
    opj_image_t* image = opj_image_create(3, cp, OPJ_CLRSPC_SYCC);
    image->x0 = image->y0 = 0;
    image->x1 = 16;
    image->y1 = 12;
    // Luma is a flat 100 everywhere, so every output difference comes from chroma.
    for (int i = 0; i < 16 * 12; ++i)
        image->comps[0].data[i] = 100;
    // Chroma data is row-major with 8 samples per row. Cr becomes 200 from chroma column 4 on,
    // which covers full-resolution columns 8 to 15.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            image->comps[1].data[y * 8 + x] = 128;
            image->comps[2].data[y * 8 + x] = x < 4 ? 128 : 200;
        }
    // A single layer with rate 0 asks OpenJPEG for no rate limit. numresolution 2 suits the small
    // 8 by 6 chroma planes.
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    params.tcp_rates[0] = 0;
    params.cp_disto_alloc = 1;
    params.numresolution = 2;
    // The component transform is off, so the stored components stay the YCbCr given above. The
    // reader has to do the colour conversion itself.
    params.tcp_mct = 0;
    opj_codec_t* codec = opj_create_compress(fileFormat ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    OpjSink out;
    // OPJ_FALSE makes this an output stream, and the writes go through the callbacks into OpjSink.
    opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
    opj_stream_set_user_data(stream, &out, nullptr);
    opj_stream_set_write_function(stream, testOpjWrite);
    opj_stream_set_skip_function(stream, testOpjSkip);
    opj_stream_set_seek_function(stream, testOpjSeek);
    // The && chain stops at the first failing step, and ok records whether all four steps
    // succeeded.
    const bool ok = opj_setup_encoder(codec, &params, image) && opj_start_compress(codec, image, stream) &&
                    opj_encode(codec, stream) && opj_end_compress(codec, stream);
    EXPECT_TRUE(ok);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return out.bytes;
}

class Jp2Subsampled : public ::testing::TestWithParam<const char*> {};

// Both containers carry the same component data, so both must decode to the same pixels.
TEST_P(Jp2Subsampled, ChromaIsUpsampledAndConverted)
{
    const std::string ext = GetParam();
    const Image img = decodeOk(makeSubsampledJ2k(ext == "jp2"), ext);
    ASSERT_EQ(img.width(), 16);
    ASSERT_EQ(img.height(), 12);
    // On the left, neutral chroma (128, 128) must leave grey 100 exactly in every channel.
    EXPECT_EQ(img.pixel(2, 5), (Rgba{100, 100, 100, 255}));
    // Cr 200 is 72 over neutral: red gains 1.402 * 72, green loses 0.714 * 72.
    const Rgba right = img.pixel(13, 5);
    EXPECT_NEAR(right.r, 201, 1);
    EXPECT_NEAR(right.g, 49, 1);
    EXPECT_EQ(right.b, 100);
}

// A .jp2 says YCbCr in its colour box; a bare code stream is recognised by its sampling.
INSTANTIATE_TEST_SUITE_P(Containers, Jp2Subsampled, ::testing::Values("jp2", "j2k"));

// ---- GIF kinds made with giflib --------------------------------------------------------------

extern "C" int testGifWrite(GifFileType* gif, const GifByteType* data, int n)
{
    // UserData holds the pointer passed as EGifOpen's first argument, here the output Bytes.
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// A 4-colour GIF on a screen larger than its frame, optionally interlaced and with index 3
// transparent. Pixel index = (x + 2y) % 4 within the frame.
Bytes makeGif(int screenW, int screenH, int left, int top, int w, int h, bool interlaced, bool transparent)
{
    // giflib error codes are stored in err but not checked. The parameterised test checks the
    // decoded pixels instead.
    Bytes out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, testGifWrite, &err);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Requesting version 89a lets the graphics control extension below be written.
    EGifSetGifVersion(gif, true);
    // The frame's own position and size may differ from this logical screen, which is what the GIF
    // kinds exercise.
    EGifPutScreenDesc(gif, screenW, screenH, 2, 0, map);
    // The graphics control block's flags byte turns on its transparency flag, and its last byte
    // names index 3 as transparent.
    if (transparent) {
        const GifByteType gce[4] = {0x01, 0, 0, 3};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    }
    EGifPutImageDesc(gif, left, top, w, h, interlaced, nullptr);
    // EGifPutLine takes lines in file order. For an interlaced frame the rows are listed pass by
    // pass. For h=11: 0,8, then 4, then 2,6,10, then 1,3,5,7,9.
    std::vector<int> order;
    if (interlaced) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < h; y += step[pass])
                order.push_back(y);
    } else {
        for (int y = 0; y < h; ++y)
            order.push_back(y);
    }
    // Each line's indices use the true row y, not its position in the file, so the decoder must
    // put interlaced rows back in place.
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    for (int y : order) {
        for (int x = 0; x < w; ++x)
            line[size_t(x)] = GifPixelType((x + 2 * y) % 4);
        EGifPutLine(gif, line.data(), w);
    }
    GifFreeMapObject(map);
    EGifCloseFile(gif, &err);
    return out;
}

// The screen size, frame rectangle and flags go straight to makeGif. expectAlpha says whether the
// decoded picture must report alpha.
struct GifKindCase {
    const char* name;
    int screenW, screenH, left, top, w, h;
    bool interlaced, transparent;
    bool expectAlpha;
};
void PrintTo(const GifKindCase& c, std::ostream* os) { *os << c.name; }

class GifKinds : public ::testing::TestWithParam<GifKindCase> {};

// The decoded image is always the size of the logical screen. Frame pixels are placed at their
// offset, and everything the frame leaves uncovered must be transparent.
TEST_P(GifKinds, FirstFrameIsComposedOnTheScreen)
{
    const GifKindCase& c = GetParam();
    const Image img = decodeOk(makeGif(c.screenW, c.screenH, c.left, c.top, c.w, c.h, c.interlaced, c.transparent), "gif");
    ASSERT_EQ(img.width(), c.screenW);
    ASSERT_EQ(img.height(), c.screenH);
    EXPECT_EQ(img.hasAlpha(), c.expectAlpha);
    EXPECT_EQ(img.bitsPerPixel(), 8);
    const Rgba colours[4] = {{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // Pixels of an overhanging frame that fall outside the screen are never checked,
            // because the loop only covers the screen.
            const bool inside = x >= c.left && x < c.left + c.w && y >= c.top && y < c.top + c.h;
            const int index = inside ? (x - c.left + 2 * (y - c.top)) % 4 : -1;
            // Uncovered screen pixels and index 3 of a transparent GIF are checked for alpha 0
            // only, so their RGB is left unchecked.
            if (index < 0 || (c.transparent && index == 3))
                ASSERT_EQ(img.pixel(x, y).a, 0) << "at " << x << "," << y;
            else
                ASSERT_EQ(img.pixel(x, y), colours[index]) << "at " << x << "," << y;
        }
}

// FrameOverhangingScreen places a 13 by 11 frame at (4, 3) on a 10 by 8 screen. The reader must
// clip it and still mark the uncovered top and left strips transparent.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GifKinds,
    ::testing::Values(GifKindCase{"WholeScreen", 13, 11, 0, 0, 13, 11, false, false, false},
                      GifKindCase{"Interlaced", 13, 11, 0, 0, 13, 11, true, false, false},
                      GifKindCase{"TransparentIndex", 13, 11, 0, 0, 13, 11, false, true, true},
                      GifKindCase{"FrameInsideScreen", 20, 15, 3, 2, 13, 11, true, false, true},
                      GifKindCase{"FrameOverhangingScreen", 10, 8, 4, 3, 13, 11, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- failure modes ---------------------------------------------------------------------------

// Finds the first chunk of the given type in a PNG; returns its data offset.
size_t pngChunk(const Bytes& png, const char* type)
{
    // Starts after the 8-byte signature. Each chunk is a 4-byte big-endian length, a 4-byte type,
    // the data and a 4-byte CRC, hence the step of 12 + len.
    size_t pos = 8;
    // Stops when a full length and type can no longer be read.
    while (pos + 8 <= png.size()) {
        const size_t len = size_t(png[pos]) << 24 | size_t(png[pos + 1]) << 16 | size_t(png[pos + 2]) << 8 | png[pos + 3];
        if (std::memcmp(&png[pos + 4], type, 4) == 0)
            return pos + 8;
        pos += 12 + len;
    }
    // Records a failure and returns 0, so the caller would damage the signature instead of a
    // chunk.
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

struct DamageCase {
    const char* name;
    const char* ext;
    std::function<Bytes()> make;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// For example, a 1000-byte file cut to 0.05 keeps 50 bytes.
Bytes cut(Bytes b, double keep)
{
    b.resize(size_t(double(b.size()) * keep));
    return b;
}

std::vector<DamageCase> damageCases()
{
    // The lossless and lossy files are made by the program's own encoders from one 64 by 48 photo.
    // The damage is then applied, so every failure comes from the damage and not from an unusual
    // writer. Other cases build short files directly from bytes.
    auto photoFile = [](const char* ext) { return encodeOk(photoImage(64, 48), ext); };
    return {
        {"PngBadCrcInImageData", "png", [=] {
             Bytes b = photoFile("png");
             // Flipping one byte inside the IDAT data breaks that chunk's CRC and most likely its
             // compressed stream.
             b[pngChunk(b, "IDAT") + 20] ^= 0x55;
             return b;
         }},
        {"PngCutInHalf", "png", [=] { return cut(photoFile("png"), 0.5); }},
        {"PngGarbageAfterSignature", "png", [=] {
             // Only the signature survives. Everything after it is a deterministic byte pattern.
             Bytes b = photoFile("png");
             for (size_t i = 8; i < b.size(); ++i)
                 b[i] = uint8_t(i * 7);
             return b;
         }},
        {"JpegCutInHalf", "jpg", [=] { return cut(photoFile("jpg"), 0.5); }},
        {"JpegHeaderOnly", "jpg", [=] { return cut(photoFile("jpg"), 0.05); }},
        {"JpegGarbageAfterSoi", "jpg", [] { return Bytes{0xFF, 0xD8, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A}; }},
        {"JpegOfAbsurdSize", "jpg", [=] {
             // In a baseline frame header, the marker is followed by a 2-byte length and a 1-byte
             // precision. Offsets i+5 to i+8 are therefore height and width, both set to 65535.
             Bytes b = photoFile("jpg");
             for (size_t i = 2; i + 8 < b.size(); ++i)
                 if (b[i] == 0xFF && b[i + 1] == 0xC0) {  // baseline frame header: height, width
                     b[i + 5] = b[i + 6] = b[i + 7] = b[i + 8] = 0xFF;
                     break;
                 }
             return b;
         }},
        {"Jp2CutInHalf", "jp2", [=] { return cut(photoFile("jp2"), 0.5); }},
        {"J2kCutInHalf", "j2k", [=] { return cut(photoFile("j2k"), 0.5); }},
        {"TiffCutInHalf", "tif", [=] { return cut(photoFile("tif"), 0.5); }},
        {"TiffBadFirstDirectory", "tif", [] { return Bytes{'I', 'I', 42, 0, 0xF0, 0xFF, 0, 0, 1, 2, 3, 4}; }},
        {"GifCutInHalf", "gif", [=] { return cut(photoFile("gif"), 0.5); }},
        {"GifWithoutImage", "gif", [] {
             // The 4 by 4 frame is built only to borrow a valid header and colour table.
             // Everything after them is replaced by the trailer.
             Bytes b = makeGif(4, 4, 0, 0, 4, 4, false, false);
             const size_t descriptor = 13 + 4 * 3;  // header, screen, 4-entry colour table
             b.resize(descriptor);
             b.push_back(0x3B);  // trailer straight away
             return b;
         }},
        {"WebpCutInHalf", "webp", [] {
             // The WebP input is a file from the test data directory, cut in half like the others.
             const Bytes good = readFileBytes(std::string(MW_TEST_DATA_DIR) + "/robustness/tiny.webp");
             return cut(good, 0.5);
         }},
    };
}

class DamagedFiles : public ::testing::TestWithParam<DamageCase> {};

// Every damaged file must fail with a non-empty reason and leave the output image empty.
TEST_P(DamagedFiles, FailWithAReason)
{
    const Bytes data = GetParam().make();
    Image img;
    // img starts empty, so isEmpty afterwards shows that the decoder did not assign a partial
    // picture.
    Status st = decodeImage(data, GetParam().ext, img);
    EXPECT_FALSE(st);
    EXPECT_FALSE(st.reason().empty());
    EXPECT_TRUE(img.isEmpty()) << "a failed read must leave the output alone";
    // rfind with position 0 only matches at the start, so this checks that JPEG reasons begin with
    // the "JPEG: " prefix.
    if (std::string(GetParam().ext) == "jpg") {
        EXPECT_EQ(st.reason().rfind("JPEG: ", 0), 0u) << st.reason();
    }
}

// 65535 pixels is wider than the JPEG encoder accepts, so the write fails. The reason must still
// carry the format prefix.
TEST(JpegCodec, EveryEncodeFailureNamesTheFormat)
{
    Bytes out;
    // A 65535 by 1 RGB image is allocated only to be refused.
    const Status tooWide = encodeImage(Image(65535, 1, false), "jpg", out);
    EXPECT_FALSE(tooWide);
    EXPECT_EQ(tooWide.reason().rfind("JPEG: ", 0), 0u) << tooWide.reason();
}

// Case names come from the DamageCase name fields, so each must be a unique identifier.
INSTANTIATE_TEST_SUITE_P(Formats, DamagedFiles, ::testing::ValuesIn(damageCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Relies on the program's PNG writer putting IHDR first, as the format requires.
TEST(PngCodec, ProgramWrittenFileReadsBackWithItsAlphaFlag)
{
    // Opaque images are written without an alpha channel; transparent ones keep it.
    const Bytes opaque = encodeOk(patternImage(8, 8, false), "png");
    const Bytes clear = encodeOk(patternImage(8, 8, true), "png");
    // Byte 25 is the 8-byte signature, then IHDR's 4-byte length and 4-byte type, then 9 bytes
    // into its data: width 4, height 4, bit depth 1. That lands on the colour type.
    EXPECT_EQ(opaque[8 + 8 + 9], PNG_COLOR_TYPE_RGB);  // IHDR colour type byte
    EXPECT_EQ(clear[8 + 8 + 9], PNG_COLOR_TYPE_RGB_ALPHA);
}

} // namespace
} // namespace mw
