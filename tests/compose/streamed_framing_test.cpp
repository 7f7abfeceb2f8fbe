// The row-by-row framing of a JPEG must write exactly the file the whole-picture path writes
// (decode, frame, flatten onto the background, encode), and must decline, fail or throw where
// that path would do something it cannot.
#include "compose/streamed_framing.h"

#include "imaging/canvas.h"
#include "imaging/image_io.h"
#include "imaging/status.h"
#include "support/icc_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "test_frames.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Outcome = mw::StreamedFraming::Outcome;

// Pieces with colour detail and partly transparent pixels, so the fit, the frame's shadow and
// the blend over the photo all show in the result.
mw::Rgba detailedPiece(int k, int x, int y)
{
    mw::Rgba c = mwtest::pieceColor(k);
    c.r = uint8_t(c.r + x * 7 + y * 3);
    c.g = uint8_t(c.g + x * y);
    const int v = (x * 5 + y * 11 + k) % 9;
    c.a = v == 0 ? 0 : (v < 3 ? uint8_t(60 + 20 * v) : 255);
    return c;
}

class StreamedFramingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Tiles that divide no photo size below exactly: the frame is always resampled to fit.
        mwtest::writePieces(m_dir.path(), "lip", mwtest::uniformPieces(30, 26, 23, 19), detailedPiece);
        mwtest::writePieces(m_dir.path(), "inset", mwtest::uniformPieces(30, 26, 23, 19), detailedPiece);
        mwtest::writeText(m_dir.path() + "/settings.ini", "[inset]\noffsetLeft=12\noffsetTop=9\n");
    }
    std::string path(const std::string& name) const { return (fs::path(m_dir.path().toStdString()) / name).string(); }
    std::string frame(const char* name) const { return path(std::string(name) + "_thumb.png"); }

    std::string writePhoto(const std::string& name, const mwtest::Bytes& bytes)
    {
        const std::string p = path(name);
        mw::writeFileAtomically(p, bytes);
        return p;
    }
    std::string writePhoto(const std::string& name, int w, int h, unsigned seed)
    {
        std::vector<uint8_t> bytes;
        mw::WriteOptions o;
        o.jpegQuality = 93;
        EXPECT_TRUE(mw::encodeImage(mwtest::patternImage(w, h, false, seed), "jpg", bytes, o));
        return writePhoto(name, bytes);
    }

    // What the whole-picture path writes for the same photo.
    static std::vector<uint8_t> wholePicture(const std::string& photo, const mw::FramingRequest& request,
                                             mw::Color background)
    {
        mw::Image img;
        EXPECT_TRUE(mw::readImage(photo, img));
        mw::FramingResult r = mw::framePhoto(std::move(img), request).value();
        mw::flattenInPlace(r.image, background);
        std::vector<uint8_t> bytes;
        mw::WriteOptions o;
        o.jpegQuality = 90;
        EXPECT_TRUE(mw::encodeImage(r.image, "jpg", bytes, o));
        return bytes;
    }

    mw::FramingRequest request(const char* frameName, double scale, int position, int depth,
                               mw::Color shadow = {0, 0, 0}) const
    {
        mw::FramingRequest r;
        r.choice.framePath = QString::fromStdString(frame(frameName));
        r.choice.scale = scale;
        r.choice.shadow = mw::DropShadow{position, depth, shadow};
        r.keepBeforeShadow = false;
        return r;
    }

    QTemporaryDir m_dir;
};

