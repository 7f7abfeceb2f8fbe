// The canvas sizes of a HEIF file's grids and overlays, read from the container before the
// decoding library makes them: a file of a few hundred bytes must not get a canvas of
// gigabytes, and a sound one must still decode.
#include "imaging/codecs/heif_canvas.h"
#include "imaging/image_io.h"
#include "support/box_fixtures.h"
#include "support/camera_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mw {
namespace {

using Bytes = std::vector<uint8_t>;

using mwtest::box;
using mwtest::fullBox;
using mwtest::join;
using mwtest::putBe;

enum class Storage { ItemDataBox, FileV0, FileV2WithBaseOffset };

struct Derived {
    const char* type = "iovl";  // or "grid"
    uint32_t width = 64, height = 48;
    bool wideFields = false;
    Storage storage = Storage::ItemDataBox;
    size_t cutDescriptionTo = 0;  // 0: whole
    uint32_t extentLengthExtra = 0;
    unsigned wholeFileExtents = 0;  // instead of the description, this many extents of the whole file
};

// The description an overlay (red background) or a one-tile grid gives of its canvas.
Bytes description(const Derived& d)
{
    Bytes out = {0, uint8_t(d.wideFields ? 1 : 0)};
    if (std::string(d.type) == "grid")
        out.insert(out.end(), {0, 0});
    else
        putBe(out, 0xffff00000000ffffull, 8);
    putBe(out, d.width, d.wideFields ? 4 : 2);
    putBe(out, d.height, d.wideFields ? 4 : 2);
    if (d.cutDescriptionTo)
        out.resize(d.cutDescriptionTo);
    return out;
}

// A file whose primary picture is one derived item, with a 64 x 48 image-size property.
Bytes heifWith(const Derived& d)
{
    const Bytes data = description(d);
    const Bytes ftyp = box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'});
    Bytes hdlrBody(4, 0);
    hdlrBody.insert(hdlrBody.end(), {'p', 'i', 'c', 't'});
    hdlrBody.insert(hdlrBody.end(), 13, 0);
    // item 1, no protection, the type, an empty name
    const Bytes infe = {0, 1, 0, 0, uint8_t(d.type[0]), uint8_t(d.type[1]), uint8_t(d.type[2]), uint8_t(d.type[3]), 0};
    Bytes iinf;
    putBe(iinf, 1, 2);
    iinf = join({iinf, fullBox("infe", 2, 0, infe)});
    Bytes ispe;
    putBe(ispe, 64, 4);
    putBe(ispe, 48, 4);
    Bytes ipma;
    putBe(ipma, 1, 4);
    putBe(ipma, 1, 2);
    ipma.insert(ipma.end(), {1, 0x81});
    const Bytes iprp = box("iprp", join({box("ipco", fullBox("ispe", 0, 0, ispe)), fullBox("ipma", 0, 0, ipma)}));

    const auto meta = [&](uint64_t fileOffset) {
        const int version = d.storage == Storage::ItemDataBox ? 1 : d.storage == Storage::FileV0 ? 0 : 2;
        const bool base = d.storage == Storage::FileV2WithBaseOffset;
        Bytes iloc = {0x44, uint8_t(base ? 0x80 : 0x00)};
        putBe(iloc, 1, version < 2 ? 2 : 4);
        putBe(iloc, 1, version < 2 ? 2 : 4);
        if (version >= 1)
            putBe(iloc, d.storage == Storage::ItemDataBox ? 1 : 0, 2);
        putBe(iloc, 0, 2);
        if (base)
            putBe(iloc, fileOffset - 3, 8);
        if (d.wholeFileExtents) {
            putBe(iloc, d.wholeFileExtents, 2);
            for (unsigned i = 0; i < d.wholeFileExtents; ++i)
                putBe(iloc, 0, 8);  // offset 0, length 0: up to the end
        } else {
            putBe(iloc, 1, 2);
            putBe(iloc, d.storage == Storage::ItemDataBox ? 0 : base ? 3 : fileOffset, 4);
            putBe(iloc, data.size() + d.extentLengthExtra, 4);
        }
        Bytes pitm;
        putBe(pitm, 1, 2);
        Bytes children = join({fullBox("hdlr", 0, 0, hdlrBody), fullBox("pitm", 0, 0, pitm),
                               fullBox("iinf", 0, 0, iinf), fullBox("iloc", version, 0, iloc), iprp,
                               fullBox("iref", 0, 0, {})});
        if (d.storage == Storage::ItemDataBox)
            children = join({children, box("idat", data)});
        return fullBox("meta", 0, 0, children);
    };
    if (d.storage == Storage::ItemDataBox)
        return join({ftyp, meta(0)});
    const uint64_t offset = ftyp.size() + meta(0).size() + 8;
    return join({ftyp, meta(offset), box("mdat", data)});
}

TEST(HeifCanvas, ReadsTheSizeEachGridAndOverlayDeclares)
{
    struct Case {
        const char* name;
        Derived item;
    };
    const Case cases[] = {
        {"overlay in the item data box", {"iovl", 640, 480}},
        {"overlay with 32-bit sizes", {"iovl", 70000, 3, true}},
        {"grid in the file", {"grid", 1234, 567, false, Storage::FileV0}},
        {"grid with 32-bit sizes after a base offset", {"grid", 30000, 30000, true, Storage::FileV2WithBaseOffset}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto canvases = codecs::heifCanvases(heifWith(c.item));
        ASSERT_TRUE(canvases) << canvases.reason();
        ASSERT_EQ(canvases->size(), 1u);
        EXPECT_EQ(canvases->front().item, 1u);
        EXPECT_EQ(canvases->front().kind, std::string(c.item.type) == "grid" ? "grid" : "overlay");
        EXPECT_EQ(canvases->front().width, c.item.width);
        EXPECT_EQ(canvases->front().height, c.item.height);
    }
}

TEST(HeifCanvas, DescriptionsThatCannotBeReadAreRefused)
{
    struct Case {
        const char* name;
        Derived item;
        const char* reason;
    };
    const Case cases[] = {
        {"cut off description", {"iovl", 64, 48, false, Storage::ItemDataBox, 11}, "truncated"},
        {"extent past the end of the file", {"grid", 64, 48, false, Storage::FileV0, 0, 100}, "outside the file"},
        {"the whole file located 20 times over", {"hvc1", 64, 48, false, Storage::FileV0, 0, 0, 20},
         "locates more item data than it holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = heifWith(c.item);
        const auto canvases = codecs::heifCanvases(file);
        ASSERT_FALSE(canvases);
        EXPECT_NE(canvases.reason().find(c.reason), std::string::npos) << canvases.reason();
        Image img;
        EXPECT_FALSE(decodeImage(file, "heic", img));
    }
    // Data with no item structure declares no canvas.
    for (const Bytes& plain : {Bytes{}, Bytes(40, 0xff)}) {
        const auto canvases = codecs::heifCanvases(plain);
        ASSERT_TRUE(canvases) << canvases.reason();
        EXPECT_TRUE(canvases->empty());
    }
}

TEST(HeifCanvas, FilesTheEncodingLibraryWritesAreRead)
{
    // libheif codes 32 x 16 as a larger coded picture and wraps it, turned, in a one-tile grid
    // of the picture's size.
    struct Case {
        bool avif;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false, {"HEVC picture 64 x 64", "grid 32 x 16"}},
        {true, {"AV1 picture 32 x 16"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.avif ? "AVIF" : "HEIC");
        const auto canvases = codecs::heifCanvases(mwtest::makeHeif(c.avif, 32, 16, Bytes(32 * 16 * 3, 90), {}));
        ASSERT_TRUE(canvases) << canvases.reason();
        std::vector<std::string> found;
        for (const codecs::HeifCanvas& canvas : *canvases)
            found.push_back(canvas.kind + " " + std::to_string(canvas.width) + " x " + std::to_string(canvas.height));
        EXPECT_EQ(found, c.expected);
    }
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(HeifCanvas, OversizedCodedPicturesAreRefusedBeforeTheVideoDecoderMakesThem)
{
    // Small HEVC and AV1 items whose parameter set or sequence header was rewritten to say
    // 30000 x 30000 (their image-size property says 64 x 48). Unchecked, decoding took 20 s and
    // 5.3 GB for the HEVC one and 1.4 s and 2.7 GB for the AV1 one before they were refused.
    // The decoding library also reads a file that ends in a box too long for it, as fuzzing
    // found; so must the check.
    struct Case {
        const char* file;
        bool brokenBoxAtTheEnd;
        const char* reason;
    };
    const Case cases[] = {
        {"hevc_picture_30000x30000.heic", false, "HEVC picture of item 1 is too large: image size 30000 x 30000"},
        {"hevc_picture_30000x30000.heic", true, "HEVC picture of item 1 is too large: image size 30000 x 30000"},
        {"av1_picture_30000x30000.avif", false, "AV1 picture of item 1 is too large: image size 30000 x 30000"},
        {"av1_picture_30000x30000.avif", true, "AV1 picture of item 1 is too large: image size 30000 x 30000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << (c.brokenBoxAtTheEnd ? " + broken box" : ""));
        Bytes file = readFile(std::string(MW_TEST_DATA_DIR "/heif/") + c.file);
        ASSERT_FALSE(file.empty());
        if (c.brokenBoxAtTheEnd)
            file.insert(file.end(), {0, 1, 0, 6, 'D', 0xc1, 's', 0xc1, 0x89, 0, 0});
        Image img;
        const Status refused = decodeImage(file, "heic", img);
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.reason().find(c.reason), std::string::npos) << refused.reason();
    }
}

TEST(HeifCanvas, AnOversizedOverlayIsRefusedBeforeItIsMadeAndASoundOneDecodes)
{
    Image img;
    const Status refused = decodeImage(heifWith({"iovl", 30000, 30000}), "heic", img);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.reason().find("overlay of item 1 is too large"), std::string::npos) << refused.reason();
    EXPECT_TRUE(img.isEmpty());

    // The same file with a canvas of its stated size gives the overlay's red background.
    ASSERT_TRUE(decodeImage(heifWith({"iovl", 64, 48}), "heic", img));
    ASSERT_EQ(img.width(), 64);
    ASSERT_EQ(img.height(), 48);
    EXPECT_EQ(img.pixel(10, 10), (Rgba{255, 0, 0, 255}));
}

} // namespace
} // namespace mw
