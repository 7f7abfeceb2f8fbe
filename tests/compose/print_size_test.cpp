// Framing for a known print: the photo resampled to its print size, the framed picture cut to an
// outer size with the card filling, the frame laid round the photo, and the sizes refused.
#include "compose/framing.h"
#include "compose/framing_plan.h"
#include "imaging/status.h"
#include "test_frames.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Millimetres per inch: print sizes are given in millimetres, so 10 * kInch at 300 dpi comes to
// 3000 pixels.
constexpr double kInch = 25.4;
using Unit = mw::MatLength::Unit;

// Compares all four channels, alpha included.
bool samePixel(mw::Rgba a, mw::Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

class PrintSizeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Left and right pieces 24 wide, top and bottom 20 high; "deep" has inset offsets.
        mwtest::writePieces(m_dir.path(), "flat", mwtest::uniformPieces(24, 20, 17, 13));
        mwtest::writePieces(m_dir.path(), "deep", mwtest::uniformPieces(24, 20, 17, 13));
        // Only "deep" gets a section in settings.ini, with offsets of 14 and 10 pixels, so "flat"
        // has no insets.
        mwtest::writeText(m_dir.path() + "/settings.ini", "[deep]\noffsetLeft=14\noffsetTop=10\n");
    }
    // Defaults to the flat frame at 300 dpi; tests override the dpi, scale and sizes as they need.
    mw::FramingRequest request(const char* frame = "flat") const
    {
        mw::FramingRequest r;
        r.choice.framePath = m_dir.path() + "/" + frame + "_thumb.png";
        r.choice.setDpi = 300;
        return r;
    }
    QTemporaryDir m_dir;
};

// Print and outer sizes are in millimetres, with zero or empty meaning not chosen; wantW and wantH
// are the final pixel sizes and warns says whether a warning is expected.
struct SizeCase {
    const char* what;
    int photoW, photoH;
    int dpi;
    double scale;
    mw::PrintSize printSize, outerSize;
    bool around;
    int shadow;  // drop shadow position, 0 none
    int wantW, wantH;
    bool warns;
};

TEST_F(PrintSizeFixture, ThePictureComesOutAtThePrintSizeAsked)
{
    // Worked sizes: 10 x 8 in at 300 dpi is 3000 x 2400; 10 in on the long side at 150 dpi is
    // 1500, with the 3:2 photo giving 1000; a 0.5 scale of 300 dpi gives the same 1500 x 1000; the
    // frame round 400 x 300 adds 2 x 24 and 2 x 20 for 448 x 340; an outer 5 x 7 in at 150 dpi is
    // 750 x 1050, turned to 1050 x 750 for a landscape photo.
    const SizeCase cases[] = {
        {"nothing chosen keeps the photo's pixels", 400, 300, 300, 1.0, {}, {}, false, 0, 400, 300, false},
        {"10 x 8 in at 300 dpi, cropped from 4:3", 400, 300, 300, 1.0, {10 * kInch, 8 * kInch}, {}, false, 0, 3000, 2400,
         true},
        {"8 x 10 given for a landscape photo turns", 400, 300, 300, 1.0, {8 * kInch, 10 * kInch}, {}, false, 0, 3000,
         2400, true},
        {"a portrait photo takes the long side up", 300, 400, 300, 1.0, {10 * kInch, 8 * kInch}, {}, false, 0, 2400, 3000,
         true},
        {"the long side only, at 150 dpi", 3000, 2000, 150, 1.0, {10 * kInch, 0}, {}, false, 0, 1500, 1000, false},
        {"the print resolution follows the scale", 3000, 2000, 300, 0.5, {10 * kInch, 0}, {}, false, 0, 1500, 1000,
         false},
        {"outer 8 x 10 in at 300 dpi, exactly", 600, 900, 300, 1.0, {}, {8 * kInch, 10 * kInch}, false, 0, 2400, 3000,
         false},
        {"outer size with the drop shadow inside it", 600, 900, 300, 1.0, {}, {8 * kInch, 10 * kInch}, false, 4, 2400,
         3000, false},
        {"outer size turned for a landscape photo", 900, 600, 150, 1.0, {}, {5 * kInch, 7 * kInch}, false, 0, 1050, 750,
         false},
        {"a photo too large for the outer size is fitted down", 3000, 4000, 150, 1.0, {}, {5 * kInch, 7 * kInch}, false,
         0, 750, 1050, true},
        {"print size and outer size together", 400, 300, 150, 1.0, {6 * kInch, 4 * kInch}, {10 * kInch, 8 * kInch},
         false, 0, 1500, 1200, true},
        {"the frame round the photo grows the canvas by its thickness", 400, 300, 300, 1.0, {}, {}, true, 0, 448, 340,
         false},
        {"round the photo inside an outer size", 400, 300, 300, 1.0, {}, {4 * kInch, 3 * kInch}, true, 0, 1200, 900,
         false},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        mw::FramingRequest r = request();
        r.choice.setDpi = c.dpi;
        r.choice.scale = c.scale;
        r.choice.printSize = c.printSize;
        r.choice.outerSize = c.outerSize;
        r.choice.frameAround = c.around;
        r.choice.shadow.position = c.shadow;
        r.keepBeforeShadow = false;
        const mw::Image photo = mwtest::patternImage(c.photoW, c.photoH, false, 7);
        const mw::Result<mw::FramingResult> framed = mw::framePhoto(photo, r);
        ASSERT_TRUE(framed) << framed.status().reason();
        EXPECT_EQ(framed->image.width(), c.wantW);
        EXPECT_EQ(framed->image.height(), c.wantH);
        EXPECT_EQ(!framed->warning.empty(), c.warns) << framed->warning;
        // The photo taken over gives the same picture.
        const mw::Result<mw::FramingResult> moved = mw::framePhoto(mw::Image(photo), r);
        ASSERT_TRUE(moved) << moved.status().reason();
        EXPECT_TRUE(moved->image == framed->image);
    }
}