TEST_F(StreamedFramingTest, WritesTheBytesOfTheWholePicturePath)
{
    struct Case {
        int w, h;
        double scale;
        int position, depth;
        mw::Color shadow, background;
        const char* frame = "lip";
    };
    const Case cases[] = {
        // Insets: the photo is shrunk on its way through and the frame's own transparency
        // around it is flattened.
        {640, 480, 1.0, 4, 5, {0, 0, 0}, {255, 255, 255}, "inset"},
        {640, 480, 1.0, 0, 5, {0, 0, 0}, {90, 200, 90}, "inset"},
        {333, 251, 0.5, 1, 25, {40, 0, 80}, {250, 240, 200}, "inset"},
        {100, 37, 0.75, 3, 1, {0, 0, 0}, {255, 255, 255}, "inset"},
        {640, 480, 1.0, 4, 5, {0, 0, 0}, {255, 255, 255}},
        {640, 480, 1.0, 0, 5, {0, 0, 0}, {255, 255, 255}},
        {333, 251, 0.5, 1, 25, {40, 0, 80}, {250, 240, 200}},
        {333, 251, 0.75, 2, 1, {0, 90, 0}, {0, 0, 0}},
        {97, 61, 1.0, 3, 5, {0, 0, 0}, {10, 20, 30}},
        {61, 53, 1.0, 4, 25, {0, 0, 0}, {255, 255, 255}},  // corners meet: no opening
        {1000, 70, 0.25, 4, 5, {200, 0, 0}, {255, 255, 255}},
        {30, 700, 1.0, 1, 5, {0, 0, 0}, {128, 128, 128}},
        {1, 1, 1.0, 4, 5, {0, 0, 0}, {255, 255, 255}},
    };
    unsigned seed = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frame << " " << c.w << "x" << c.h << " scale " << c.scale
                                          << " shadow " << c.position << "/" << c.depth);
        const std::string photo = writePhoto("photo.jpg", c.w, c.h, seed++);
        const std::string out = path("out.jpg");
        const mw::FramingRequest req = request(c.frame, c.scale, c.position, c.depth, c.shadow);
        const mw::StreamedFraming s = mw::frameJpegStreamed(photo, out, req, c.background, 90);
        ASSERT_EQ(s.outcome, Outcome::Written) << s.status.reason();
        EXPECT_TRUE(mw::readFileBytes(out) == wholePicture(photo, req, c.background));
    }
}

// Under a mat the photo goes into the card's opening at its own size; row by row gives the
// bytes of the whole picture in single, double, bevelled and bottom-weighted mats, with and
// without the drop shadow and the frame's insets, and for photos turned by their EXIF tag.
TEST_F(StreamedFramingTest, MatsAndCardsGiveTheBytesOfTheWholePicturePath)
{
    using Unit = mw::MatLength::Unit;
    struct Case {
        const char* frame;
        double scale;
        int position;
        mw::MatLength width, bevel, reveal, bottom;
        int orientation = 1;
        bool around = false;
        mw::PrintSize outer{};
    };
    const Case cases[] = {
        {"inset", 1.0, 0, {20, Unit::Millimetres}, {1.5, Unit::Millimetres}, {}, {}},
        {"inset", 1.0, 4, {40, Unit::Pixels}, {3, Unit::Pixels}, {9, Unit::Pixels}, {}},
        {"inset", 0.5, 1, {10, Unit::Millimetres}, {}, {3, Unit::Millimetres}, {8, Unit::Millimetres}},
        {"lip", 0.75, 2, {33, Unit::Pixels}, {5, Unit::Pixels}, {}, {21, Unit::Pixels}},
        {"inset", 1.0, 4, {25, Unit::Pixels}, {2, Unit::Pixels}, {6, Unit::Pixels}, {}, 6},
        // The frame round the photo, and a card cut to an outer size (with and without a mat).
        {"inset", 1.0, 0, {}, {}, {}, {}, 1, true},
        {"lip", 1.0, 4, {5, Unit::Millimetres}, {}, {}, {4, Unit::Millimetres}, 1, true},
        {"inset", 1.0, 4, {}, {}, {}, {}, 1, false, {100, 80}},
        {"lip", 0.5, 0, {5, Unit::Millimetres}, {1, Unit::Millimetres}, {}, {10, Unit::Pixels}, 6, true, {150, 100}},
    };
    unsigned seed = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frame << " scale " << c.scale << " shadow " << c.position
                                          << " orientation " << c.orientation);
        std::vector<uint8_t> bytes;
        mw::WriteOptions o;
        o.jpegQuality = 93;
        ASSERT_TRUE(mw::encodeImage(mwtest::patternImage(203, 151, false, seed++), "jpg", bytes, o));
        if (c.orientation != 1)
            bytes = mwtest::withApp1(bytes, mwtest::exifPayload(c.orientation % 2 == 0,
                                                                {{0x0112, 3, 1, uint32_t(c.orientation)}}));
        const std::string photo = writePhoto("matted.jpg", bytes);
        const std::string out = path("matted_out.jpg");
        mw::FramingRequest req = request(c.frame, c.scale, c.position, 5);
        req.choice.mat.width = c.width;
        req.choice.mat.bevel = c.bevel;
        req.choice.mat.innerReveal = c.reveal;
        req.choice.mat.bottomExtra = c.bottom;
        req.choice.mat.colour = {200, 190, 170};
        req.choice.frameAround = c.around;
        req.choice.outerSize = c.outer;
        req.choice.background = {250, 250, 250};
        const mw::StreamedFraming s = mw::frameJpegStreamed(photo, out, req, {250, 250, 250}, 90);
        ASSERT_EQ(s.outcome, Outcome::Written) << s.status.reason();
        EXPECT_TRUE(mw::readFileBytes(out) == wholePicture(photo, req, {250, 250, 250}));
    }
}

