// The frame maker on drawn pictures of whole frames: the border it finds, the round trip
// through the real frame builder, and the joins between edge tiles.
#include "framelib/frame_maker.h"

#include "compose/mitrebox.h"
#include "framelib/frame_library.h"
#include "framelib/frame_pictures.h"
#include "imaging/image_io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using mwtest::Moulding;

// The spans between the corners are 240 - 60 = 180 and 180 - 60 = 120. Both are divisible by the
// 12-pixel bead period, but not by the fitted period 180 / 11 ≈ 16.36.
constexpr int kW = 240, kH = 180, kBorder = 30;

// One picture drawn by drawFramePicture: the moulding, and whether the opening is transparent or
// opaque in the plain opening colour.
struct Case {
    Moulding moulding;
    bool transparent;
};

std::string caseName(const Case& c)
{
    return std::string(mwtest::mouldingName(c.moulding)) + (c.transparent ? ", transparent opening" : ", plain opening");
}

// Every moulding appears twice, once with each kind of opening, so each loop below covers all
// eight pictures.
const Case kCases[] = {
    {Moulding::Wood, true},        {Moulding::Wood, false},  {Moulding::Beads, true},
    {Moulding::Beads, false},      {Moulding::BeadsFitted, true}, {Moulding::BeadsFitted, false},
    {Moulding::Plain, true},       {Moulding::Plain, false},
};

// Gives each test its own library root, named by test name and process id so runs in parallel do
// not collide. It is emptied before the test and removed after.
class TempLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               ("mw_maker_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        // Clears anything left by an earlier run that had the same name and pid, so writeNewFrame
        // never meets an existing frame.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    // The trailing slash makes the text usable as a folder prefix for writeNewFrame.
    QString rootText() const { return QString::fromStdString(root.string() + "/"); }
    // Builds root/<dpi>/<group>/<name>_thumb.png, the frame path that buildFramedImage is given.
    QString framePath(const char* dpi, const char* group, const char* name) const
    {
        return QString::fromStdString((root / dpi / group / (std::string(name) + "_thumb.png")).string());
    }
    fs::path root;
};

// Frames a w x h opaque picture of one flat colour at scale 1.0. On failure it records a non-fatal
// failure and returns an empty image, which is why callers assert the width before measuring.
mw::Image framed(const QString& framePath, int w, int h)
{
    mw::TFrameForm form;
    mw::Result<mw::FramedImage> out = form.buildFramedImage(mw::Image(w, h, false, mw::Rgba{90, 120, 150, 255}),
                                                            framePath, 1.0);
    EXPECT_TRUE(out.isOk()) << out.reason();
    return out ? out->picture : mw::Image();
}

// Sum of absolute red, green and blue differences between two pixels, from 0 to 765; alpha is
// ignored.
int colourStep(const mw::Image& img, int x0, int y0, int x1, int y1)
{
    const mw::Rgba p = img.pixel(x0, y0), q = img.pixel(x1, y1);
    return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
}

// Mean step across the joins between edge tiles over mean step between neighbouring columns
// (rows) inside the tiles, in the bands of all four sides of a framed picture whose span holds
// `tiles` whole tiles, so the joins lie at known places. The worse of the two directions.
double seamRatio(const mw::Image& img, int border, int tileW, int tileH)
{
    // alongX compares neighbouring columns in the top and bottom bands; otherwise it compares
    // neighbouring rows in the left and right bands.
    auto ratio = [&](bool alongX) {
        const int length = alongX ? img.width() : img.height();
        const int depth = alongX ? img.height() : img.width();
        const int tile = alongX ? tileW : tileH;
        double join = 0, inside = 0;
        int joins = 0, insides = 0;
        // a starts one past the inner corner, so each step compares two pixels inside the span and
        // never crosses into a corner. With border 30 and tile 12, the joins are at a = 42, 54,
        // and so on.
        for (int a = border + 1; a < length - border; ++a) {
            const bool atJoin = (a - border) % tile == 0;
            for (int band : {0, 1})
                for (int d = 0; d < border; ++d) {
                    // Band 0 runs from the top or left outer edge; band 1 mirrors it from the
                    // bottom or right edge.
                    const int across = band == 0 ? d : depth - 1 - d;
                    const int step = alongX ? colourStep(img, a, across, a - 1, across) : colourStep(img, across, a, across, a - 1);
                    (atJoin ? join : inside) += step;
                    ++(atJoin ? joins : insides);
                }
        }
        EXPECT_GT(joins, 0);
        // The 1e-9 floor keeps the division finite: for the plain moulding, whose colour does not
        // change along a side, join and inside steps are both 0 and the ratio is 0 / 1e-9 = 0.
        return (join / std::max(1, joins)) / std::max(1e-9, inside / std::max(1, insides));
    };
    return std::max(ratio(true), ratio(false));
}

