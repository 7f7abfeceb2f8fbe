// Where our own code puts a colour profile into a JP2 or PNG file: files it cannot follow are
// left as they are, and a JP2 header is rebuilt box by box. (Independent readers check the
// results in workspace/independent_readers_test.cpp.)
#include "imaging/jp2_colour_box.h"
#include "imaging/png_icc_chunk.h"
#include "support/box_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mw {
namespace {

std::vector<uint8_t> bytes(std::initializer_list<uint8_t> list) { return list; }

using mwtest::box;
using mwtest::join;

const std::vector<uint8_t> kIcc = {'f', 'a', 'k', 'e', ' ', 'p', 'r', 'o', 'f', 'i', 'l', 'e'};
const std::vector<uint8_t> kJp2Signature = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0d, 0x0a, 0x87, 0x0a};

TEST(ColourProfileBoxes, Jp2HeaderGetsTheProfileInPlaceOfItsColourBox)
{
    const std::vector<uint8_t> ihdr = box("ihdr", std::vector<uint8_t>(14, 1));
    const std::vector<uint8_t> codestream = box("jp2c", {0xff, 0x4f, 0xff, 0xd9});
    std::vector<uint8_t> file = join({kJp2Signature, box("ftyp", std::vector<uint8_t>(12, 2)),
                                      box("jp2h", join({ihdr, box("colr", {1, 0, 0, 0, 0, 0, 16})})), codestream});
    ASSERT_TRUE(putJp2IccProfile(file, kIcc));
    const std::vector<uint8_t> expected =
        join({kJp2Signature, box("ftyp", std::vector<uint8_t>(12, 2)),
              box("jp2h", join({ihdr, box("colr", join({bytes({2, 0, 0}), kIcc}))})), codestream});
    EXPECT_EQ(file, expected);

    // A header without a colour box gets one after its other boxes.
    std::vector<uint8_t> bare = join({kJp2Signature, box("jp2h", ihdr), codestream});
    ASSERT_TRUE(putJp2IccProfile(bare, kIcc));
    EXPECT_EQ(bare, join({kJp2Signature, box("jp2h", join({ihdr, box("colr", join({bytes({2, 0, 0}), kIcc}))})),
                          codestream}));
}

TEST(ColourProfileBoxes, FilesThatCannotBeFollowedAreLeftAlone)
{
    std::vector<uint8_t> overlong = join({kJp2Signature, box("jp2h", {})});
    overlong[15] = 200;  // the header box claims more bytes than the file has
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        bytes({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}),
        join({kJp2Signature, box("jp2c", {0xff, 0x4f})}),  // no header box
        overlong,
    };
    for (const auto& original : cases) {
        std::vector<uint8_t> jp2 = original, png = original;
        EXPECT_FALSE(putJp2IccProfile(jp2, kIcc));
        EXPECT_EQ(jp2, original);
        EXPECT_FALSE(insertPngIccChunk(png, kIcc));
        EXPECT_EQ(png, original);
    }
}

} // namespace
} // namespace mw