// One framer for a batch keeps the frame made for a photo size; photos of other sizes in
// between, and more sizes than it keeps, must never get a frame made for another size.
TEST_F(StreamedFramingTest, AFramerForABatchGivesEachPhotoItsOwnFrame)
{
    const mw::FramingRequest req = request("inset", 0.75, 4, 5);
    mw::StreamedFramer framer(req, {240, 230, 220}, 90);
    const std::pair<int, int> sizes[] = {{320, 240}, {321, 240}, {320, 240}, {240, 320}, {200, 150},
                                         {180, 180}, {160, 100}, {320, 200}, {320, 240}, {321, 240}};
    unsigned seed = 40;
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        const std::string photo = writePhoto("batch.jpg", w, h, seed++);
        const std::string out = path("batch_out.jpg");
        ASSERT_EQ(framer.frame(photo, out).outcome, Outcome::Written);
        EXPECT_TRUE(mw::readFileBytes(out) == wholePicture(photo, req, {240, 230, 220}));
    }
}

// The frame for a size is made once, by the first photo of that size, while that photo is
// decoded; photos on other threads that need it meanwhile wait for it and get the same bytes.
TEST_F(StreamedFramingTest, PhotosOnSeveralThreadsShareTheFrameMadeOnce)
{
    const mw::FramingRequest req = request("inset", 1.0, 4, 5);
    mw::StreamedFramer framer(req, {255, 255, 255}, 90);
    constexpr int kThreads = 4;
    std::string photos[kThreads], outs[kThreads];
    for (int i = 0; i < kThreads; ++i) {
        photos[i] = writePhoto("shared" + std::to_string(i) + ".jpg", 480, 360, 70u + unsigned(i));
        outs[i] = path("shared_out" + std::to_string(i) + ".jpg");
    }
    Outcome outcomes[kThreads];
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { outcomes[i] = framer.frame(photos[i], outs[i]).outcome; });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(outcomes[i], Outcome::Written);
        EXPECT_TRUE(mw::readFileBytes(outs[i]) == wholePicture(photos[i], req, {255, 255, 255}));
    }
}

