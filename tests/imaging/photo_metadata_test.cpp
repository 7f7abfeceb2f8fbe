// The photo's EXIF, XMP and IPTC survive into the framed picture's JPEG, PNG and TIFF files,
// true of the new picture (orientation 1, its pixel size, no old thumbnail), read back with
// exiv2 itself; and a file written without them carries none.
#include "imaging/codecs/codec.h"
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "imaging/photo_metadata.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace mw {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Each test makes its own directory under gtest's temp directory, named with the process id; the
// directory and its contents are removed when it goes out of scope.
class TempDir {
public:
    TempDir() : m_path(fs::path(::testing::TempDir()) / ("mw_metadata_" + std::to_string(::getpid())))
    {
        fs::create_directories(m_path);
    }
    ~TempDir() { fs::remove_all(m_path); }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

// Channel values wrap at 256 through the uint8_t casts.
Image pattern(int w, int h)
{
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, Rgba{uint8_t(x * 40), uint8_t(y * 60), uint8_t(90 + x * y), 255});
    return img;
}

// A 4 x 2 camera JPEG stored sideways (orientation 6) with a thumbnail, GPS, XMP and IPTC.
Bytes cameraPhoto()
{
    Bytes jpeg, thumb;
    // EXPECT rather than ASSERT is used because a gtest ASSERT cannot appear in a function that
    // returns a value.
    EXPECT_TRUE(codecs::encodeJpeg(pattern(4, 2), jpeg, 95));
    EXPECT_TRUE(codecs::encodeJpeg(pattern(8, 8), thumb, 80));
    // Exiv2 opens the encoded JPEG straight from memory; the metadata set below is written into
    // that in-memory file.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(jpeg.data(), long(jpeg.size()));
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Fotokam";
    exif["Exif.Image.Model"] = "FK-7";
    exif["Exif.Image.Orientation"] = uint16_t(6);
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:17 10:21:33";
    exif["Exif.Photo.PixelXDimension"] = uint32_t(4);
    exif["Exif.Photo.PixelYDimension"] = uint32_t(2);
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    exif["Exif.GPSInfo.GPSLatitude"] = "48/1 51/1 2400/100";
    Exiv2::ExifThumb(exif).setJpegThumbnail(thumb.data(), long(thumb.size()));
    Exiv2::XmpData xmp;
    xmp["Xmp.dc.title"] = "lang=x-default Harbour at dawn";
    xmp["Xmp.tiff.Orientation"] = "6";
    Exiv2::IptcData iptc;
    iptc["Iptc.Application2.Caption"] = "Boats in the morning fog";
    iptc["Iptc.Application2.Byline"] = "A. Photographer";
    image->setExifData(exif);
    image->setXmpData(xmp);
    image->setIptcData(iptc);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    // After writeMetadata the io holds the rewritten file, so it is read back from its start in
    // one piece.
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf buf = io.read(long(io.size()));
    return Bytes(buf.pData_, buf.pData_ + buf.size_);
}

// Returns "(none)" for an absent key, so a missing tag shows up as a plain string mismatch.
std::string exifText(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? std::string("(none)") : it->toString();
}

class MetadataKept : public ::testing::TestWithParam<const char*> {};

