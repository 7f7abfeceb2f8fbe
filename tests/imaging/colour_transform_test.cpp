// The conversion of the frame's sRGB colours into a photo's colour space, and the profile
// kept in what is written.
#include "imaging/colour_transform.h"
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "imaging/photo_metadata.h"
#include "support/icc_fixtures.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace mw {
namespace {

using Direction = ColourTransform::Direction;

TEST(ColourTransform, NothingToConvertForSrgbMissingOrBrokenProfiles)
{
    // The results here let a caller skip conversion by testing for null: forProfile gives nullptr
    // for an sRGB profile, for an empty one, and for 600 bytes all set to one value.
    EXPECT_EQ(ColourTransform::forProfile(mwtest::srgbProfile(), Direction::FromSrgb), nullptr);
    EXPECT_EQ(ColourTransform::forProfile({}, Direction::FromSrgb), nullptr);
    const std::vector<uint8_t> garbage(600, 0x42);
    EXPECT_EQ(ColourTransform::forProfile(garbage, Direction::FromSrgb), nullptr);
    // A Display P3 profile cut to half its length is refused too, so a profile that starts
    // correctly but ends early yields no transform.
    std::vector<uint8_t> cut = mwtest::displayP3Profile();
    cut.resize(cut.size() / 2);
    EXPECT_EQ(ColourTransform::forProfile(cut, Direction::ToSrgb), nullptr);
}

TEST(ColourTransform, SaturatedSrgbRedComesBackFromDisplayP3)
{
    const std::vector<uint8_t> p3 = mwtest::displayP3Profile();
    const ColourTransformPtr in = ColourTransform::forProfile(p3, Direction::FromSrgb);
    const ColourTransformPtr out = ColourTransform::forProfile(p3, Direction::ToSrgb);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    // Each colour must survive the trip into Display P3 and back within a summed channel error of
    // 2; for example, {255,0,0} returning as {254,0,1} scores 1+0+1 = 2 and passes.
    for (const Color c : {Color{255, 0, 0}, Color{0, 200, 40}, Color{20, 40, 200}, Color{128, 128, 128}}) {
        const Color converted = in->apply(c);
        const Color back = out->apply(converted);
        EXPECT_LE(std::abs(back.r - c.r) + std::abs(back.g - c.g) + std::abs(back.b - c.b), 2)
            << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    // Converted red must fall below 245 in the wider space, so a transform that passes values
    // through unchanged fails here even though it would pass the round trip.
    const Color red = in->apply(Color{255, 0, 0});
    EXPECT_LT(red.r, 245) << "sRGB red lies inside the wider space, not on its edge";
    // Images convert as colours do, alpha untouched.
    Image img(2, 1, true);
    img.setPixel(0, 0, Rgba{255, 0, 0, 77});
    img.setPixel(1, 0, Rgba{0, 0, 0, 255});
    in->apply(img);
    EXPECT_EQ(img.pixel(0, 0), (Rgba{red.r, red.g, red.b, 77}));
    EXPECT_EQ(img.pixel(1, 0), (Rgba{0, 0, 0, 255})) << "black stays black: the frame's inner shadow needs no conversion";
}

class ProfileKept : public ::testing::TestWithParam<const char*> {};

TEST_P(ProfileKept, InTheWrittenFileByteForByte)
{
    // The process id in the directory name keeps concurrent runs of this test out of each other's
    // files.
    const std::string dir = ::testing::TempDir() + "/mw_icc_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/out." + GetParam();
    PhotoMetadata metadata;
    metadata.icc = mwtest::displayP3Profile();
    WriteOptions options;
    options.metadata = &metadata;
    ASSERT_TRUE(writeImage(path, Image(12, 9, false, Rgba{200, 30, 30, 255}), options));
    // Exiv2 reads the file on its own, beside readPhotoMetadataFile; both reads happen before
    // remove_all deletes the directory.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    const PhotoMetadata back = readPhotoMetadataFile(path);
    std::filesystem::remove_all(dir);
    // Either place counts, a file-level ICC profile or the InterColorProfile Exif tag, because the
    // formats keep the profile in different places.
    ASSERT_TRUE(image->iccProfileDefined() ||
                image->exifData().findKey(Exiv2::ExifKey("Exif.Image.InterColorProfile")) != image->exifData().end());
    EXPECT_EQ(back.icc, metadata.icc);
    EXPECT_TRUE(back.exif.empty()) << "the profile is not camera data";
}

// Each case is named by its extension, for example ProfileKept.InTheWrittenFileByteForByte/jpg.
INSTANTIATE_TEST_SUITE_P(Formats, ProfileKept, ::testing::Values("jpg", "png", "tif"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace mw