// Photos of one size in different colour spaces each get the frame converted into their own
// space, with the bytes of the whole-picture path and their profile kept.
TEST_F(StreamedFramingTest, EachPhotoGetsTheFrameInItsOwnColourSpace)
{
    const mw::FramingRequest req = request("inset", 1.0, 4, 5, {200, 0, 0});
    const mw::Color background{250, 30, 30};
    mw::StreamedFramer framer(req, background, 90);
    const std::vector<uint8_t> profiles[] = {mwtest::displayP3Profile(), {}, mwtest::srgbProfile(),
                                             mwtest::displayP3Profile()};
    std::vector<uint8_t> firstWide;
    unsigned seed = 70;
    for (const std::vector<uint8_t>& icc : profiles) {
        SCOPED_TRACE(::testing::Message() << "profile of " << icc.size() << " bytes");
        mw::PhotoMetadata metadata;
        metadata.icc = icc;
        mw::WriteOptions o;
        o.jpegQuality = 93;
        o.metadata = &metadata;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(mw::encodeImage(mwtest::patternImage(320, 240, false, seed), "jpg", bytes, o));
        const std::string photo = writePhoto("space.jpg", bytes);
        const std::string out = path("space_out.jpg");
        ASSERT_EQ(framer.frame(photo, out, metadata).outcome, Outcome::Written);
        const std::vector<uint8_t> written = mw::readFileBytes(out);
        EXPECT_EQ(mw::readPhotoMetadata(written).icc, icc);

        mw::Image img;
        ASSERT_TRUE(mw::readImage(photo, img));
        mw::FramingRequest whole = req;
        whole.frameColours = mw::framingColours(icc);
        mw::FramingResult r = mw::framePhoto(std::move(img), whole).value();
        mw::flattenInPlace(r.image, mw::inPhotoSpace(background, whole.frameColours));
        mw::Image streamed;
        ASSERT_TRUE(mw::decodeImage(written, "jpg", streamed));
        std::vector<uint8_t> expected;
        mw::WriteOptions plain;
        plain.jpegQuality = 90;
        ASSERT_TRUE(mw::encodeImage(r.image, "jpg", expected, plain));
        mw::Image expectedPixels;
        ASSERT_TRUE(mw::decodeImage(expected, "jpg", expectedPixels));
        EXPECT_TRUE(streamed == expectedPixels);
        if (icc.size() > 0 && whole.frameColours) {
            if (firstWide.empty())
                firstWide = written;
            else
                EXPECT_TRUE(firstWide == written) << "the frame made for the first wide photo is used again";
        }
    }
}

// A photo turned by its EXIF tag is framed upright, as the whole-picture path reads it: every
// orientation, with the photo in place and shrunk by insets.
TEST_F(StreamedFramingTest, TurnedPhotosAreFramedUpright)
{
    std::vector<uint8_t> plain;
    mw::WriteOptions o;
    o.jpegQuality = 93;
    ASSERT_TRUE(mw::encodeImage(mwtest::patternImage(160, 90, false, 21), "jpg", plain, o));
    for (int orientation = 2; orientation <= 8; ++orientation) {
        for (const char* frameName : {"lip", "inset"}) {
            SCOPED_TRACE(::testing::Message() << "orientation " << orientation << ", " << frameName);
            const std::string photo = writePhoto(
                "turned.jpg", mwtest::withApp1(plain, mwtest::exifPayload(orientation % 2 == 0,
                                                                          {{0x0112, 3, 1, uint32_t(orientation)}})));
            const std::string out = path("out.jpg");
            const mw::FramingRequest req = request(frameName, 1.0, 4, 5);
            ASSERT_EQ(mw::frameJpegStreamed(photo, out, req, {255, 255, 255}, 90).outcome, Outcome::Written);
            const std::vector<uint8_t> whole = wholePicture(photo, req, {255, 255, 255});
            EXPECT_TRUE(mw::readFileBytes(out) == whole);
            mw::Image framed;
            ASSERT_TRUE(mw::readImage(out, framed));
            EXPECT_EQ(framed.width() > framed.height(), orientation < 5);
        }
    }
}

TEST_F(StreamedFramingTest, GreyAndProgressivePhotosToo)
{
    mwtest::Bytes grey(size_t(320) * 200), rgb(size_t(300) * 200 * 3);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = uint8_t(i * 31 % 251);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 17 % 253);
    const std::string photos[] = {
        writePhoto("grey.jpg", mwtest::makeJpeg(320, 200, JCS_GRAYSCALE, 1, grey, false)),
        writePhoto("progressive.jpg", mwtest::makeJpeg(300, 200, JCS_RGB, 3, rgb, true)),
    };
    for (const std::string& photo : photos) {
        SCOPED_TRACE(photo);
        const std::string out = path("out.jpg");
        const mw::FramingRequest req = request("lip", 1.0, 4, 5);
        ASSERT_EQ(mw::frameJpegStreamed(photo, out, req, {255, 255, 255}, 90).outcome, Outcome::Written);
        EXPECT_TRUE(mw::readFileBytes(out) == wholePicture(photo, req, {255, 255, 255}));
    }
}

