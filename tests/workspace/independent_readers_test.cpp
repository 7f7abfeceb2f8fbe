// Every writer of ours read back by a reader that is not ours: Qt's image reader, the format's
// reference library (libtiff, OpenJPEG), or ImageMagick for the formats neither knows (TGA,
// PCX, DCX). Our own reader agreeing with our writer proves nothing about other programs.
#include "imaging/image.h"
#include "imaging/image_io.h"

#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <openjpeg.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Which independent program decodes a case's file; the test switches on it to pick one of the read
// functions below.
enum class Reader { Qt, LibTiff, OpenJpeg, ImageMagick };

// One row of the parameterised test. The extension picks our writer through the file name, and the
// other fields shape the source picture and how strictly the read-back is compared.
struct WriterCase {
    const char* ext;
    Reader reader;
    bool alpha;      // the source has partly transparent pixels the format keeps
    int colours;     // 0: a full-colour gradient; 2: black and white; 1: grey; n: n colours
    int tolerance;   // largest difference per channel (lossy formats)
};
// Gives gtest a short printable form for a case, just the extension, instead of a byte dump of the
// struct.
void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.ext; }

// Builds the 37×23 picture handed to the writer. By default it is a gradient: pixel (10, 5) is
// {60, 55, 60}, from x*6, y*11 and (x+y)*4, all below 256 up to (36, 22). colours == 2 gives a
// black-and-white checkerboard of cells 3 wide and 2 high. colours == 1 copies red into green and
// blue. Above 2 it uses values built from (x%4)*80, (y%4)*80 and ((x+y)%2)*200. With alpha on, a
// pixel is 0 where (7x+13y)%4 == 0, and otherwise 128 on even x and 255 on odd x.
mw::Image source(const WriterCase& c)
{
    mw::Image img(37, 23, c.alpha);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            mw::Rgba p{uint8_t(x * 6), uint8_t(y * 11), uint8_t((x + y) * 4), 255};
            if (c.colours == 2)
                p = ((x / 3 + y / 2) % 2) ? mw::Rgba{255, 255, 255, 255} : mw::Rgba{0, 0, 0, 255};
            else if (c.colours == 1)
                p.g = p.b = p.r;
            else if (c.colours > 2)
                p = mw::Rgba{uint8_t((x % 4) * 80), uint8_t((y % 4) * 80), uint8_t(((x + y) % 2) * 200), 255};
            if (c.alpha)
                p.a = uint8_t((x * 7 + y * 13) % 4 == 0 ? 0 : 128 + (x % 2) * 127);
            img.setPixel(x, y, p);
        }
    // Two-colour sources are marked 1 bit per pixel and grey or palette sources 8, so the writer
    // gets that depth along with the pixels. Full-colour sources keep whatever depth the Image
    // constructor set.
    if (c.colours == 2)
        img.setBitsPerPixel(1);
    else if (c.colours >= 1)
        img.setBitsPerPixel(8);
    return img;
}

// Brings any Qt decode into an alpha-carrying mw::Image, so every reader's result is compared the
// same way. A null QImage gives an empty Image, which the test reports as a failed read.
mw::Image fromQImage(const QImage& q)
{
    if (q.isNull())
        return {};
    // Converting to RGBA8888 first puts every pixel in r, g, b, a byte order whatever the file
    // held (palette, grey, 1-bit), so the loop copies four bytes with no format checks.
    const QImage rgba = q.convertToFormat(QImage::Format_RGBA8888);
    mw::Image img(rgba.width(), rgba.height(), true);
    for (int y = 0; y < rgba.height(); ++y)
        for (int x = 0; x < rgba.width(); ++x) {
            const uchar* p = rgba.constScanLine(y) + x * 4;
            img.setPixel(x, y, mw::Rgba{p[0], p[1], p[2], p[3]});
        }
    return img;
}

// error is set only when Qt returns no image, and the Image returned is then empty.
mw::Image readWithQt(const std::string& path, std::string& error)
{
    QImageReader reader(QString::fromStdString(path));
    const QImage q = reader.read();
    if (q.isNull())
        error = reader.errorString().toStdString();
    return fromQImage(q);
}

