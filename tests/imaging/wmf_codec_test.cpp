// Windows metafiles through libwmf: drawn at the size the file states, what they draw in its
// place; bad files refused with a reason.
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "support/wmf_fixtures.h"

#include <gtest/gtest.h>

namespace mw {
namespace {

TEST(WmfReaderTest, DrawsAtTheStatedSize)
{
    struct Case {
        mwtest::WmfSpec spec;
        int width, height;  // at 96 dots per inch
    };
    for (const Case& c : {Case{{1440, 720, 1440, true}, 96, 48}, Case{{300, 600, 100, true}, 288, 576}}) {
        Image img;
        const Status st = decodeImage(mwtest::makeWmf(c.spec), "wmf", img);
        ASSERT_TRUE(st) << st.reason();
        ASSERT_EQ(img.width(), c.width);
        ASSERT_EQ(img.height(), c.height);
        // The rectangle fills the top-left quarter; the rest stays white.
        const Rgba inside = img.pixel(c.width / 4, c.height / 4);
        EXPECT_EQ(inside, (Rgba{255, 0, 0, 255})) << c.width;
        EXPECT_EQ(img.pixel(c.width * 3 / 4, c.height * 3 / 4), (Rgba{255, 255, 255, 255})) << c.width;
        EXPECT_EQ(img.pixel(c.width * 3 / 4, c.height / 4), (Rgba{255, 255, 255, 255})) << c.width;
    }
}

TEST(WmfReaderTest, RefusesWhatIsNotAMetafileWithAReason)
{
    std::vector<uint8_t> garbage(400);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 37 + 11);
    Image img;
    const Status st = decodeImage(garbage, "wmf", img);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.reason().rfind("Windows Metafile: ", 0), 0u) << st.reason();
    EXPECT_TRUE(img.isEmpty());
}

} // namespace
} // namespace mw
