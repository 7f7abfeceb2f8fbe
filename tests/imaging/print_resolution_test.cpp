// The resolution a written picture records, read back by the format's own library and by
// exiv2; and with none asked for, the files are byte for byte what they were.
#include "imaging/image_io.h"
#include "imaging/photo_metadata.h"
#include "imaging/print_resolution.h"

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace {

using Bytes = std::vector<uint8_t>;

mw::Image pattern(int w, int h)
{
    mw::Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, mw::Rgba{uint8_t(x * 13), uint8_t(y * 7), uint8_t(x ^ y), 255});
    return img;
}

// Camera data with a resolution of its own (72 dpi), which the framed picture's must replace.
mw::PhotoMetadata cameraData()
{
    Bytes jpeg;
    EXPECT_TRUE(mw::encodeImage(pattern(8, 8), "jpg", jpeg));
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(jpeg.data(), long(jpeg.size()));
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Fotokam";
    exif["Exif.Image.XResolution"] = Exiv2::URational(72, 1);
    exif["Exif.Image.YResolution"] = Exiv2::URational(72, 1);
    exif["Exif.Image.ResolutionUnit"] = uint16_t(2);
    image->setExifData(exif);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf buf = io.read(long(io.size()));
    return mw::readPhotoMetadata(Bytes(buf.pData_, buf.pData_ + buf.size_));
}

struct JfifDensity {
    int unit = -1, x = 0, y = 0;
};
JfifDensity libjpegDensity(const Bytes& file)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), (unsigned long)file.size());
    jpeg_read_header(&cinfo, TRUE);
    JfifDensity d{cinfo.saw_JFIF_marker ? cinfo.density_unit : -1, cinfo.X_density, cinfo.Y_density};
    jpeg_destroy_decompress(&cinfo);
    return d;
}

struct PngReadState {
    const Bytes* file;
    size_t at = 8;
};
// pHYs as libpng reads it: x and y pixels per unit and the unit; unit -1 when absent.
std::array<long, 3> libpngPhys(const Bytes& file)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngReadState state{&file};
    png_set_read_fn(png, &state, [](png_structp p, png_bytep out, png_size_t n) {
        auto* s = static_cast<PngReadState*>(png_get_io_ptr(p));
        std::memcpy(out, s->file->data() + s->at, n);
        s->at += n;
    });
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 x = 0, y = 0;
    int unit = -1;
    if (!png_get_pHYs(png, info, &x, &y, &unit))
        unit = -1;
    png_destroy_read_struct(&png, &info, nullptr);
    return {long(x), long(y), long(unit)};
}

struct TiffResolution {
    float x = 0, y = 0;
    int unit = 0;
};
TiffResolution libtiffResolution(const std::string& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    EXPECT_NE(tif, nullptr);
    TiffResolution r;
    uint16_t unit = 0;
    EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_XRESOLUTION, &r.x));
    EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_YRESOLUTION, &r.y));
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    r.unit = unit;
    TIFFClose(tif);
    return r;
}

// X/YResolution and the unit as exiv2 reads them from the file.
std::tuple<double, double, long> exiv2Resolution(const std::string& path)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const auto x = exif.findKey(Exiv2::ExifKey("Exif.Image.XResolution"));
    const auto y = exif.findKey(Exiv2::ExifKey("Exif.Image.YResolution"));
    const auto unit = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
    if (x == exif.end() || y == exif.end())
        return {0, 0, 0};
    return {x->toFloat(), y->toFloat(), unit == exif.end() ? 2 : unit->toLong()};
}

struct Case {
    double dpi;
    bool camera;
};

class PrintResolution : public ::testing::TestWithParam<Case> {
protected:
    std::string write(const char* ext, double dpi, const mw::PhotoMetadata* md)
    {
        const std::string path =
            (std::filesystem::temp_directory_path() / ("mw_dpi_" + std::to_string(::getpid()) + "." + ext)).string();
        mw::WriteOptions o;
        o.dotsPerInch = dpi;
        o.metadata = md;
        EXPECT_TRUE(mw::writeImage(path, pattern(37, 23), o));
        m_paths.push_back(path);
        return path;
    }
    void TearDown() override
    {
        for (const std::string& p : m_paths)
            std::filesystem::remove(p);
    }
    std::vector<std::string> m_paths;
};