mw::Image readWithLibTiff(const std::string& path, std::string& error)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) {
        error = "libtiff cannot open it";
        return {};
    }
    // Starting at zero means a missing size tag leaves a zero size rather than an indeterminate
    // one.
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> raster(size_t(w) * h);
    mw::Image img;
    // TIFFReadRGBAImageOriented turns any photometric layout or bit depth into packed 32-bit
    // values. ORIENTATION_TOPLEFT puts row 0 at the top, matching mw::Image. The final 0 asks it
    // to keep going past errors rather than stop.
    if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        img = mw::Image(int(w), int(h), true);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                // TIFFGetR/G/B/A unpack the channels of one packed value. Colour here comes
                // premultiplied by alpha, which the test undoes on the expected side.
                const uint32_t v = raster[size_t(y) * w + x];
                img.setPixel(int(x), int(y), mw::Rgba{uint8_t(TIFFGetR(v)), uint8_t(TIFFGetG(v)),
                                                      uint8_t(TIFFGetB(v)), uint8_t(TIFFGetA(v))});
            }
    } else {
        error = "libtiff cannot read the pixels";
    }
    // Reached on both the success and the failure path, so the handle is closed either way.
    TIFFClose(tif);
    return img;
}

// The picture as OpenJPEG decodes it, or null with `error` set.
struct OpjImageFree {
    // Lets OpjImage free with opj_image_destroy rather than delete, since OpenJPEG allocates the
    // image and its component buffers itself.
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using OpjImage = std::unique_ptr<opj_image_t, OpjImageFree>;

// Runs a fixed sequence: file stream, then a JP2 (boxed) or raw J2K decoder, then setup, header,
// decode and end. The && chain stops at the first failing step. Only full success hands the image
// to the unique_ptr. std::exchange nulls the local so the cleanup below does not free what is
// returned, while an image made by opj_read_header before a later failure is freed there. The
// codec is destroyed before the stream it read from.
OpjImage decodeWithOpenJpeg(const std::string& path, bool jp2, std::string& error)
{
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    opj_codec_t* codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    opj_image_t* image = nullptr;
    OpjImage decoded;
    if (stream && codec && opj_setup_decoder(codec, &params) && opj_read_header(stream, codec, &image) &&
        opj_decode(codec, stream, image) && opj_end_decompress(codec, stream))
        decoded.reset(std::exchange(image, nullptr));
    else
        error = "OpenJPEG cannot decode it";
    if (image)
        opj_image_destroy(image);
    if (codec)
        opj_destroy_codec(codec);
    if (stream)
        opj_stream_destroy(stream);
    return decoded;
}

mw::Image readWithOpenJpeg(const std::string& path, bool jp2, std::string& error)
{
    const OpjImage image = decodeWithOpenJpeg(path, jp2, error);
    mw::Image img;
    if (!image)
        return img;
    // Width and height come from component 0, and every plane is indexed with that width, so
    // sample (x, y) is read at y*w+x in each component.
    const int w = int(image->comps[0].w), h = int(image->comps[0].h);
    const unsigned n = image->numcomps;
    img = mw::Image(w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto at = [&](unsigned c) { return uint8_t(image->comps[c].data[size_t(y) * size_t(w) + size_t(x)]); };
            const uint8_t r = at(0);
            // The component count picks the layout. Three or more components are RGB, with a
            // fourth used as alpha. One component is grey, and two are grey plus alpha. A missing
            // alpha reads as opaque 255. For example, grey-plus-alpha samples 90 and 200 give {90,
            // 90, 90, 200}.
            img.setPixel(x, y, n >= 3 ? mw::Rgba{r, at(1), at(2), n >= 4 ? at(3) : uint8_t(255)}
                                      : mw::Rgba{r, r, r, n == 2 ? at(1) : uint8_t(255)});
        }
    return img;
}

// ImageMagick turns the file into a PNG, which Qt reads.
mw::Image readWithImageMagick(const std::string& path, std::string& error)
{
    // The PNG goes next to the input, inside the test's temporary directory, so it is removed with
    // it.
    const QString png = QString::fromStdString(path) + ".im.png";
    QProcess convert;
    // The "[0]" suffix selects the first frame only. This matters for multi-page input such as
    // DCX, where it makes convert produce exactly the one PNG name read back below.
    convert.start("convert", {QString::fromStdString(path) + "[0]", png});
    // Allows 60 s. A timeout, a failure to start or a nonzero exit fails the read. The message
    // carries both convert's stderr and Qt's own process error text.
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0) {
        error = "ImageMagick's convert failed: " + convert.readAllStandardError().toStdString() +
                convert.errorString().toStdString();
        return {};
    }
    return readWithQt(png.toStdString(), error);
}

// Empty fixture; each WriterCase below runs ReadsWhatWeWrote once.
class IndependentReader : public ::testing::TestWithParam<WriterCase> {};