// PSNR of `out` against `picture` over the ring, and whether the corner squares are identical.
double ringPsnr(const mw::Image& out, const mw::Image& picture, int border, bool& cornersEqual)
{
    // Squared channel differences over ring pixels only; n counts three channels per pixel, so mse
    // is per channel.
    double sum = 0;
    int64_t n = 0;
    cornersEqual = true;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // dx and dy are the distances to the nearest vertical and horizontal edge. A pixel is
            // in the ring when the smaller one is below border, and in a corner square when both
            // are.
            const int dx = std::min(x, picture.width() - 1 - x), dy = std::min(y, picture.height() - 1 - y);
            if (std::min(dx, dy) >= border)
                continue;
            const mw::Rgba p = out.pixel(x, y), q = picture.pixel(x, y);
            const int dr = p.r - q.r, dg = p.g - q.g, db = p.b - q.b;
            sum += dr * dr + dg * dg + db * db;
            n += 3;
            if (dx < border && dy < border && !(p.r == q.r && p.g == q.g && p.b == q.b))
                cornersEqual = false;
        }
    const double mse = sum / double(n);
    // An identical ring gives infinity. For example, mse 20 gives 10 * log10(65025 / 20) ≈ 35.12
    // dB, just above the 35 dB bar used below.
    return mse == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(FindFrameBorder, IsTheNarrowestSideOfTheRing)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(caseName(c));
        const mw::Result<int> border = mw::findFrameBorder(mwtest::drawFramePicture(kW, kH, kBorder, c.moulding, c.transparent));
        ASSERT_TRUE(border.isOk()) << border.reason();
        EXPECT_EQ(*border, kBorder);
    }
    // The opening moved 6 pixels left: the left side is the narrowest.
    mw::Image picture = mwtest::drawFramePicture(kW, kH, kBorder, Moulding::Plain, true);
    // Makes columns 24..29 transparent beside the opening, so the left side of the ring is 24
    // pixels wide while the others stay 30.
    for (int y = kBorder; y < kH - kBorder; ++y)
        for (int x = kBorder - 6; x < kBorder; ++x)
            picture.setPixel(x, y, mw::Rgba{0, 0, 0, 0});
    const mw::Result<int> narrow = mw::findFrameBorder(picture);
    ASSERT_TRUE(narrow.isOk()) << narrow.reason();
    EXPECT_EQ(*narrow, kBorder - 6);
}

TEST(SliceFramePicture, CornersAreCutAndEdgeTilesDivideTheSpan)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(caseName(c));
        const mw::Image picture = mwtest::drawFramePicture(kW, kH, kBorder, c.moulding, c.transparent);
        const mw::Result<mw::FramePieceSet> set = mw::sliceFramePicture(picture, kBorder);
        ASSERT_TRUE(set.isOk()) << set.reason();
        // Each side's span must be a whole number of tiles: 180 and 120 for this picture.
        EXPECT_EQ((kW - 2 * kBorder) % set->horizontal.length, 0);
        EXPECT_EQ((kH - 2 * kBorder) % set->vertical.length, 0);
        EXPECT_EQ(set->piece(2).width(), set->horizontal.length);
        EXPECT_EQ(set->piece(8).height(), kBorder);
        EXPECT_EQ(set->piece(4).height(), set->vertical.length);
        // These pixel checks show piece 9 holding the bottom-right corner and piece 3 the
        // top-right corner starting at x = w - border.
        EXPECT_EQ(set->piece(9).pixel(kBorder - 1, kBorder - 1), picture.pixel(kW - 1, kH - 1));
        EXPECT_EQ(set->piece(3).pixel(0, kBorder - 1), picture.pixel(kW - kBorder, kBorder - 1));
    }
    // Beads every 12 pixels give 12-pixel tiles; beads fitted at a fractional period keep the
    // whole span, the only tile that ends where it starts.
    const auto beads = mw::sliceFramePicture(mwtest::drawFramePicture(kW, kH, kBorder, Moulding::Beads, true), kBorder);
    ASSERT_TRUE(beads.isOk());
    EXPECT_EQ(beads->horizontal.length, 12);
    EXPECT_EQ(beads->vertical.length, 12);
    const auto fitted =
        mw::sliceFramePicture(mwtest::drawFramePicture(kW, kH, kBorder, Moulding::BeadsFitted, true), kBorder);
    ASSERT_TRUE(fitted.isOk());
    // The fitted period is 180 / round(180 / 17) = 180 / 11, not a whole number of pixels, so no
    // shorter whole-pixel tile repeats and the tile is the whole 180-pixel span.
    EXPECT_EQ(fitted->horizontal.length, kW - 2 * kBorder);
}