// Each of these needs the whole picture or a message that path words: nothing is written.
TEST_F(StreamedFramingTest, DeclinesWhatNeedsTheWholePicture)
{
    mwtest::Bytes cmyk(size_t(64) * 48 * 4, 100);
    mwtest::Bytes plain;
    {
        std::vector<uint8_t> b;
        ASSERT_TRUE(mw::encodeImage(mwtest::patternImage(64, 48, false, 1), "jpg", b));
        plain = b;
    }
    std::vector<uint8_t> png;
    ASSERT_TRUE(mw::encodeImage(mwtest::patternImage(64, 48, false, 2), "png", png));

    struct Case {
        const char* what;
        std::string photo;
        const char* frame;
        mw::PrintSize printSize{}, outer{};
    };
    const std::string ok = writePhoto("f.jpg", plain);
    const Case cases[] = {
        {"CMYK", writePhoto("c.jpg", mwtest::makeJpeg(64, 48, JCS_CMYK, 4, cmyk, false)), "lip"},
        {"not a JPEG", writePhoto("d.jpg", png), "lip"},
        {"empty file", writePhoto("e.jpg", mwtest::Bytes{}), "lip"},
        {"no such file", path("missing.jpg"), "lip"},
        {"resampled to a print size", ok, "lip", {30, 0}},
        {"fitted down into an outer size", ok, "lip", {}, {12, 12}},
        {"an outer size too small to frame", ok, "lip", {}, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = path("declined.jpg");
        mw::FramingRequest req = request(c.frame, 1.0, 4, 5);
        req.choice.printSize = c.printSize;
        req.choice.outerSize = c.outer;
        const mw::StreamedFraming s = mw::frameJpegStreamed(c.photo, out, req, {}, 90);
        EXPECT_EQ(s.outcome, Outcome::Declined);
        EXPECT_FALSE(fs::exists(out));
    }
}

// Negative insets enlarge the photo past the picture's left and top edges, where the merge
// cuts it off. The row-by-row path leaves them to the whole picture, whose size follows the
// insets: the photo grows by twice their magnitude and loses what lies before the origin.
TEST_F(StreamedFramingTest, NegativeInsetsAreLeftToTheWholePicture)
{
    struct Case {
        const char* ini;
        int w, h;
        double scale;
        int position;
        int pictureW, pictureH;  // without shadow: the photo's size + |inset| each way
    };
    const Case cases[] = {
        {"[neg]\noffsetLeft=-5\noffsetTop=-5\n", 160, 107, 1.0, 0, 165, 112},
        {"[transparent offsets]\noffsetLeft=-1\noffsetTop=-1\n", 160, 107, 1.0, 4, 161, 108},
        {"[neg]\noffsetLeft=-40\noffsetTop=-40\n", 160, 107, 0.5, 1, 180, 127},
        {"[neg]\noffsetLeft=-300\noffsetTop=-300\n", 97, 61, 1.0, 0, 397, 361},
        {"[neg]\noffsetLeft=-7\noffsetTop=3\n", 120, 90, 0.75, 2, 127, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        QTemporaryDir group;
        ASSERT_TRUE(group.isValid());
        mwtest::writePieces(group.path(), "neg", mwtest::uniformPieces(30, 26, 23, 19), detailedPiece);
        mwtest::writeText(group.path() + "/settings.ini", c.ini);
        mw::FramingRequest req = request("lip", c.scale, c.position, 5);
        req.choice.framePath = group.path() + "/neg_thumb.png";
        const std::string photo = writePhoto("neg.jpg", c.w, c.h, 11);
        const std::string out = path("neg_out.jpg");
        const mw::StreamedFraming s = mw::frameJpegStreamed(photo, out, req, {255, 255, 255}, 90);
        EXPECT_EQ(s.outcome, Outcome::Declined);
        EXPECT_FALSE(fs::exists(out));

        mw::Image img;
        ASSERT_TRUE(mw::readImage(photo, img));
        const mw::FramingResult whole = mw::framePhoto(std::move(img), req).value();
        if (c.position == 0) {
            EXPECT_EQ(whole.image.width(), c.pictureW);
            EXPECT_EQ(whole.image.height(), c.pictureH);
        }
    }
}

TEST_F(StreamedFramingTest, ATruncatedPhotoFailsAndKeepsTheExistingOutput)
{
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(mw::encodeImage(mwtest::patternImage(400, 300, false, 9), "jpg", bytes));
    bytes.resize(bytes.size() * 6 / 10);
    const std::string photo = writePhoto("cut.jpg", bytes);
    const std::string out = path("out.jpg");
    const std::vector<uint8_t> previous = {'k', 'e', 'e', 'p'};
    mw::writeFileAtomically(out, previous);

    const mw::StreamedFraming s = mw::frameJpegStreamed(photo, out, request("lip", 1.0, 4, 5), {}, 90);
    EXPECT_EQ(s.outcome, Outcome::PhotoFailed);
    EXPECT_EQ(s.status.reason(), "JPEG: the data is truncated");
    EXPECT_EQ(mw::readFileBytes(out), previous);
    // No temporary file is left beside it either.
    int files = 0;
    for (const auto& e : fs::directory_iterator(fs::path(out).parent_path()))
        files += e.path().filename().string().find("out.jpg") != std::string::npos;
    EXPECT_EQ(files, 1);
}

// The message each path gives for the photo and frame, thrown or returned: streamed first,
// whole picture second (empty when it succeeds).
std::pair<std::string, std::string> messagesOfBothPaths(const std::string& photo, const std::string& out,
                                                        const mw::FramingRequest& request)
{
    std::pair<std::string, std::string> m;
    try {
        const mw::StreamedFraming s = mw::frameJpegStreamed(photo, out, request, {}, 90);
        if (s.outcome == Outcome::FrameFailed)
            m.first = s.status.reason();
    } catch (const mw::FileError& e) {
        m.first = e.what();
    }
    try {
        mw::Image img;
        if (mw::readImage(photo, img))
            if (const mw::Result<mw::FramingResult> r = mw::framePhoto(std::move(img), request); !r)
                m.second = r.reason();
    } catch (const mw::FileError& e) {
        m.second = e.what();
    }
    return m;
}

TEST_F(StreamedFramingTest, FrameAndOutputProblemsFailAsTheWholePicturePathDoes)
{
    const std::string photo = writePhoto("p.jpg", 200, 150, 4);
    QFile::remove(QString::fromStdString(path("lip_07.png")));
    const auto [streamed, whole] = messagesOfBothPaths(photo, path("o.jpg"), request("lip", 1.0, 4, 5));
    EXPECT_NE(streamed.find("Cannot open file"), std::string::npos) << streamed;
    EXPECT_NE(streamed.find("lip_07.png"), std::string::npos) << streamed;
    EXPECT_EQ(streamed, whole);
    EXPECT_FALSE(fs::exists(path("o.jpg")));

    // A photo not larger than twice the frame's insets.
    const std::string small = writePhoto("small.jpg", 24, 40, 5);
    const auto [streamedSmall, wholeSmall] = messagesOfBothPaths(small, path("o.jpg"), request("inset", 1.0, 4, 5));
    EXPECT_NE(streamedSmall.find("too small"), std::string::npos) << streamedSmall;
    EXPECT_EQ(streamedSmall, wholeSmall);

    mwtest::writePieces(m_dir.path(), "lip", mwtest::uniformPieces(30, 26, 23, 19), detailedPiece);
    const std::string nowhere = path("no/such/folder/o.jpg");
    EXPECT_THROW((void)mw::frameJpegStreamed(photo, nowhere, request("lip", 1.0, 4, 5), {}, 90), mw::FileError);
}

} // namespace