// Writes source(c) with our writer, decodes it with the case's outside reader, then checks the
// size and compares every pixel's colour within the tolerance and its alpha exactly.
TEST_P(IndependentReader, ReadsWhatWeWrote)
{
    const WriterCase& c = GetParam();
    // Checked first so that an extension our writer does not know fails here, by name, rather than
    // somewhere inside writeImage.
    ASSERT_TRUE(mw::canWrite(c.ext));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = (dir.path() + "/written." + c.ext).toStdString();
    const mw::Image written = source(c);
    const mw::Status st = mw::writeImage(path, written);
    ASSERT_TRUE(st) << st.reason();

    std::string error;
    mw::Image read;
    switch (c.reader) {
    case Reader::Qt: read = readWithQt(path, error); break;
    case Reader::LibTiff: read = readWithLibTiff(path, error); break;
    // .jp2 files get the boxed JP2 decoder and .j2k the raw codestream one. Using the wrong one
    // fails the header read.
    case Reader::OpenJpeg: read = readWithOpenJpeg(path, std::string(c.ext) == "jp2", error); break;
    case Reader::ImageMagick: read = readWithImageMagick(path, error); break;
    }
    ASSERT_FALSE(read.isEmpty()) << error;
    ASSERT_EQ(read.width(), written.width());
    ASSERT_EQ(read.height(), written.height());
    // libtiff's RGBA interface gives colour premultiplied by alpha, as its manual says.
    const bool premultiplied = c.reader == Reader::LibTiff && c.alpha;
    // Computes the value libtiff should report, rounded to nearest. For example, colour 200 at
    // alpha 128 gives (128*200 + 127) / 255 = 25727 / 255 = 100.
    const auto premultiply = [](mw::Rgba p) {
        auto m = [&](uint8_t v) { return uint8_t((p.a * v + 127) / 255); };
        return mw::Rgba{m(p.r), m(p.g), m(p.b), p.a};
    };
    // worst is the largest colour difference seen on any channel. wrongAlpha counts pixels whose
    // alpha is not exact, because alpha gets no tolerance even for lossy formats.
    int worst = 0, wrongAlpha = 0;
    for (int y = 0; y < read.height(); ++y)
        for (int x = 0; x < read.width(); ++x) {
            const mw::Rgba a = premultiplied ? premultiply(written.pixel(x, y)) : written.pixel(x, y);
            const mw::Rgba b = read.pixel(x, y);
            // When the case has no alpha, every pixel read must be fully opaque, whatever the
            // reader does with a missing channel.
            const int expectedAlpha = c.alpha ? a.a : 255;
            wrongAlpha += b.a != expectedAlpha;
            if (expectedAlpha == 0)
                continue;  // the colour under a fully transparent pixel is not kept everywhere
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    EXPECT_LE(worst, c.tolerance);
    EXPECT_EQ(wrongAlpha, 0);
}

// Each case needs its own name, so alpha and colours are appended to the extension. For example,
// the two bmp rows become "bmp" and "bmp_8", and the two tif rows "tif_alpha" and "tif".
INSTANTIATE_TEST_SUITE_P(
    OurWriters, IndependentReader,
    ::testing::Values(WriterCase{"png", Reader::Qt, true, 0, 0}, WriterCase{"png", Reader::Qt, false, 2, 0},
                      WriterCase{"jpg", Reader::Qt, false, 0, 12}, WriterCase{"gif", Reader::Qt, false, 8, 0},
                      WriterCase{"bmp", Reader::Qt, false, 0, 0}, WriterCase{"bmp", Reader::Qt, false, 8, 0},
                      WriterCase{"ppm", Reader::Qt, false, 0, 0}, WriterCase{"pgm", Reader::Qt, false, 1, 0},
                      WriterCase{"pbm", Reader::Qt, false, 2, 0}, WriterCase{"tif", Reader::LibTiff, true, 0, 0},
                      WriterCase{"tif", Reader::LibTiff, false, 0, 0}, WriterCase{"jp2", Reader::OpenJpeg, false, 0, 0},
                      WriterCase{"j2k", Reader::OpenJpeg, false, 0, 0}, WriterCase{"tga", Reader::ImageMagick, true, 0, 0},
                      WriterCase{"pcx", Reader::ImageMagick, false, 0, 0}, WriterCase{"pcx", Reader::ImageMagick, false, 8, 0},
                      WriterCase{"dcx", Reader::ImageMagick, false, 0, 0}),
    [](const auto& info) {
        const WriterCase& c = info.param;
        return std::string(c.ext) + (c.alpha ? "_alpha" : "") + (c.colours ? "_" + std::to_string(c.colours) : "");
    });

// A photo's colour profile in what we write is read by the format's reference library (libpng
// and libjpeg through Qt, libtiff), so other programs show the colours as meant. A PNG written
// through the metadata library alone had an iCCP chunk with an empty name, which libpng drops.
struct ProfileCase {
    const char* ext;
    Reader reader;
};

// Returns the embedded ICC profile bytes as the case's outside reader finds them. An empty vector
// means none was found. error is set when the reader itself failed.
std::vector<uint8_t> profileReadBy(const ProfileCase& c, const std::string& path, std::string& error)
{
    if (c.reader == Reader::ImageMagick) {
        // ImageMagick writes the profile it finds out as a file of its own.
        const QString profile = QString::fromStdString(path) + ".icc";
        QProcess convert;
        convert.start("convert", {QString::fromStdString(path), profile});
        QFile file(profile);
        // Because of the short-circuit order, the profile file is opened only after convert has
        // finished and exited with 0.
        if (!convert.waitForFinished(60000) || convert.exitCode() != 0 || !file.open(QIODevice::ReadOnly)) {
            error = "ImageMagick found no profile: " + convert.readAllStandardError().toStdString();
            return {};
        }
        const QByteArray icc = file.readAll();
        return std::vector<uint8_t>(icc.begin(), icc.end());
    }
    if (c.reader == Reader::OpenJpeg) {
        // Always the JP2 decoder, since the profile travels in JP2 boxes, and jp2 is the only
        // OpenJPEG profile case.
        const OpjImage image = decodeWithOpenJpeg(path, true, error);
        if (!image)
            return {};
        return std::vector<uint8_t>(image->icc_profile_buf, image->icc_profile_buf + image->icc_profile_len);
    }
    if (c.reader == Reader::LibTiff) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        if (!tif) {
            error = "libtiff cannot open it";
            return {};
        }
        uint32_t count = 0;
        void* data = nullptr;
        std::vector<uint8_t> icc;
        // libtiff hands back a count and a pointer into its own memory. The bytes are copied
        // before TIFFClose releases that memory.
        if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &count, &data) && data)
            icc.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + count);
        TIFFClose(tif);
        return icc;
    }
    // Every other reader means Qt (png, jpg). The profile comes from the decoded image's colour
    // space, and a picture without one gives an empty array.
    QImageReader reader(QString::fromStdString(path));
    const QImage read = reader.read();
    if (read.isNull())
        error = reader.errorString().toStdString();
    const QByteArray icc = read.colorSpace().iccProfile();
    return std::vector<uint8_t>(icc.begin(), icc.end());
}