TEST(SliceFramePicture, APlainOpeningBecomesTransparentInsideThePieces)
{
    // A border wider than the ring reaches into the opening.
    const mw::Image picture = mwtest::drawFramePicture(kW, kH, kBorder, Moulding::Wood, false);
    // With border 40, corner pixel (35, 35) lies 35 pixels in and falls in the drawn opening, so
    // it must come out transparent. Pixel (25, 25) is moulding and stays opaque.
    const mw::Result<mw::FramePieceSet> set = mw::sliceFramePicture(picture, kBorder + 10);
    ASSERT_TRUE(set.isOk()) << set.reason();
    const mw::Image& corner = set->piece(1);
    EXPECT_EQ(corner.pixel(kBorder + 5, kBorder + 5).a, 0);
    EXPECT_EQ(corner.pixel(kBorder - 5, kBorder - 5).a, 255);
    // In piece 6, column 2 falls where the drawn opening was and column 15 on the moulding.
    EXPECT_EQ(set->piece(6).pixel(2, 0).a, 0);
    EXPECT_EQ(set->piece(6).pixel(15, 0).a, 255);
}

TEST_F(TempLibrary, RoundTripReproducesTheBorderAndTilesJoinWithoutSeams)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(caseName(c));
        const mw::Image picture = mwtest::drawFramePicture(kW, kH, kBorder, c.moulding, c.transparent);
        // A short name such as "T1" for the transparent beads picture, since each enum value is
        // cast to its number.
        const std::string name = std::string(c.transparent ? "T" : "P") + std::to_string(int(c.moulding));
        mw::NewFrameRequest request;
        request.group = "Made";
        request.name = QString::fromStdString(name);
        const mw::Status written = mw::writeNewFrame(rootText(), picture, request);
        ASSERT_TRUE(written.isOk()) << written.reason();
        // Slices the same picture again with the same border to learn the tile lengths that set
        // where the joins fall in the larger framed pictures.
        const mw::Result<mw::FramePieceSet> set = mw::sliceFramePicture(picture, kBorder);
        ASSERT_TRUE(set.isOk());
        const int tileW = set->horizontal.length, tileH = set->vertical.length;

        // Framing a picture the same size as the drawing must give the ring back: at least 35 dB
        // overall, and the corners bit for bit.
        const mw::Image same = framed(framePath("300dpi", "Made", name.c_str()), kW, kH);
        ASSERT_EQ(same.width(), kW);
        bool cornersEqual = false;
        const double psnr = ringPsnr(same, picture, kBorder, cornersEqual);
        EXPECT_GE(psnr, 35.0);
        EXPECT_TRUE(cornersEqual);

        // More tiles than the picture holds, at 300 and 150 dpi.
        const int nx = (kW - 2 * kBorder) / tileW + 2, ny = (kH - 2 * kBorder) / tileH + 2;
        const mw::Image big = framed(framePath("300dpi", "Made", name.c_str()), 2 * kBorder + nx * tileW,
                                     2 * kBorder + ny * tileH);
        const double seam = seamRatio(big, kBorder, tileW, tileH);
        EXPECT_LE(seam, 1.5);
        // Halving the pieces gives the 150 dpi border and tile lengths, so the small picture is
        // sized for the same tile counts and its joins are at known places.
        const mw::Result<mw::FramePieceSet> half = mw::scaleFramePieces(*set, 0.5);
        ASSERT_TRUE(half.isOk());
        const int b2 = half->border, w2 = half->horizontal.length, h2 = half->vertical.length;
        const mw::Image small = framed(framePath("150dpi", "Made", name.c_str()), 2 * b2 + nx * w2, 2 * b2 + ny * h2);
        const double seamHalf = seamRatio(small, b2, w2, h2);
        EXPECT_LE(seamHalf, 1.5);
        // Prints the measures for reading; only the EXPECTs above decide the result.
        std::printf("[ measure  ] %-32s tiles %3d x %3d  round trip %6.2f dB  seam ratio %.2f (150 dpi %.2f)\n",
                    caseName(c).c_str(), tileW, tileH, psnr, seam, seamHalf);
    }
}

} // namespace
