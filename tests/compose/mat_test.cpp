// The mat between frame and photo: its layout at both frame sets' resolutions and at 50 %, the
// photo left exactly as it was in the opening, the card's colour, the lit bevel, the frame
// laid over the card and not the photo, and the mats refused before anything is allocated.
#include "compose/framing.h"
#include "compose/mat.h"
#include "imaging/status.h"
#include "test_frames.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Unit = mw::MatLength::Unit;
mw::MatLength mm(double v) { return {v, Unit::Millimetres}; }
mw::MatLength px(double v) { return {v, Unit::Pixels}; }

// Brightness sum, to tell the lit bevel from the shaded one.
int light(mw::Rgba c) { return c.r + c.g + c.b; }
bool sameColour(mw::Rgba p, mw::Color c) { return p.r == c.r && p.g == c.g && p.b == c.b && p.a == 255; }

class MatFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Two frames of the same pieces with some transparency: "deep" has inset offsets, "flat"
        // none.
        const auto paint = [](int k, int x, int y) {
            mw::Rgba c = mwtest::pieceColor(k);
            c.r = uint8_t(c.r + x * 3 + y);
            c.a = (x + y) % 5 == 0 ? 90 : 255;
            return c;
        };
        mwtest::writePieces(m_dir.path(), "deep", mwtest::uniformPieces(24, 20, 17, 13), paint);
        mwtest::writePieces(m_dir.path(), "flat", mwtest::uniformPieces(24, 20, 17, 13), paint);
        mwtest::writeText(m_dir.path() + "/settings.ini", "[deep]\noffsetLeft=14\noffsetTop=10\n");
    }
    mw::FramingRequest request(const char* frame, double scale, int dpi, const mw::MatSpec& mat) const
    {
        mw::FramingRequest r;
        r.choice.framePath = m_dir.path() + "/" + frame + "_thumb.png";
        r.choice.scale = scale;
        r.choice.setDpi = dpi;
        r.choice.mat = mat;
        return r;
    }
    QTemporaryDir m_dir;
};

struct MatCase {
    const char* what;
    int dpi;
    double scale;
    mw::MatSpec mat;
    int border;      // expected visible width of the whole mat (outer + reveal), pixels
    int bottomMore;  // expected extra at the bottom
    int bevel;       // expected outer bevel width
};

mw::MatSpec spec(mw::MatLength width, mw::MatLength bevel, mw::MatLength reveal = {}, mw::MatLength bottom = {},
                 mw::Color colour = {230, 225, 210})
{
    mw::MatSpec m;
    m.width = width;
    m.bevel = bevel;
    m.innerReveal = reveal;
    m.bottomExtra = bottom;
    m.colour = colour;
    m.innerColour = {120, 20, 30};
    return m;
}

// A 50 mm mat: 295 px at 150 dpi, 591 px at 300 dpi, 148 px at 150 dpi scaled to 50 %.
const MatCase kCases[] = {
    {"single 150 dpi", 150, 1.0, spec(mm(50), px(0)), 295, 0, 0},
    {"single 300 dpi", 300, 1.0, spec(mm(50), px(0)), 591, 0, 0},
    {"single 150 dpi at 50 %", 150, 0.5, spec(mm(50), px(0)), 148, 0, 0},
    {"pixels ignore the dpi", 300, 0.5, spec(px(40), px(0)), 40, 0, 0},
    {"bevel 1.5 mm", 150, 1.0, spec(mm(20), mm(1.5)), 118, 0, 9},
    {"bevel 1.5 mm at 300 dpi", 300, 1.0, spec(mm(20), mm(1.5)), 236, 0, 18},
    {"double mat", 150, 1.0, spec(mm(20), mm(1.5), mm(5)), 118 + 30, 0, 9},
    {"double mat at 50 %", 300, 0.5, spec(mm(20), px(3), px(12)), 118 + 12, 0, 3},
    {"bottom weighted", 150, 1.0, spec(px(60), px(4), {}, mm(10)), 60, 59, 4},
    {"all of it", 300, 1.0, spec(px(70), px(5), px(15), px(33), {10, 60, 200}), 85, 33, 5},
};

