// The Photoshop reader: the merged picture of every layout it takes, its transparency and
// profile, files written by ImageMagick, and the files it must refuse with a reason.
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "imaging/photo_metadata.h"
#include "support/icc_fixtures.h"
#include "support/psd_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace mw {
namespace {

using Bytes = std::vector<uint8_t>;
using Plane = std::vector<uint16_t>;

// Every picture built in this file is 23 × 11, and the layout test compares each of its 253
// pixels.
constexpr int kW = 23, kH = 11;

// A plane whose samples differ from pixel to pixel, with runs PackBits shortens.
Plane plane(int seed, int maxValue = 255)
{
    // The first six columns of every row share one value, (seed × 37) mod (maxValue + 1), giving
    // PackBits a run; the rest varies per pixel. Seed 1 gives 37 there; with maxValue 1 every
    // sample is 0 or 1.
    Plane p;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p.push_back(uint16_t(x < 6 ? (seed * 37) % (maxValue + 1) : ((x * 13 + y * 29 + seed * 71) * 7) % (maxValue + 1)));
    return p;
}

// 16-bit samples near v * 257, which reduce to v.
Plane wide(const Plane& eight)
{
    // v × 257 spreads 0..255 over 0..65535; the ±100 offset stays within half a step (128.5), so
    // reducing to 8 bits still gives v, e.g. v = 1 gives 357, 357 / 257 ≈ 1.39, back to 1. 0 and
    // 255 get no offset, which would wrap past either end.
    Plane p;
    for (uint16_t v : eight)
        p.push_back(uint16_t(v * 257 + (v == 0 || v == 255 ? 0 : v & 1 ? 100 : -100)));
    return p;
}

// mode is the colour mode as the switch below reads it: 0 bitmap, 1 grey, 2 indexed, 3 RGB, 4
// CMYK; compression 0 is raw and 1 PackBits, as the case names show.
struct LayoutCase {
    const char* name;
    int mode, depth, compression;
    int channels;    // planes in the file
    int layerCount;  // negative: the first extra plane is transparency
    bool psb;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class PsdLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PsdLayoutTest, DecodesTheMergedPicture)
{
    const LayoutCase c = GetParam();
    mwtest::PsdSpec s;
    s.psb = c.psb;
    s.mode = c.mode;
    s.depth = c.depth;
    s.width = kW;
    s.height = kH;
    s.compression = c.compression;
    s.layerCount = c.layerCount;
    std::vector<Plane> eight;
    for (int i = 0; i < c.channels; ++i) {
        // eight keeps the expected 8-bit samples while the file gets the 16-bit ones when depth is
        // 16; bitmap planes hold only 0 and 1.
        eight.push_back(plane(i + 1, c.mode == 0 ? 1 : 255));
        s.channels.push_back(c.depth == 16 ? wide(eight.back()) : eight.back());
    }
    // 768 bytes: 256 reds, then 256 greens, then 256 blues, as the indexing at 256 and 512 below
    // reads them.
    if (c.mode == 2)
        for (int i = 0; i < 768; ++i)
            s.palette.push_back(uint8_t(i * 5 + i / 256));

    Image img;
    const Status st = decodeImage(mwtest::makePsd(s), c.psb ? "psb" : "psd", img);
    ASSERT_TRUE(st) << st.reason();
    ASSERT_EQ(img.width(), kW);
    ASSERT_EQ(img.height(), kH);
    // Colour planes per mode; any plane past them is transparency only when layerCount is
    // negative, so rgb_with_selection keeps four planes yet no alpha.
    const int colours = c.mode == 3 ? 3 : c.mode == 4 ? 4 : 1;
    const bool alpha = c.layerCount < 0 && c.channels > colours;
    EXPECT_EQ(img.hasAlpha(), alpha);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const size_t i = size_t(y) * kW + size_t(x);
            Rgba want{};
            switch (c.mode) {
            case 0: want.r = want.g = want.b = eight[0][i] ? 0 : 255; break;  // a set bit is ink
            case 1: want.r = want.g = want.b = uint8_t(eight[0][i]); break;
            case 2:
                want = Rgba{s.palette[eight[0][i]], s.palette[256 + eight[0][i]], s.palette[512 + eight[0][i]], 255};
                break;
            case 3: want = Rgba{uint8_t(eight[0][i]), uint8_t(eight[1][i]), uint8_t(eight[2][i]), 255}; break;
            }
            // Transparency comes from the first plane after the colour planes.
            want.a = alpha ? uint8_t(eight[size_t(colours)][i]) : 255;
            // The continue skips the whole-pixel comparison, so for cmyka8 the alpha is checked
            // only through hasAlpha above.
            if (c.mode == 4) {
                // Ink is stored subtracted from 255; without a profile no black ink leaves the
                // other three as they are, full black ink gives black.
                const Rgba got = img.pixel(x, y);
                const unsigned k = eight[3][i];
                for (int ch = 0; ch < 3; ++ch) {
                    // Each colour is scaled by the black plane and rounded: stored 200 with k 255
                    // stays 200, with k 0 becomes 0; the tolerance of 1 allows other rounding.
                    const int expect = int((eight[size_t(ch)][i] * k + 127) / 255);
                    EXPECT_NEAR((&got.r)[ch], expect, 1) << x << "," << y;
                }
                continue;
            }
            // ASSERT stops at the first wrong pixel so one broken layout does not flood the
            // output.
            ASSERT_EQ(img.pixel(x, y), want) << c.name << " at " << x << "," << y;
        }
    }
}

