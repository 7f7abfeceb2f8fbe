// Keeping the photo's proportions under a frame with inset offsets: a square in the photo stays
// a square, centred in the opening, for a wide and a tall photo; off (the default) the photo is
// squeezed as before.
#include "compose/framing.h"
#include "compose/keep_proportions.h"
#include "test_frames.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A white photo with a black square of side `side` at its centre.
mw::Image squarePhoto(int w, int h, int side)
{
    mw::Image img(w, h, false, mw::Rgba{255, 255, 255, 255});
    for (int y = (h - side) / 2; y < (h + side) / 2; ++y)
        for (int x = (w - side) / 2; x < (w + side) / 2; ++x)
            img.setPixel(x, y, mw::Rgba{0, 0, 0, 255});
    return img;
}

// Bounding box of the dark pixels in the frame's opening (30 pixels in).
mw::PixelRect darkBox(const mw::Image& img)
{
    mw::PixelRect box{img.width(), img.height(), 0, 0};
    for (int y = 30; y < img.height() - 30; ++y)
        for (int x = 30; x < img.width() - 30; ++x)
            if (img.pixel(x, y).r < 128 && img.pixel(x, y).b < 128) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1);
                box.y1 = std::max(box.y1, y + 1);
            }
    return box;
}

TEST(KeepProportions, TheCropIsCentredAndOfTheOpeningsShape)
{
    const struct {
        int pw, ph, iw, ih;
        mw::PixelRect crop;
    } cases[] = {
        {400, 200, 340, 140, {0, 17, 400, 182}},   // wider opening: whole width, 165 rows
        {200, 400, 140, 340, {17, 0, 182, 400}},   // taller opening: whole height, 165 columns
        {300, 300, 240, 240, {0, 0, 300, 300}},    // same shape: all of it
        {1000, 10, 10, 9, {494, 0, 505, 10}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mw::proportionalCrop(c.pw, c.ph, c.iw, c.ih), c.crop) << c.pw << "x" << c.ph;
}

TEST(KeepProportions, ASquareStaysSquareInWideAndTallPhotos)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Light pieces, so the only dark pixels are the square's.
    mwtest::writePieces(dir.path(), "deep", mwtest::uniformPieces(12, 12, 9, 9),
                        [](int, int, int) { return mw::Rgba{200, 200, 250, 255}; });
    mwtest::writeText(dir.path() + "/settings.ini", "[deep]\noffsetLeft=30\noffsetTop=30\n");
    const struct {
        const char* what;
        int w, h;
    } photos[] = {{"wide", 400, 200}, {"tall", 200, 400}};
    for (const auto& p : photos) {
        SCOPED_TRACE(p.what);
        mw::FramingRequest request;
        request.choice.framePath = dir.path() + "/deep_thumb.png";
        const mw::Image photo = squarePhoto(p.w, p.h, 60);

        request.choice.keepProportions = true;
        const mw::Image kept = mw::framePhoto(photo, request).value().image;
        ASSERT_EQ(kept.width(), p.w);
        ASSERT_EQ(kept.height(), p.h);
        const mw::PixelRect box = darkBox(kept);
        // One factor, 0.85, both ways: 51 x 51, centred in the 30-pixel-inset opening.
        EXPECT_NEAR(box.width(), 51, 1);
        EXPECT_NEAR(box.height(), 51, 1);
        EXPECT_NEAR((box.x0 + box.x1) / 2.0, p.w / 2.0, 1);
        EXPECT_NEAR((box.y0 + box.y1) / 2.0, p.h / 2.0, 1);
        // The opening is filled to its edges: the white photo reaches them.
        EXPECT_GT(kept.pixel(30, p.h / 2).r, 200);
        EXPECT_GT(kept.pixel(p.w / 2, p.h - 31).r, 200);

        request.choice.keepProportions = false;
        const mw::PixelRect squeezed = darkBox(mw::framePhoto(photo, request).value().image);
        EXPECT_GT(std::abs(squeezed.width() - squeezed.height()), 6) << "squeezed by default";
    }
}

} // namespace
