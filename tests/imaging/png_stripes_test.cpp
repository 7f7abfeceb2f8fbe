// PNG files are written a stripe of rows at a time, the stripes deflated apart (on two cores
// when the worker budget allows) and joined into one stream: pictures of many stripes, with a
// short last one, with and without alpha, at the levels users can choose, decode to exactly
// the pixels written, and the bytes depend neither on the cores nor on file versus memory.
#include "imaging/codecs/codec.h"
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "imaging/parallel.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace mw {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Smooth gradients with noise in them, as photos have, and alpha that varies when asked for.
Image noisyPicture(int w, int h, bool alpha)
{
    Image img(w, h, alpha);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 29);
            img.setPixel(x, y, Rgba{uint8_t(x * 3 + n), uint8_t(y * 2 - n), uint8_t((x ^ y) + n),
                                    uint8_t(alpha ? (x * 7 + y) & 0xff : 255)});
        }
    return img;
}

struct StripeCase {
    const char* name;
    int width, height;
    bool alpha;
    int level;
    int workers;
};
void PrintTo(const StripeCase& c, std::ostream* os) { *os << c.name; }

class PngStripes : public ::testing::TestWithParam<StripeCase> {};

TEST_P(PngStripes, DecodeToThePixelsWritten)
{
    const StripeCase& c = GetParam();
    const Image picture = noisyPicture(c.width, c.height, c.alpha);
    const WorkerBudget budget(c.workers);
    Bytes png;
    ASSERT_TRUE(codecs::encodePng(picture, png, c.level));
    Image back;
    ASSERT_TRUE(decodeImage(png, "png", back));
    ASSERT_EQ(back.width(), c.width);
    ASSERT_EQ(back.height(), c.height);
    EXPECT_EQ(back.hasAlpha(), c.alpha);
    EXPECT_TRUE(back == picture) << "pixels differ";
}

// Our own reader forgives a damaged tail; other programs do not.
TEST_P(PngStripes, EveryChunkHasItsChecksum)
{
    const StripeCase& c = GetParam();
    const WorkerBudget budget(c.workers);
    Bytes png;
    ASSERT_TRUE(codecs::encodePng(noisyPicture(c.width, c.height, c.alpha), png, c.level));
    std::vector<std::string> types;
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 |
                                png[at + 3];
        ASSERT_LE(at + 12 + length, png.size());
        const uint8_t* crcAt = png.data() + at + 8 + length;
        const uint32_t stored = uint32_t(crcAt[0]) << 24 | uint32_t(crcAt[1]) << 16 | uint32_t(crcAt[2]) << 8 | crcAt[3];
        types.emplace_back(reinterpret_cast<const char*>(png.data() + at + 4), 4);
        EXPECT_EQ(stored, uint32_t(crc32(0, png.data() + at + 4, 4 + length))) << types.back();
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types.back(), "IEND");
}

TEST_P(PngStripes, AreTheSameBytesOnOneCoreOrTwoAndOnDisk)
{
    const StripeCase& c = GetParam();
    const Image picture = noisyPicture(c.width, c.height, c.alpha);
    Bytes oneCore, twoCores;
    {
        const WorkerBudget budget(1);
        ASSERT_TRUE(codecs::encodePng(picture, oneCore, c.level));
    }
    {
        const WorkerBudget budget(2);
        ASSERT_TRUE(codecs::encodePng(picture, twoCores, c.level));
    }
    EXPECT_EQ(oneCore, twoCores);

    const fs::path path = fs::path(::testing::TempDir()) / ("mw_png_stripes_" + std::to_string(::getpid()) + ".png");
    WriteOptions options;
    options.pngCompression = c.level;
    ASSERT_TRUE(writeImage(path.string(), picture, options));
    EXPECT_EQ(readFileBytes(path.string()), oneCore);
    fs::remove(path);
}

// 64 rows make a stripe; two are deflated at a time on two cores.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PngStripes,
    ::testing::Values(StripeCase{"OneRow", 9, 1, false, 3, 2},
                      StripeCase{"OneStripeExactly", 21, 64, true, 3, 2},
                      StripeCase{"ShortLastStripe", 37, 150, false, 3, 2},
                      StripeCase{"OddStripeCountWithAlpha", 19, 300, true, 1, 2},
                      StripeCase{"StoredOnly", 33, 129, true, 0, 2},
                      StripeCase{"SmallestOnOneCore", 40, 200, false, 9, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngLevel, ReachesZlib)
{
    // The level reaches zlib: a smooth picture shrinks a great deal at the default level.
    Image smooth(300, 200);
    for (int y = 0; y < smooth.height(); ++y)
        for (int x = 0; x < smooth.width(); ++x)
            smooth.setPixel(x, y, Rgba{uint8_t(x), uint8_t(y), uint8_t(x + y), 255});
    Bytes stored, packed;
    ASSERT_TRUE(encodeImage(smooth, "png", stored, WriteOptions{90, 0}));
    ASSERT_TRUE(encodeImage(smooth, "png", packed));
    EXPECT_GT(stored.size(), size_t(300 * 200 * 3));
    EXPECT_LT(packed.size() * 20, stored.size());
}

} // namespace
} // namespace mw
