// Camera raw photos through LibRaw, on DNGs written with libtiff: developed with the camera's
// white balance, upright, with the camera's data kept; bad files refused with a reason.
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "imaging/photo_metadata.h"
#include "support/dng_fixtures.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <string>

namespace mw {
namespace {

using Bytes = std::vector<uint8_t>;

struct Mean {
    double r = 0, g = 0, b = 0;
    double level() const { return (r + g + b) / 3; }
};

Mean meanOf(const Image& img, int x0, int y0, int x1, int y1)
{
    Mean m;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const Rgba p = img.pixel(x, y);
            m.r += p.r;
            m.g += p.g;
            m.b += p.b;
        }
    m.r /= n;
    m.g /= n;
    m.b /= n;
    return m;
}

TEST(RawReaderTest, DevelopsWithTheCamerasWhiteBalanceUpright)
{
    struct Case {
        int orientation;
        int width, height;     // of the upright picture
        bool brightAtTop;      // else at the right
    };
    for (const Case c : {Case{1, 64, 48, true}, Case{6, 48, 64, false}}) {
        mwtest::DngSpec s;
        s.orientation = c.orientation;
        Image img;
        const Status st = decodeImage(mwtest::makeDng(s), "dng", img);
        ASSERT_TRUE(st) << st.reason();
        ASSERT_EQ(img.width(), c.width) << "orientation " << c.orientation;
        ASSERT_EQ(img.height(), c.height);
        // Away from the edges, where demosaicing has no neighbours.
        const Mean bright = c.brightAtTop ? meanOf(img, 8, 4, c.width - 8, c.height / 2 - 4)
                                          : meanOf(img, c.width / 2 + 4, 8, c.width - 4, c.height - 8);
        const Mean dark = c.brightAtTop ? meanOf(img, 8, c.height / 2 + 4, c.width - 8, c.height - 4)
                                        : meanOf(img, 4, 8, c.width / 2 - 4, c.height - 8);
        EXPECT_GT(bright.level(), dark.level() + 40) << "orientation " << c.orientation;
        // The camera saw grey through a green-heavy response; its white balance makes it grey again.
        for (const Mean& m : {bright, dark}) {
            EXPECT_NEAR(m.r, m.g, 8) << "orientation " << c.orientation;
            EXPECT_NEAR(m.b, m.g, 8) << "orientation " << c.orientation;
        }
    }
}

TEST(RawReaderTest, TheRecordedWhiteBalanceWinsOverTheScenesAverage)
{
    // Half the scene red: a balance guessed from the picture would tint the grey half; the
    // camera's recorded one leaves it grey. Without a recorded balance it is not grey.
    for (const bool recorded : {true, false}) {
        mwtest::DngSpec s;
        s.redBottom = true;
        s.recordWhiteBalance = recorded;
        Image img;
        ASSERT_TRUE(decodeImage(mwtest::makeDng(s), "dng", img));
        const Mean grey = meanOf(img, 8, 4, 56, 20), red = meanOf(img, 8, 28, 56, 44);
        const double tint = std::abs(grey.g - grey.r) + std::abs(grey.g - grey.b);
        if (recorded) {
            EXPECT_LT(tint, 16) << grey.r << " " << grey.g << " " << grey.b;
            EXPECT_GT(red.r, red.g + 50) << red.r << " " << red.g << " " << red.b;
        } else {
            EXPECT_GT(tint, 20) << grey.r << " " << grey.g << " " << grey.b;
        }
    }
}

TEST(RawReaderTest, SmallRequestsGetTheEmbeddedPreviewWhenItIsLargeEnough)
{
    mwtest::DngSpec s;
    s.previewWidth = 40;
    s.previewHeight = 30;
    s.orientation = 6;
    const Bytes dng = mwtest::makeDng(s);
    struct Case {
        int atLeastWidth, atLeastHeight;
        bool preview;
    };
    // The preview turned upright is 30 x 40.
    for (const Case c : {Case{30, 40, true}, Case{20, 20, true}, Case{31, 10, false}, Case{0, 0, false}}) {
        ReadOptions options;
        options.decodeAtLeastWidth = c.atLeastWidth;
        options.decodeAtLeastHeight = c.atLeastHeight;
        Image img;
        ASSERT_TRUE(decodeImage(dng, "dng", img, options));
        const Rgba p = img.pixel(img.width() / 2, img.height() / 2);
        if (c.preview) {
            EXPECT_EQ(img.width(), 30);
            EXPECT_EQ(img.height(), 40);
            EXPECT_GT(p.b, p.r + 100) << "the blue preview";
        } else {
            EXPECT_EQ(img.width(), 48) << "the developed raw, upright";
            EXPECT_EQ(img.height(), 64);
            EXPECT_LT(std::abs(int(p.b) - int(p.g)), 20) << "grey, not the preview";
        }
    }
}

TEST(RawReaderTest, KeepsTheCamerasData)
{
    mwtest::DngSpec s;
    s.orientation = 6;
    const PhotoMetadata md = readPhotoMetadata(mwtest::makeDng(s));
    ASSERT_FALSE(md.exif.empty());
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, md.exif.data(), uint32_t(md.exif.size()));
    EXPECT_EQ(exif["Exif.Image.Make"].toString(), "Mountwell");
    EXPECT_EQ(exif["Exif.Image.Model"].toString(), "Test Camera");
}

TEST(RawReaderTest, RefusesWhatIsNotARawPhotoWithAReason)
{
    // A picture LibRaw has no camera for, under a raw name: an ordinary TIFF called .nef.
    Image picture(20, 10);
    picture.fill(Rgba{10, 200, 30, 255});
    Bytes tiff;
    ASSERT_TRUE(encodeImage(picture, "tif", tiff));
    Bytes garbage(5000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 7919 >> 3);
    struct Case {
        const char* what;
        Bytes bytes;
        const char* ext;
        const char* reason;
    };
    for (const Case& c : {Case{"tiff named nef", tiff, "nef", "not known"},
                          Case{"garbage named cr2", garbage, "cr2", "not known"}}) {
        Image img;
        const Status st = decodeImage(c.bytes, c.ext, img);
        ASSERT_FALSE(st) << c.what;
        EXPECT_EQ(st.reason().rfind("Camera RAW: ", 0), 0u) << st.reason();
        EXPECT_NE(st.reason().find(c.reason), std::string::npos) << c.what << ": " << st.reason();
        EXPECT_TRUE(img.isEmpty());
    }
}

} // namespace
} // namespace mw