// With the frame round the photo the canvas grows by the pieces' thickness for both frames alike,
// so the deep frame's insets do not change the size here.
TEST_F(PrintSizeFixture, TheFrameRoundThePhotoLeavesEveryPhotoPixelInSight)
{
    for (const char* frame : {"flat", "deep"}) {
        SCOPED_TRACE(frame);
        mw::FramingRequest r = request(frame);
        r.choice.frameAround = true;
        const mw::Image photo = mwtest::patternImage(200, 150, false, 3);
        const mw::Result<mw::FramingResult> framed = mw::framePhoto(photo, r);
        ASSERT_TRUE(framed) << framed.status().reason();
        ASSERT_EQ(framed->image.width(), 200 + 2 * 24);
        ASSERT_EQ(framed->image.height(), 150 + 2 * 20);
        // Not resampled and not covered: the frame's own soft shadow falls on the photo's top and left
        // edges only; under a frame laid over it, 24 pixels of each side would be moulding.
        for (int y = 16; y < 146; y += 7)
            EXPECT_TRUE(samePixel(framed->image.pixel(24 + 195, 20 + y), photo.pixel(195, y))) << y;
        for (int x = 16; x < 196; x += 7)
            EXPECT_TRUE(samePixel(framed->image.pixel(24 + x, 20 + 145), photo.pixel(x, 145))) << x;
        for (int y = 16; y < 140; y += 13)
            for (int x = 16; x < 190; x += 11)
                EXPECT_TRUE(samePixel(framed->image.pixel(24 + x, 20 + y), photo.pixel(x, y))) << x << "," << y;
    }
}