TEST_P(PrintResolution, EveryReaderSeesIt)
{
    const Case c = GetParam();
    const mw::PhotoMetadata camera = cameraData();
    const mw::PhotoMetadata* md = c.camera ? &camera : nullptr;

    const std::string jpg = write("jpg", c.dpi, md);
    const JfifDensity d = libjpegDensity(mw::readFileBytes(jpg));
    EXPECT_EQ(d.unit, 1);
    EXPECT_EQ(d.x, std::lround(c.dpi));
    EXPECT_EQ(d.y, std::lround(c.dpi));

    const std::string png = write("png", c.dpi, md);
    const auto phys = libpngPhys(mw::readFileBytes(png));
    EXPECT_EQ(phys[2], PNG_RESOLUTION_METER);
    EXPECT_EQ(phys[0], std::lround(c.dpi / 0.0254));
    EXPECT_EQ(phys[1], phys[0]);

    const std::string tif = write("tif", c.dpi, md);
    const TiffResolution t = libtiffResolution(tif);
    EXPECT_FLOAT_EQ(t.x, float(c.dpi));
    EXPECT_FLOAT_EQ(t.y, float(c.dpi));
    EXPECT_EQ(t.unit, RESUNIT_INCH);

    // BMP: pixels per metre in the info header (bytes 38 and 42), as the PNG's pHYs.
    const std::string bmp = write("bmp", c.dpi, md);
    const std::vector<uint8_t> b = mw::readFileBytes(bmp);
    ASSERT_GE(b.size(), 46u);
    auto u32 = [&b](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
    EXPECT_EQ(u32(38), uint32_t(std::lround(c.dpi / 0.0254)));
    EXPECT_EQ(u32(42), u32(38));

    // exiv2 reads the TIFF's own tags; the JPEG's and PNG's only when the camera data is kept,
    // where the framed picture's resolution replaces the camera's 72 dpi.
    std::vector<std::string> withExif = {tif};
    if (c.camera)
        withExif.insert(withExif.end(), {jpg, png});
    for (const std::string& file : withExif) {
        SCOPED_TRACE(file);
        const auto [x, y, unit] = exiv2Resolution(file);
        EXPECT_NEAR(x, c.dpi, 1e-6);
        EXPECT_NEAR(y, c.dpi, 1e-6);
        EXPECT_EQ(unit, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintResolution,
                         ::testing::Values(Case{150, false}, Case{300, false}, Case{112.5, true}, Case{75, true},
                                           Case{37.5, false}, Case{300, true}));

// Without a resolution the writers give the bytes they always gave; with one, the JFIF
// density and the pHYs chunk are the only difference.
TEST(PrintResolutionBytes, TheResolutionIsTheOnlyDifference)
{
    const mw::Image img = pattern(41, 29);
    mw::WriteOptions none, some;
    some.dotsPerInch = 300;
    Bytes jpgNone, jpgSome, pngNone, pngSome;
    ASSERT_TRUE(mw::encodeImage(img, "jpg", jpgNone, none));
    ASSERT_TRUE(mw::encodeImage(img, "jpg", jpgSome, some));
    ASSERT_TRUE(mw::encodeImage(img, "png", pngNone, none));
    ASSERT_TRUE(mw::encodeImage(img, "png", pngSome, some));

    // JFIF APP0 right after SOI: units at 13, X and Y density at 14..17.
    ASSERT_EQ(jpgNone.size(), jpgSome.size());
    ASSERT_EQ(std::memcmp(jpgSome.data() + 6, "JFIF", 4), 0);
    EXPECT_EQ(jpgNone[13], 0);
    EXPECT_EQ(jpgSome[13], 1);
    EXPECT_EQ(jpgSome[14] << 8 | jpgSome[15], 300);
    Bytes patched = jpgSome;
    std::copy(jpgNone.begin() + 13, jpgNone.begin() + 18, patched.begin() + 13);
    EXPECT_TRUE(patched == jpgNone);

    const Bytes phys = mw::pngPhysChunk(300);
    ASSERT_EQ(pngSome.size(), pngNone.size() + phys.size());
    const size_t afterHeader = 8 + 25;
    EXPECT_TRUE(std::equal(phys.begin(), phys.end(), pngSome.begin() + long(afterHeader)));
    Bytes without = pngSome;
    without.erase(without.begin() + long(afterHeader), without.begin() + long(afterHeader + phys.size()));
    EXPECT_TRUE(without == pngNone);
}

} // namespace