// The lambda makes each case's name the test name, so a failure reads as e.g.
// Layouts/PsdLayoutTest.DecodesTheMergedPicture/cmyk8_packbits.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PsdLayoutTest,
    ::testing::Values(LayoutCase{"rgb8_raw", 3, 8, 0, 3, 0, false}, LayoutCase{"rgb8_packbits", 3, 8, 1, 3, 0, false},
                      LayoutCase{"rgb16_raw", 3, 16, 0, 3, 0, false},
                      LayoutCase{"rgb16_packbits", 3, 16, 1, 3, 0, false},
                      LayoutCase{"rgba8_packbits", 3, 8, 1, 4, -1, false},
                      LayoutCase{"rgba16_raw", 3, 16, 0, 4, -2, false},
                      // A fourth plane without a negative layer count is a saved selection, not transparency.
                      LayoutCase{"rgb_with_selection", 3, 8, 1, 4, 1, false},
                      LayoutCase{"grey8_packbits", 1, 8, 1, 1, 0, false}, LayoutCase{"grey16_raw", 1, 16, 0, 1, 0, false},
                      LayoutCase{"grey_alpha", 1, 8, 1, 2, -1, false}, LayoutCase{"cmyk8_packbits", 4, 8, 1, 4, 0, false},
                      LayoutCase{"cmyk16_raw", 4, 16, 0, 4, 0, false}, LayoutCase{"cmyka8", 4, 8, 1, 5, -1, false},
                      LayoutCase{"bitmap", 0, 1, 1, 1, 0, false}, LayoutCase{"indexed", 2, 8, 0, 1, 0, false},
                      LayoutCase{"psb_rgb_packbits", 3, 8, 1, 3, 0, true},
                      LayoutCase{"psb_rgba16", 3, 16, 1, 4, -1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PsdReaderTest, CarriesTheProfileOfAnRgbPicture)
{
    mwtest::PsdSpec s;
    s.width = kW;
    s.height = kH;
    s.channels = {plane(1), plane(2), plane(3)};
    s.icc = mwtest::displayP3Profile();
    const Bytes file = mwtest::makePsd(s);
    // For RGB the embedded profile comes back byte for byte.
    EXPECT_EQ(readPhotoMetadata(file).icc, s.icc);
    // A CMYK profile describes ink, not the RGB the picture is turned into.
    s.mode = 4;
    // A fourth plane so the spec is a complete CMYK layout and only the mode's effect on the
    // profile is tested.
    s.channels.push_back(plane(4));
    EXPECT_TRUE(readPhotoMetadata(mwtest::makePsd(s)).icc.empty());
}

// spoil starts from the valid 23 × 11 RGB spec built in the test and breaks one thing.
struct RefusalCase {
    const char* name;
    void (*spoil)(mwtest::PsdSpec&);
    const char* reason;  // a part of the message
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PsdRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PsdRefusalTest, RefusesWithAReason)
{
    mwtest::PsdSpec s;
    s.width = kW;
    s.height = kH;
    s.channels = {plane(1), plane(2), plane(3)};
    GetParam().spoil(s);
    Image img;
    const Status st = decodeImage(mwtest::makePsd(s), "psd", img);
    ASSERT_FALSE(st);
    EXPECT_NE(st.reason().find(GetParam().reason), std::string::npos) << st.reason();
    // rfind with position 0 is a prefix test: the message must begin with "Photoshop: " or be
    // exactly the truncation message.
    EXPECT_EQ(st.reason().rfind("Photoshop: ", 0) == 0 || st.reason() == "the file is truncated", true) << st.reason();
    // A refused file leaves the output image empty, never partly filled.
    EXPECT_TRUE(img.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, PsdRefusalTest,
    ::testing::Values(
        RefusalCase{"layers_only", [](mwtest::PsdSpec& s) { s.mergedIsReal = false; }, "only its layers"},
        RefusalCase{"no_image_data", [](mwtest::PsdSpec& s) { s.withImageData = false; }, "ends before its merged picture"},
        RefusalCase{"hdr", [](mwtest::PsdSpec& s) { s.depth = 32; }, "32-bit"},
        RefusalCase{"lab", [](mwtest::PsdSpec& s) { s.mode = 9; }, "Lab"},
        RefusalCase{"zip", [](mwtest::PsdSpec& s) { s.compression = 2; }, "ZIP"},
        RefusalCase{"too_few_planes", [](mwtest::PsdSpec& s) { s.channels.resize(2); }, "fewer than"},
        RefusalCase{"indexed_without_table", [](mwtest::PsdSpec& s) { s.mode = 2; s.channels.resize(1); }, "colour table"},
        RefusalCase{"no_channels", [](mwtest::PsdSpec& s) { s.channels.clear(); }, "0 channels"}),
    [](const auto& info) { return std::string(info.param.name); });

// ImageMagick's own PSD writer: the same pixels as the PNG it started from.
TEST(PsdReaderTest, ReadsWhatImageMagickWrites)
{
    // mkdtemp overwrites the XXXXXX in place, so folder holds the real directory afterwards and
    // rmdir below removes it.
    char folder[] = "/tmp/mw_psd_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    for (bool alpha : {false, true}) {
        Image source(kW, kH, alpha);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                source.setPixel(x, y, Rgba{uint8_t(x * 11), uint8_t(y * 23), uint8_t(200 - x * 3), uint8_t(alpha ? 40 + x * 9 : 255)});
        const std::string png = dir + "/in.png", psd = dir + "/out.psd";
        ASSERT_TRUE(writeImage(png, source));
        // The paths are quoted for the shell, and ImageMagick's messages are discarded.
        const std::string cmd = "convert '" + png + "' '" + psd + "' 2>/dev/null";
        // A non-zero exit, as when convert is not installed, stops the test with the hint.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "ImageMagick is needed (scripts/install-deps.sh)";
        Image back;
        const Status st = readImage(psd, back);
        ASSERT_TRUE(st) << st.reason();
        EXPECT_EQ(back.hasAlpha(), alpha);
        // Exact equality, alpha included: the decoded PSD must match the PNG's pixels with no
        // rounding.
        EXPECT_TRUE(back == source) << (alpha ? "with" : "without") << " transparency";
        // Removing both files each round leaves the folder empty so rmdir can delete it.
        std::remove(png.c_str());
        std::remove(psd.c_str());
    }
    rmdir(folder);
}

} // namespace
} // namespace mw