TEST_P(MetadataKept, ByTheFramedPictureWithOrientationOneAndItsSize)
{
    const std::string ext = GetParam();
    TempDir dir;
    const std::string photoPath = dir.file("photo.jpg");
    // The photo goes to disk because readImage here takes a path and returns both the pixels and
    // the metadata.
    writeFileAtomically(photoPath, cameraPhoto());

    Image photo;
    PhotoMetadata metadata;
    ASSERT_TRUE(readImage(photoPath, photo, metadata));
    // The 4 × 2 pixels stored with orientation 6 come back 2 wide, which shows the turn was
    // applied.
    ASSERT_EQ(photo.width(), 2);  // turned upright on loading
    ASSERT_FALSE(metadata.isEmpty());

    const Image framed = pattern(30, 44);
    const std::string outPath = dir.file("framed." + ext);
    WriteOptions options;
    // Only a pointer is stored, so `metadata` must stay alive until writeImage returns.
    options.metadata = &metadata;
    ASSERT_TRUE(writeImage(outPath, framed, options));

    Exiv2::Image::AutoPtr out = Exiv2::ImageFactory::open(outPath);
    out->readMetadata();
    const Exiv2::ExifData& exif = out->exifData();
    EXPECT_EQ(exifText(exif, "Exif.Image.Make"), "Fotokam");
    EXPECT_EQ(exifText(exif, "Exif.Photo.DateTimeOriginal"), "2024:05:17 10:21:33");
    EXPECT_EQ(exifText(exif, "Exif.GPSInfo.GPSLatitude"), "48/1 51/1 2400/100");
    // The orientation is reset to 1 because the pixels written are already upright, and the pixel
    // sizes are those of the 30 × 44 framed picture, not the 4 × 2 photo.
    EXPECT_EQ(exifText(exif, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(exifText(exif, "Exif.Photo.PixelXDimension"), "30");
    EXPECT_EQ(exifText(exif, "Exif.Photo.PixelYDimension"), "44");
    EXPECT_EQ(Exiv2::ExifThumbC(exif).copy().size_, 0) << "the unframed photo's thumbnail stays behind";
    const auto title = out->xmpData().findKey(Exiv2::XmpKey("Xmp.dc.title"));
    ASSERT_NE(title, out->xmpData().end());
    EXPECT_NE(title->toString().find("Harbour at dawn"), std::string::npos);
    const auto xmpOrientation = out->xmpData().findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
    ASSERT_NE(xmpOrientation, out->xmpData().end());
    EXPECT_EQ(xmpOrientation->toString(), "1");
    const auto caption = out->iptcData().findKey(Exiv2::IptcKey("Iptc.Application2.Caption"));
    ASSERT_NE(caption, out->iptcData().end());
    EXPECT_EQ(caption->toString(), "Boats in the morning fog");

    // The picture itself reads back as written, the same size and (lossless formats) pixels.
    Image back;
    ASSERT_TRUE(readImage(outPath, back));
    ASSERT_EQ(back.width(), 30);
    ASSERT_EQ(back.height(), 44);
    // JPEG is lossy, so the pixels are compared byte for byte only for the PNG and TIFF files.
    if (ext != "jpg")
        EXPECT_EQ(std::memcmp(back.data(), framed.data(), framed.byteCount()), 0);
}

TEST_P(MetadataKept, NotWhenNoneAreGiven)
{
    const std::string ext = GetParam();
    TempDir dir;
    const std::string outPath = dir.file("framed." + ext);
    ASSERT_TRUE(writeImage(outPath, pattern(30, 44)));
    Exiv2::Image::AutoPtr out = Exiv2::ImageFactory::open(outPath);
    out->readMetadata();
    // With no metadata in the options, the Make tag must be absent from the file and the XMP and
    // IPTC sets must be empty.
    EXPECT_EQ(exifText(out->exifData(), "Exif.Image.Make"), "(none)");
    EXPECT_TRUE(out->xmpData().empty());
    EXPECT_TRUE(out->iptcData().empty());
}

// The extension string becomes the test's name suffix.
INSTANTIATE_TEST_SUITE_P(Formats, MetadataKept, ::testing::Values("jpg", "png", "tif"),
                         [](const auto& info) { return std::string(info.param); });

TEST(PhotoMetadata, InMemoryPngCarriesThem)
{
    // Here both the reading and the writing work on bytes in memory, with no file involved.
    const Bytes photo = cameraPhoto();
    const PhotoMetadata metadata = readPhotoMetadata(photo);
    Bytes png;
    WriteOptions options;
    options.metadata = &metadata;
    ASSERT_TRUE(encodeImage(pattern(5, 6), "png", png, options));
    const PhotoMetadata back = readPhotoMetadata(png);
    EXPECT_FALSE(back.exif.empty());
    EXPECT_FALSE(back.xmp.empty());
    EXPECT_FALSE(back.iptc.empty());
}

TEST(PhotoMetadata, DamagedOrForeignDataGivesNone)
{
    // 500 identical bytes match no image format, and an empty buffer is tried as well; both must
    // give empty metadata.
    Bytes garbage(500, 0x5A);
    EXPECT_TRUE(readPhotoMetadata(garbage).isEmpty());
    EXPECT_TRUE(readPhotoMetadata({}).isEmpty());
    Bytes photo = cameraPhoto();
    photo.resize(40);  // cut inside the EXIF segment
    // Only the absence of a throw is checked for the cut photo, not what metadata comes back.
    EXPECT_NO_THROW((void)readPhotoMetadata(photo));
}

} // namespace
} // namespace mw
