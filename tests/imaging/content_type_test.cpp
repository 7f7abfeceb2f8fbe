// Files whose extension names another format than their content: read by what they hold;
// data that no reader recognises keeps the message of the reader its name leads to.
#include "imaging/codecs/codec.h"
#include "imaging/content_type.h"
#include "imaging/image.h"
#include "imaging/image_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace mw {
namespace {

using Bytes = std::vector<uint8_t>;

// Every channel stays within a byte without wrapping (the largest is 10*23 = 230), and
// neighbouring pixels differ, so a shifted or swapped decode shows up in samePixels.
Image sample()
{
    Image img(11, 7);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, Rgba{uint8_t(x * 23), uint8_t(y * 31), uint8_t((x + y) * 13), 255});
    return img;
}

// WebP bytes come from a stored fixture, and every other format is encoded from sample(). A failed
// encode is reported, but its possibly empty bytes are still returned.
Bytes fileOf(const std::string& format)
{
    Bytes out;
    if (format == "webp") {
        out = readFileBytes(std::string(MW_TEST_DATA_DIR) + "/robustness/tiny.webp");
    } else {
        Status st = encodeImage(sample(), format, out);
        EXPECT_TRUE(st) << format << ": " << st.reason();
    }
    return out;
}

// The size check comes first, so memcmp never reads past b when the images differ in size; equal
// sizes make a's byteCount valid for both.
bool samePixels(const Image& a, const Image& b)
{
    return a.width() == b.width() && a.height() == b.height() &&
           std::memcmp(a.data(), b.data(), a.byteCount()) == 0;
}

// Combine pairs every content with every name: 11 × 8 = 88 cases, including matching ones such as
// png named png.
const char* const kContents[] = {"png", "jpg", "gif", "tif", "bmp", "ppm", "pgm", "jp2", "j2k", "dcx", "webp"};
const char* const kNames[] = {"jpg", "png", "bmp", "gif", "tif", "jpeg", "webp", "ppm"};

class WrongExtension : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {};

// Decoding under the content's own name is the reference. Decoding under the other name must also
// succeed and give identical pixels.
TEST_P(WrongExtension, IsReadByItsContent)
{
    const auto [content, name] = GetParam();
    const Bytes bytes = fileOf(content);
    Image byItsOwnName, byTheWrongName;
    ASSERT_TRUE(decodeImage(bytes, content, byItsOwnName));
    const Status st = decodeImage(bytes, name, byTheWrongName);
    ASSERT_TRUE(st) << content << " named ." << name << ": " << st.reason();
    EXPECT_TRUE(samePixels(byItsOwnName, byTheWrongName)) << content << " named ." << name;
}

INSTANTIATE_TEST_SUITE_P(FormatsByNames, WrongExtension,
                         ::testing::Combine(::testing::ValuesIn(kContents), ::testing::ValuesIn(kNames)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_as_" + std::get<1>(info.param);
                         });

TEST(WrongExtension, OpeningAFileOnDiskReadsItsContent)
{
    const std::string dir = ::testing::TempDir() + "/mw_content_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    // A PNG saved under a .jpg name goes through readImage from disk rather than through
    // decodeImage on bytes.
    const std::string path = dir + "/download.jpg";
    writeFileAtomically(path, fileOf("png"));
    Image img;
    const Status st = readImage(path, img);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(st) << st.reason();
    EXPECT_TRUE(samePixels(img, sample()));
}

// What no signature identifies goes to the extension's reader and gets its message.
struct Unrecognised {
    const char* what;
    Bytes bytes;
    const char* name;
    // The reader is called directly to get the failure message that decodeImage must repeat word
    // for word.
    Status (*reader)(codecs::Bytes, Image&, codecs::DecodeExtras&);
};

std::vector<Unrecognised> unrecognised()
{
    // 3000 pseudo-random bytes from a fixed seed, identical on every run; each step is a linear
    // congruential update whose top 8 bits become the byte.
    Bytes garbage(3000);
    uint32_t seed = 7;
    for (auto& v : garbage) {
        seed = seed * 1664525u + 1013904223u;
        v = uint8_t(seed >> 24);
    }
    Bytes words(garbage.size(), 'P');  // starts like no format, not even PNM
    return {
        {"garbage", garbage, "jpg", codecs::decodeJpeg},
        {"garbage", garbage, "png", codecs::decodePng},
        {"garbage", garbage, "bmp", codecs::decodeBmp},
        {"text", words, "tif", codecs::decodeTiff},
        {"a TGA, which has no signature", fileOf("tga"), "png", codecs::decodePng},
        {"a TGA, which has no signature", fileOf("tga"), "gif", codecs::decodeGif},
    };
}

TEST(WrongExtension, UnrecognisedDataGetsTheExtensionReadersMessage)
{
    for (const Unrecognised& u : unrecognised()) {
        Image direct, img;
        codecs::DecodeExtras extras;
        // The direct reader must itself fail, or the comparison below would say nothing.
        const Status expected = u.reader(u.bytes, direct, extras);
        ASSERT_FALSE(expected) << u.what;
        const Status st = decodeImage(u.bytes, u.name, img);
        ASSERT_FALSE(st) << u.what << " named ." << u.name;
        EXPECT_EQ(st.reason(), expected.reason()) << u.what << " named ." << u.name;
        // A failed decode must leave the output image empty.
        EXPECT_TRUE(img.isEmpty());
    }
}

// A prefix alone never identifies a format: "BM", "P6", "GIF8", "II", a RIFF with another form
// type, and JPEG's first two bytes all give "". A full PNM header such as "P6 13 9 255\n" gives
// "pnm".
TEST(ContentExtension, SignaturesNeedMoreThanTheirFirstLetter)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"BM", ""}, {"BMW cars are", ""}, {"P6", ""}, {"Photo", ""}, {"P6 13 9 255\n", "pnm"},
        {"GIF8", ""}, {"II", ""}, {"RIFF\x10\0\0\0WAVE", ""}, {std::string("\xFF\xD8", 2), ""},
    };
    for (const auto& [text, ext] : cases)
        EXPECT_EQ(contentExtension({reinterpret_cast<const uint8_t*>(text.data()), text.size()}), ext) << text;
}

} // namespace
} // namespace mw
