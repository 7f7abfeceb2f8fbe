// A phone's HEIC, AVIF and JPEG XL photos open upright, with their colour profile, whatever
// their name says.
#include "imaging/colour_transform.h"
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "imaging/photo_metadata.h"
#include "support/camera_fixtures.h"
#include "support/icc_fixtures.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace mw {
namespace {

using Bytes = std::vector<uint8_t>;

// 32 x 16, stored sideways: a red left half and a blue right half.
Bytes storedPixels()
{
    // Rows run top to bottom with three bytes per pixel and no alpha, so the buffer holds 32 * 16
    // * 3 = 1536 bytes; columns 0 to 15 are red and 16 to 31 blue.
    Bytes rgb;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            rgb.insert(rgb.end(), x < 16 ? std::initializer_list<uint8_t>{220, 30, 30} : std::initializer_list<uint8_t>{30, 30, 220});
    return rgb;
}

// Any kind but "jxl" goes to the HEIF maker, which writes AVIF only when the kind is "avif", so
// "heic" yields a HEIC file; every kind gets the same pixels and the given profile.
Bytes cameraFile(const std::string& kind, const Bytes& icc)
{
    if (kind == "jxl")
        return mwtest::makeJxl(32, 16, storedPixels(), icc);
    return mwtest::makeHeif(kind == "avif", 32, 16, storedPixels(), icc);
}

// Compares only the colour channels, each within tol, because the encoded files are lossy; with
// tol 12 a red of 220 passes from 208 to 232, and alpha is left to the hasAlpha check.
bool near(Rgba a, Rgba b, int tol)
{
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

struct Case {
    const char* kind;    // what the file holds
    const char* name;    // the extension it is read under
};

class CameraFormats : public ::testing::TestWithParam<Case> {};

TEST_P(CameraFormats, OpenUprightWithTheirProfile)
{
    const Case c = GetParam();
    const Bytes p3 = mwtest::displayP3Profile();
    const Bytes file = cameraFile(c.kind, p3);
    ASSERT_FALSE(file.empty()) << "the library could not make a " << c.kind;
    Image img;
    const Status st = decodeImage(file, c.name, img);
    ASSERT_TRUE(st) << c.kind << " as ." << c.name << ": " << st.reason();
    // A quarter turn clockwise: 16 wide, 32 high, the red half on top.
    ASSERT_EQ(img.width(), 16);
    ASSERT_EQ(img.height(), 32);
    // After the clockwise turn the stored left columns become the top rows, so (8, 4) lies in the
    // red half and (8, 28), near the bottom of the 32 rows, in the blue half.
    EXPECT_TRUE(near(img.pixel(8, 4), Rgba{220, 30, 30, 255}, 12)) << int(img.pixel(8, 4).r);
    EXPECT_TRUE(near(img.pixel(8, 28), Rgba{30, 30, 220, 255}, 12)) << int(img.pixel(8, 28).b);
    EXPECT_FALSE(img.hasAlpha());
    // The process id keeps runs from sharing the file, and the extension is the case's name, so
    // the file-based reader also meets a name that may not match the content.
    const std::string path = ::testing::TempDir() + "/mw_camera_" + std::to_string(::getpid()) + "." + c.name;
    writeFileAtomically(path, file);
    const PhotoMetadata onDisk = readPhotoMetadataFile(path);
    std::remove(path.c_str());
    // The profile must arrive both from the bytes in memory and from the file on disk, and must be
    // one that a colour transform can be built from.
    for (const PhotoMetadata& metadata : {readPhotoMetadata(file), onDisk}) {
        ASSERT_FALSE(metadata.icc.empty());
        EXPECT_NE(ColourTransform::forProfile(metadata.icc, ColourTransform::Direction::FromSrgb), nullptr)
            << "the wide-gamut profile came through";
    }
}

// A JPEG XL's camera data sit in boxes of their own, the XMP compressed here.
TEST(CameraFormats, JpegXlCameraDataAreRead)
{
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Fotokam";
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:17 10:21:33";
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf="
                            "\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>" + std::string(70000, ' ');
    const Bytes file = mwtest::makeJxl(32, 16, storedPixels(), {}, Bytes(blob.begin(), blob.end()), xmp);
    ASSERT_FALSE(file.empty());
    const PhotoMetadata metadata = readPhotoMetadata(file);
    Exiv2::ExifData back;
    ASSERT_FALSE(metadata.exif.empty());
    Exiv2::ExifParser::decode(back, metadata.exif.data(), uint32_t(metadata.exif.size()));
    const auto make = back.findKey(Exiv2::ExifKey("Exif.Image.Make"));
    ASSERT_NE(make, back.end());
    EXPECT_EQ(make->toString(), "Fotokam");
    EXPECT_EQ(metadata.xmp, xmp) << "a box larger than the first buffer comes whole";
}

// The last three cases read each format under another format's extension, so decoding has to go by
// the content; test names come out as, for example, heic_as_jpg.
INSTANTIATE_TEST_SUITE_P(Formats, CameraFormats,
                         ::testing::Values(Case{"heic", "heic"}, Case{"avif", "avif"}, Case{"jxl", "jxl"},
                                           Case{"heic", "jpg"}, Case{"avif", "heif"}, Case{"jxl", "png"}),
                         [](const auto& info) { return std::string(info.param.kind) + "_as_" + info.param.name; });

} // namespace
} // namespace mw