// An outer 8 x 10 in at 300 dpi is a 2400 x 3000 card; the 600 x 900 photo fits, so it keeps its
// pixels, and the 100-pixel bottom weighting must survive the card being stretched to fill.
TEST_F(PrintSizeFixture, TheCardFillsTheOuterSizeWithTheMatsBottomWeightingKept)
{
    mw::FramingRequest r = request();
    r.choice.outerSize = {8 * kInch, 10 * kInch};
    r.choice.mat.width = {10, Unit::Millimetres};
    r.choice.mat.bottomExtra = {100, Unit::Pixels};
    const mw::Result<mw::FramingPlan> plan = mw::planFraming(600, 900, r);
    ASSERT_TRUE(plan) << plan.status().reason();
    ASSERT_TRUE(plan->card);
    const mw::MatGeometry& card = *plan->card;
    EXPECT_EQ(card.width, 2400);
    EXPECT_EQ(card.height, 3000);
    EXPECT_EQ(plan->photoWidth, 600);
    EXPECT_EQ(plan->photoHeight, 900);
    // Centred across; the bottom border is the top one plus the weighting (within a pixel).
    EXPECT_NEAR(card.photo.x0, 2400 - card.photo.x1, 1);
    EXPECT_NEAR((3000 - card.photo.y1) - card.photo.y0, 100, 1);

    // No mat: a flat card of the background colour.
    r.choice.mat = {};
    r.choice.background = {10, 20, 30};
    const mw::Result<mw::FramingResult> framed = mw::framePhoto(mwtest::patternImage(600, 900, false, 1), r);
    ASSERT_TRUE(framed) << framed.status().reason();
    EXPECT_TRUE(samePixel(framed->image.pixel(1200, 200), mw::Rgba{10, 20, 30, 255}));
}

// Three metres is the limit for either side of either size; an outer size needs both sides; and 3
// mm at 300 dpi is about 35 pixels, less than the 48 that two 24-pixel side pieces round the photo
// take.
TEST_F(PrintSizeFixture, SizesThatCannotBePrintedAreRefusedWithTheReason)
{
    struct Bad {
        const char* what;
        mw::PrintSize printSize, outerSize;
        const char* says;
        // Defaults to false, so only the last case asks for the frame round the photo.
        bool around = false;
    } cases[] = {
        {"a print size beyond three metres", {3100, 0}, {}, "3 metres"},
        {"an outer size beyond three metres", {}, {3100, 2000}, "3 metres"},
        {"a print size whose second side is beyond three metres", {200, 3500}, {}, "3 metres"},
        {"an outer size with one side", {}, {200, 0}, "both sides"},
        {"an outer size with no room for the frame", {}, {3, 3}, "no room", true},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        mw::FramingRequest r = request();
        r.choice.printSize = c.printSize;
        r.choice.outerSize = c.outerSize;
        r.choice.frameAround = c.around;
        const mw::Result<mw::FramingResult> framed = mw::framePhoto(mwtest::patternImage(64, 48, false, 2), r);
        ASSERT_FALSE(framed);
        EXPECT_NE(framed.status().reason().find(c.says), std::string::npos) << framed.status().reason();
    }
}

} // namespace

namespace {

// With the flat frame laid over it, a 50 x 44 photo keeps only 2 x 4 pixels in sight inside the
// 24- and 20-pixel pieces, so it must warn; with the frame round it, nothing is covered and no
// warning is given. A 200 x 150 photo keeps 152 x 110 in sight, over half of it.
TEST_F(PrintSizeFixture, AFrameThatLeavesLittleOfThePhotoInSightSaysSo)
{
    const struct {
        const char* what;
        const char* frame;
        int w, h;
        bool around;
        bool warns;
    } cases[] = {
        {"a small photo under a thick frame", "flat", 50, 44, false, true},
        {"the same photo with the frame round it", "flat", 50, 44, true, false},
        {"a photo the frame leaves half of", "flat", 200, 150, false, false},
        {"insets shrink the photo under the frame", "deep", 56, 48, false, true},
        {"insets leaving an eighth in sight", "deep", 60, 50, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mw::FramingRequest r = request(c.frame);
        r.choice.frameAround = c.around;
        const mw::Result<mw::FramingResult> framed = mw::framePhoto(mwtest::patternImage(c.w, c.h, false, 4), r);
        ASSERT_TRUE(framed) << framed.status().reason();
        EXPECT_EQ(framed->warning.find("of the photo shows") != std::string::npos, c.warns) << framed->warning;
        // When the warning is given, it must also mention 150 DPI.
        if (c.warns)
            EXPECT_NE(framed->warning.find("150 DPI"), std::string::npos) << framed->warning;
    }
}

} // namespace