class IndependentProfileReader : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(IndependentProfileReader, ReadsTheProfileWeWrote)
{
    const ProfileCase& c = GetParam();
    // Qt generates the Display P3 profile. The read-back is compared as a QColorSpace rather than
    // byte for byte, so the test checks that the same colour space comes back.
    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    ASSERT_FALSE(p3.isEmpty());
    mw::PhotoMetadata metadata;
    metadata.icc.assign(p3.begin(), p3.end());
    mw::WriteOptions options;
    options.metadata = &metadata;
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/profiled." + c.ext).toStdString();
    // The same full-colour, opaque gradient as the pixel tests, so only the profile differs.
    const mw::Image written = source(WriterCase{c.ext, c.reader, false, 0, 0});
    ASSERT_TRUE(mw::writeImage(path, written, options));

    std::string error;
    const std::vector<uint8_t> read = profileReadBy(c, path, error);
    // Checked before emptiness so that a reader failure shows its own message rather than the
    // generic one below.
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(read.empty()) << "no profile read back";
    const QColorSpace space =
        QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(read.data()), qsizetype(read.size())));
    EXPECT_EQ(space, QColorSpace(QColorSpace::DisplayP3));

    // The profile takes nothing from the picture: our own reader gets the pixels back.
    mw::Image back;
    ASSERT_TRUE(mw::readImage(path, back));
    // JPEG is lossy, so exact pixel equality is checked only for the other formats. For jpg, the
    // test only requires that readImage succeeds.
    if (std::string(c.ext) != "jpg")
        EXPECT_EQ(back, written);
}

// The extension alone names each case, and the five extensions differ.
INSTANTIATE_TEST_SUITE_P(OurWriters, IndependentProfileReader,
                         ::testing::Values(ProfileCase{"png", Reader::Qt}, ProfileCase{"jpg", Reader::Qt},
                                           ProfileCase{"tif", Reader::LibTiff}, ProfileCase{"jp2", Reader::OpenJpeg},
                                           ProfileCase{"bmp", Reader::ImageMagick}),
                         [](const auto& info) { return std::string(info.param.ext); });

} // namespace
