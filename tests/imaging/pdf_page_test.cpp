// One-page PDFs read back by poppler (page size, the picture's size, resolution, encoding and
// colour space) with the cross-reference table checked by hand; the JPEG found in the file
// byte for byte; every bad input refused with its reason and the existing file left whole.
#include "imaging/pdf_page.h"

#include "imaging/image_io.h"
#include "support/icc_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/pdf_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <utility>
#include <ostream>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Fills w × h × components bytes with a fixed pattern that varies from byte to byte, so every run
// encodes the same content.
Bytes samples(int w, int h, int components)
{
    Bytes b(size_t(w) * size_t(h) * size_t(components));
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(i * 7 + i / 97);
    return b;
}

Bytes rgbJpeg(int w, int h, bool progressive = false)
{
    return mwtest::makeJpeg(w, h, JCS_RGB, 3, samples(w, h, 3), progressive);
}
Bytes greyJpeg(int w, int h) { return mwtest::makeJpeg(w, h, JCS_GRAYSCALE, 1, samples(w, h, 1), false); }

// Builds a one-channel grey ICC profile with a gamma of 2.2 and a D50 white point; the tone curve
// is freed once the profile has been built from it.
Bytes greyProfile()
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return mwtest::saveProfile(grey);
}

// With `grey` set, all three channels of each pixel are equal; the table expects such a picture to
// come out with one component.
mw::Image pattern(int w, int h, bool grey)
{
    mw::Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t v = uint8_t(x * 5 + y * 3);
            img.setPixel(x, y, grey ? mw::Rgba{v, v, v, 255} : mw::Rgba{v, uint8_t(y * 9), uint8_t(x ^ y), 255});
        }
    return img;
}

Bytes fileBytes(const fs::path& p) { return mw::readFileBytes(p.string()); }

class PdfFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Parameterised test names contain '/', which would make nested directories in the path,
        // so each one is replaced by '_'.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        // The process id keeps separate runs apart, and remove_all first clears anything an
        // earlier run left at the same path.
        dir = fs::temp_directory_path() / ("mw_pdf_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

enum class Source { RgbJpeg, ProgressiveJpeg, GreyJpeg, RgbImage, GreyImage };
enum class Profile { None, Srgb, Grey };

struct Good {
    const char* name;
    Source source;
    Profile profile;
    int width, height;
    double dpi;
    double paperWidthMm, paperHeightMm;  // 0: the page is the picture
    const char* colour;                  // as pdfimages names it
    int components;
    double pageWidth, pageHeight;        // points
};

// Makes gtest print the row's name for a failing case instead of the struct's raw bytes.
void PrintTo(const Good& g, std::ostream* os) { *os << g.name; }

class PdfPageGood : public PdfFolder, public ::testing::WithParamInterface<Good> {};

TEST_P(PdfPageGood, PopplerSeesThePageAndThePicture)
{
    const Good g = GetParam();
    // The profile embedded with the picture is chosen by the row; with None, an empty byte vector
    // is passed.
    const Bytes icc = g.profile == Profile::Srgb ? mwtest::srgbProfile()
                      : g.profile == Profile::Grey ? greyProfile()
                                                   : Bytes();
    // Without paper, the page is the picture's own size; a row with a paper width replaces that
    // with the picture centred on the paper, and the case stops if the picture does not fit.
    mw::PdfPlacement placement = mw::wholePage(g.width, g.height, g.dpi);
    if (g.paperWidthMm > 0) {
        const mw::Result<mw::PdfPlacement> onPaper =
            mw::centredOnPaper(g.width, g.height, g.dpi, g.paperWidthMm, g.paperHeightMm);
        ASSERT_TRUE(onPaper) << onPaper.reason();
        placement = *onPaper;
    }
    const fs::path out = dir / "page.pdf";
    Bytes jpeg;
    // JPEG sources go into the PDF as compressed bytes, while the image sources go in as pixels;
    // the expected encoding at the checks below depends on this.
    const bool isJpeg = g.source == Source::RgbJpeg || g.source == Source::ProgressiveJpeg || g.source == Source::GreyJpeg;
    if (isJpeg) {
        jpeg = g.source == Source::GreyJpeg ? greyJpeg(g.width, g.height)
                                            : rgbJpeg(g.width, g.height, g.source == Source::ProgressiveJpeg);
        const mw::Status st = mw::writePdfFile(out.string(), jpeg, placement, icc);
        ASSERT_TRUE(st) << st.reason();
    } else {
        const mw::Status st =
            mw::writePdfFile(out.string(), pattern(g.width, g.height, g.source == Source::GreyImage), placement, icc);
        ASSERT_TRUE(st) << st.reason();
    }

    const Bytes file = fileBytes(out);
    // An empty string from xrefFault means the cross-reference table passed the check made by
    // hand.
    EXPECT_EQ(mwtest::xrefFault(file), "");
    const mwtest::PdfSeen seen = mwtest::seePdf(out.string());
    ASSERT_EQ(seen.problem, "");
    EXPECT_EQ(seen.pages, 1);
    // Without paper, the page side in points is pixels × 72 / dpi: 300 px at 300 dpi gives 72
    // points, and 97 px at 96 dpi gives 72.75.
    EXPECT_NEAR(seen.pageWidth, g.pageWidth, 0.01);
    EXPECT_NEAR(seen.pageHeight, g.pageHeight, 0.01);
    ASSERT_EQ(seen.pictures.size(), 1u);
    const mwtest::PdfSeen::Picture& p = seen.pictures[0];
    EXPECT_EQ(p.width, g.width);
    EXPECT_EQ(p.height, g.height);
    EXPECT_EQ(p.colour, g.colour);
    EXPECT_EQ(p.components, g.components);
    EXPECT_EQ(p.encoding, isJpeg ? "jpeg" : "image");
    // The resolution poppler reports is pixels per inch of the placed picture, allowed to be off
    // by 1.
    EXPECT_NEAR(p.xPpi, g.dpi, 1);
    EXPECT_NEAR(p.yPpi, g.dpi, 1);
    if (isJpeg) {
        const size_t at = mwtest::findBytes(file, jpeg);
        ASSERT_NE(at, std::string::npos) << "the JPEG is not in the file as it was";
        // The 7 bytes before the JPEG must be "stream\n", so the JPEG forms the stream's data
        // unchanged from its very first byte.
        EXPECT_EQ(std::string(file.begin() + long(at) - 7, file.begin() + long(at)), "stream\n");
    }
    // The profile is looked for only when it became the colour space; a profile whose channel
    // count differs from the picture's leaves the device space and is not checked.
    if (std::string(g.colour) == "icc") {
        EXPECT_NE(mwtest::findBytes(file, icc), std::string::npos) << "the profile is not in the file as it was";
    }
}

// Points: 72 a inch; A4 is 595.276 x 841.89, Letter 612 x 792.
INSTANTIATE_TEST_SUITE_P(
    Table, PdfPageGood,
    ::testing::Values(
        Good{"rgb_jpeg_with_profile", Source::RgbJpeg, Profile::Srgb, 300, 200, 300, 0, 0, "icc", 3, 72, 48},
        Good{"rgb_jpeg_plain", Source::RgbJpeg, Profile::None, 300, 200, 150, 0, 0, "rgb", 3, 144, 96},
        Good{"progressive_jpeg", Source::ProgressiveJpeg, Profile::Srgb, 97, 61, 96, 0, 0, "icc", 3, 72.75, 45.75},
        Good{"grey_jpeg", Source::GreyJpeg, Profile::None, 120, 80, 300, 0, 0, "gray", 1, 28.8, 19.2},
        Good{"grey_jpeg_grey_profile", Source::GreyJpeg, Profile::Grey, 120, 80, 300, 0, 0, "icc", 1, 28.8, 19.2},
        // A profile for other channels than the picture's would be a broken PDF: the device space.
        Good{"grey_jpeg_rgb_profile", Source::GreyJpeg, Profile::Srgb, 120, 80, 300, 0, 0, "gray", 1, 28.8, 19.2},
        Good{"rgb_jpeg_grey_profile", Source::RgbJpeg, Profile::Grey, 120, 80, 300, 0, 0, "rgb", 3, 28.8, 19.2},
        Good{"jpeg_on_a4_turned", Source::RgbJpeg, Profile::Srgb, 600, 400, 150, 210, 297, "icc", 3, 841.89,
             595.276},
        Good{"jpeg_on_letter_upright", Source::RgbJpeg, Profile::None, 400, 600, 150, 215.9, 279.4, "rgb", 3, 612,
             792},
        Good{"image_with_profile", Source::RgbImage, Profile::Srgb, 150, 100, 300, 0, 0, "icc", 3, 36, 24},
        Good{"image_plain", Source::RgbImage, Profile::None, 151, 99, 72, 0, 0, "rgb", 3, 151, 99},
        Good{"grey_image_grey_profile", Source::GreyImage, Profile::Grey, 64, 64, 300, 0, 0, "icc", 1, 15.36, 15.36},
        Good{"image_on_a5", Source::RgbImage, Profile::None, 200, 300, 100, 148, 210, "rgb", 3, 419.528,
             595.276}));

// Bad input: refused with the reason, writing nothing over the file already there.
struct Bad {
    // Shown as the case's name on failure.
    const char* name;
    // Tries to write the bad input to the given path and returns the status.
    std::function<mw::Status(const std::string& path)> write;
    // A piece of text that the refusal's reason must contain.
    const char* reasonHas;
};

void PrintTo(const Bad& b, std::ostream* os) { *os << b.name; }

// A 64 x 48 JPEG with bytes of its frame header changed, each at its offset from the marker's
// code (C0): 3 the sample bits, 4 and 5 the height, 6 and 7 the width, 8 the components.
Bytes patchedFrameHeader(std::initializer_list<std::pair<size_t, uint8_t>> changes)
{
    Bytes jpeg = rgbJpeg(64, 48);
    // The search starts at 2, past the two-byte start marker, and takes the first FF C0 pair;
    // offsets count from the C0 byte, so offset 0 rewrites the marker code itself.
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            for (const auto& [offset, value] : changes)
                jpeg[i + 1 + offset] = value;
            return jpeg;
        }
    // With no frame header found, the JPEG is returned unchanged and the test is marked as failed.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// The default placement matches the 64 × 48 picture that patchedFrameHeader starts from, at 72
// dpi.
mw::Status writeJpeg(const std::string& path, const Bytes& jpeg, mw::PdfPlacement placement = mw::wholePage(64, 48, 72))
{
    return mw::writePdfFile(path, jpeg, placement);
}

class PdfPageBad : public PdfFolder, public ::testing::WithParamInterface<Bad> {};

TEST_P(PdfPageBad, RefusedAndTheOldFileStays)
{
    const Bad b = GetParam();
    const fs::path out = dir / "old.pdf";
    const Bytes old = {'o', 'l', 'd'};
    // A small file is written in place first, so the case can show that a refused write leaves it
    // untouched.
    mw::writeFileAtomically(out.string(), old);
    const mw::Status st = b.write(out.string());
    ASSERT_FALSE(st) << b.name;
    EXPECT_NE(st.reason().find(b.reasonHas), std::string::npos) << st.reason();
    EXPECT_EQ(fileBytes(out), old);
    // Exactly one entry, the old file, may remain, so no temporary file is left behind after a
    // refusal.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "a temporary was left";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PdfPageBad,
    ::testing::Values(
        Bad{"not_jpeg", [](const std::string& p) { return writeJpeg(p, Bytes{'G', 'I', 'F', '8', '9', 'a'}); },
            "does not start as a JPEG"},
        Bad{"ends_in_a_segment",
            [](const std::string& p) {
                // Only the first 12 bytes are kept, so the data ends inside a segment.
                const Bytes jpeg = rgbJpeg(64, 48);
                return writeJpeg(p, Bytes(jpeg.begin(), jpeg.begin() + 12));
            },
            "runs past the end"},
        Bad{"no_frame_header",
            [](const std::string& p) {
                // A start marker, one short segment and a scan marker, with no frame header
                // anywhere among them.
                return writeJpeg(p, Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J', 'F', 0xFF, 0xDA, 0x00, 0x02});
            },
            "no frame header"},
        Bad{"height_0", [](const std::string& p) { return writeJpeg(p, patchedFrameHeader({{4, 0}, {5, 0}})); }, "64 x 0 pixels"},
        Bad{"twelve_bit", [](const std::string& p) { return writeJpeg(p, patchedFrameHeader({{3, 12}})); }, "12 bits"},
        Bad{"arithmetic", [](const std::string& p) { return writeJpeg(p, patchedFrameHeader({{0, 0xC9}})); },
            "arithmetic-coded"},
        Bad{"two_components", [](const std::string& p) { return writeJpeg(p, patchedFrameHeader({{8, 2}})); },
            "2 colour components"},
        Bad{"cmyk",
            [](const std::string& p) { return writeJpeg(p, mwtest::makeJpeg(16, 16, JCS_CMYK, 4, samples(16, 16, 4), false)); },
            "CMYK"},
        Bad{"absurd_size",
            [](const std::string& p) {
                // Setting both bytes of the height and of the width to 0xFF gives 65535 × 65535
                // pixels; only the "JPEG: " prefix of the reason is checked.
                return writeJpeg(p, patchedFrameHeader({{4, 0xFF}, {5, 0xFF}, {6, 0xFF}, {7, 0xFF}}));
            },
            "JPEG: "},
        Bad{"page_0", [](const std::string& p) { return writeJpeg(p, rgbJpeg(64, 48), mw::PdfPlacement{0, 100}); },
            "above 0"},
        Bad{"page_negative",
            [](const std::string& p) { return writeJpeg(p, rgbJpeg(64, 48), mw::PdfPlacement{100, -5}); }, "above 0"},
        Bad{"page_beyond_3_metres",
            [](const std::string& p) { return writeJpeg(p, rgbJpeg(64, 48), mw::PdfPlacement{100, 8505}); },
            "beyond the 3 metres"},
        Bad{"picture_off_the_page",
            [](const std::string& p) {
                return writeJpeg(p, rgbJpeg(64, 48), mw::PdfPlacement{100, 100, 50, 0, 60, 40});
            },
            "not on the page"},
        Bad{"image_empty",
            [](const std::string& p) { return mw::writePdfFile(p, mw::Image(), mw::wholePage(10, 10, 72)); },
            "no picture"},
        Bad{"image_page_beyond_3_metres",
            [](const std::string& p) { return mw::writePdfFile(p, pattern(10, 10, false), mw::wholePage(10, 10, 0.08)); },
            "beyond the 3 metres"}));

// A page of exactly 3 metres is the largest there is.
TEST_F(PdfFolder, ThreeMetresIsTheLargestPage)
{
    // 3000 mm / 25.4 × 72 is about 8503.94 points, the size the reading back below expects.
    const double side = 3000.0 / 25.4 * 72.0;
    const fs::path out = dir / "large.pdf";
    ASSERT_TRUE(writeJpeg(out.string(), rgbJpeg(64, 48), mw::PdfPlacement{side, side}));
    const mwtest::PdfSeen seen = mwtest::seePdf(out.string());
    ASSERT_EQ(seen.problem, "");
    EXPECT_NEAR(seen.pageWidth, 8503.94, 0.01);
    // A tenth of a point beyond that size is refused.
    EXPECT_FALSE(writeJpeg(out.string(), rgbJpeg(64, 48), mw::PdfPlacement{side + 0.1, side}));
}

TEST_F(PdfFolder, AFileThatCannotBeCreatedThrows)
{
    // The "missing" directory is never created, so the file cannot be opened; both overloads are
    // expected to throw FileError rather than return a failed status.
    const std::string out = (dir / "missing" / "page.pdf").string();
    EXPECT_THROW((void)writeJpeg(out, rgbJpeg(64, 48)), mw::FileError);
    EXPECT_THROW((void)mw::writePdfFile(out, pattern(8, 8, false), mw::wholePage(8, 8, 72)), mw::FileError);
}

struct Paper {
    int width, height;
    double dpi, paperWidthMm, paperHeightMm;
    bool fits;
    // These are left at 0 for rows that do not fit, since such rows are only checked for their
    // reason.
    double pageWidth = 0, pageHeight = 0, x = 0, y = 0;  // points, when it fits
};

class PdfOnPaper : public ::testing::TestWithParam<Paper> {};

TEST_P(PdfOnPaper, CentredAtItsTrueSizeOrRefused)
{
    const Paper c = GetParam();
    const mw::Result<mw::PdfPlacement> p = mw::centredOnPaper(c.width, c.height, c.dpi, c.paperWidthMm, c.paperHeightMm);
    // The reason is printed only when the placement was refused, because only then does it have
    // one.
    ASSERT_EQ(bool(p), c.fits) << (p ? "" : p.reason());
    if (!c.fits) {
        EXPECT_NE(p.reason().find("larger than the paper"), std::string::npos) << p.reason();
        return;
    }
    EXPECT_NEAR(p->pageWidth, c.pageWidth, 0.01);
    EXPECT_NEAR(p->pageHeight, c.pageHeight, 0.01);
    // The picture's size on the page must be exact, pixels × 72 / dpi, whatever paper it is placed
    // on.
    EXPECT_NEAR(p->width, c.width * 72.0 / c.dpi, 1e-9);
    EXPECT_NEAR(p->height, c.height * 72.0 / c.dpi, 1e-9);
    EXPECT_NEAR(p->x, c.x, 0.01);
    EXPECT_NEAR(p->y, c.y, 0.01);
}

// For the first row, 1500 × 1000 px at 300 dpi is 360 × 240 points; on A4 turned to 841.89 ×
// 595.276, x is (841.89 − 360) / 2 = 240.945 and y is (595.276 − 240) / 2 = 177.638. For the A4
// row, 2480 px is 595.2 points, so x is 0.038, while 3508 px is 841.92 points, so y is −0.015. A
// height of 3520 px is 844.8 points and does not fit.
INSTANTIATE_TEST_SUITE_P(
    Table, PdfOnPaper,
    ::testing::Values(Paper{1500, 1000, 300, 210, 297, true, 841.89, 595.276, 240.945, 177.638},
                      // The paper's sides in either order: turned by the picture alone.
                      Paper{1500, 1000, 300, 297, 210, true, 841.89, 595.276, 240.945, 177.638},
                      Paper{1000, 1500, 300, 297, 210, true, 595.276, 841.89, 177.638, 240.945},
                      Paper{600, 600, 300, 215.9, 279.4, true, 612, 792, 234, 324},
                      // A4 at 300 dpi is 3507.87 pixels high: the picture of 3508 is A4.
                      Paper{2480, 3508, 300, 210, 297, true, 595.276, 841.89, 0.038, -0.015},
                      Paper{3000, 2000, 300, 148, 210, false}, Paper{2481, 3520, 300, 210, 297, false}));

} // namespace