// Frames a 230 x 170 photo in each mat and checks it against the same frame laid over a plain
// card of the mat's colour without insets: equal wherever neither photo nor bevel lies, which
// holds only if the frame sits on the card (its insets overlapping the mat, not the photo)
// and the card is exactly its colour.
TEST_F(MatFixture, LaysOutTheMatAndFramesItAsTheCard)
{
    const int PW = 230, PH = 170;
    const mw::Image photo = mwtest::patternImage(PW, PH, false, 7);
    for (const MatCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const mw::FramingRequest req = request("deep", c.scale, c.dpi, c.mat);
        const mw::FramingResult r = mw::framePhoto(photo, req).value();
        const int L = mw::scaledInsetOffset(14, c.scale), T = mw::scaledInsetOffset(10, c.scale);
        ASSERT_EQ(r.image.width(), PW + 2 * (c.border + L));
        ASSERT_EQ(r.image.height(), PH + 2 * (c.border + T) + c.bottomMore);

        const mw::MatGeometry g = mw::matGeometryFor(PW, PH, req).value();
        ASSERT_EQ(g.photo, (mw::PixelRect{L + c.border, T + c.border, L + c.border + PW, T + c.border + PH}));
        EXPECT_EQ(g.outerBevel, c.bevel);
        // The photo is exactly itself: not shrunk, not shaded.
        for (int y = 0; y < PH; ++y)
            for (int x = 0; x < PW; ++x)
                ASSERT_EQ(r.image.pixel(g.photo.x0 + x, g.photo.y0 + y), photo.pixel(x, y)) << x << "," << y;

        const mw::Image card(r.image.width(), r.image.height(), false,
                             mw::Rgba{c.mat.colour.r, c.mat.colour.g, c.mat.colour.b, 255});
        const mw::FramingResult plain = mw::framePhoto(card, request("flat", c.scale, c.dpi, {})).value();
        const int reach = std::max(g.outerBevel, g.innerBevel);
        const mw::PixelRect cut = g.outerOpening.adjusted(-reach, -reach, reach, reach);
        int cardSeen = 0;
        for (int y = 0; y < r.image.height(); ++y)
            for (int x = 0; x < r.image.width(); ++x) {
                if (cut.contains(x, y))
                    continue;
                ASSERT_EQ(r.image.pixel(x, y), plain.image.pixel(x, y)) << x << "," << y;
                cardSeen += sameColour(r.image.pixel(x, y), c.mat.colour);
            }
        EXPECT_GT(cardSeen, c.border * PH) << "the card shows between frame and opening";

        // The inner mat's reveal in its own colour, away from its bevel.
        if (g.hasInner) {
            const int mid = (g.outerOpening.x0 + g.photo.x0 - g.innerBevel) / 2;
            EXPECT_TRUE(sameColour(r.image.pixel(mid, g.photo.y0 + PH / 2), c.mat.innerColour));
        }
        // Lit from the top left.
        if (g.outerBevel > 0) {
            const mw::PixelRect o = g.outerOpening;
            const int cx = (o.x0 + o.x1) / 2, cy = (o.y0 + o.y1) / 2;
            const mw::Rgba top = r.image.pixel(cx, o.y0 - 1), left = r.image.pixel(o.x0 - 1, cy);
            const mw::Rgba bottom = r.image.pixel(cx, o.y1), right = r.image.pixel(o.x1, cy);
            EXPECT_EQ(light(top), light(left));
            EXPECT_EQ(light(bottom), light(right));
            EXPECT_GT(light(top), light(bottom));
            EXPECT_FALSE(sameColour(r.image.pixel(cx, o.y0 - g.outerBevel), c.mat.colour));
            EXPECT_TRUE(sameColour(r.image.pixel(cx, o.y0 - g.outerBevel - 1), c.mat.colour));
        }
    }
}

// A row painted at once is the pixel-by-pixel picture of the card, in every kind of row.
TEST(MatGeometry, RowsAgreeWithTheCardPixelByPixel)
{
    const mw::MatSpec specs[] = {spec(px(30), px(4)), spec(px(30), px(4), px(9)), spec(px(30), px(12), px(5), px(7)),
                                 spec(px(3), px(8), px(1))};
    for (const mw::MatSpec& m : specs) {
        const mw::MatGeometry g = mw::layoutMat(41, 23, m, 150, {5, 2}).value();
        std::vector<uint8_t> row(size_t(g.width) * 4, 7);
        for (int y = 0; y < g.height; ++y) {
            std::fill(row.begin(), row.end(), 7);
            g.paintRow(y, row.data());
            for (int x = 0; x < g.width; ++x) {
                const uint8_t* p = row.data() + size_t(x) * 4;
                if (g.photo.contains(x, y)) {
                    ASSERT_EQ(p[0], 7) << "the photo's pixels are left alone";
                    continue;
                }
                const mw::Color c = g.colourAt(x, y);
                ASSERT_TRUE(p[0] == c.r && p[1] == c.g && p[2] == c.b && p[3] == 255) << x << "," << y;
            }
        }
    }
}

TEST(MatGeometry, RefusesMatsThatDoNotFit)
{
    struct Case {
        const char* what;
        int w, h;
        mw::MatSpec mat;
        const char* reason;
    };
    mw::MatSpec negative = spec(px(10), px(0));
    negative.bevel = px(-1);
    const Case cases[] = {
        {"ten times the photo", 200, 150, spec(px(2001), px(0)), "wider than ten times the photo"},
        {"reveal counts too", 200, 150, spec(px(1000), px(0), px(1001)), "wider than ten times the photo"},
        {"negative", 200, 150, negative, "cannot be negative"},
        {"past the side limit", 7000, 100, spec(px(30000), px(0)), "65535 pixels on a side"},
        {"past the pixel limit", 20000, 15000, spec(px(1000), px(0)), "268435456 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const mw::Result<mw::MatGeometry> g = mw::layoutMat(c.w, c.h, c.mat, 300, {0, 0});
        ASSERT_FALSE(g);
        EXPECT_NE(g.reason().find(c.reason), std::string::npos) << g.reason();
    }
    EXPECT_TRUE(mw::layoutMat(200, 150, spec(px(2000), px(0)), 300, {0, 0}));
}

TEST(MatGeometry, LengthsReadWithTheirUnits)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
        Unit unit;
    };
    const Case cases[] = {
        {"50mm", true, 50, Unit::Millimetres}, {"12.5", true, 12.5, Unit::Millimetres},
        {"40PX", true, 40, Unit::Pixels},      {"0px", true, 0, Unit::Pixels},
        {"-3mm", false, 0, {}},                {"3cm", false, 0, {}},
        {"mm", false, 0, {}},                  {"", false, 0, {}},
        {"1.2.3mm", false, 0, {}},             {"4 px", false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const mw::Result<mw::MatLength> l = mw::parseMatLength(c.text);
        ASSERT_EQ(l.isOk(), c.ok) << l.reason();
        if (!c.ok) {
            EXPECT_FALSE(l.reason().empty());
            continue;
        }
        EXPECT_EQ(l->value, c.value);
        EXPECT_EQ(l->unit, c.unit);
        const mw::Result<mw::MatLength> again = mw::parseMatLength(mw::matLengthText(*l));
        ASSERT_TRUE(again) << again.reason();
        EXPECT_EQ(*again, *l);
    }
}

} // namespace
