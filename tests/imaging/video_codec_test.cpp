// Stills from videos made on the spot with FFmpeg's libraries: the first picture or, after a
// black start, the one at one second; square pixels; upright; files without pictures refused.
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "support/video_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace mw {
namespace {

// Each test gets its own folder, made by mkdtemp in SetUp and removed with everything in it by
// TearDown, so the videos written through path() do not outlive the test.
class VideoReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/mw_video_XXXXXX";
        // mkdtemp fills in the X's of the buffer in place and returns null on failure, and the
        // assertion then ends the test before m_dir is set.
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_dir = folder;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
};

// The colour of Y 120, Cb 100, Cr 170 in studio range.
constexpr Rgba kColour{188, 98, 65, 255};

// Only the centre pixel is checked, each colour channel within 14 of the wanted value; alpha is
// not compared.
void expectColour(const Image& img, Rgba want, const std::string& what)
{
    const Rgba p = img.pixel(img.width() / 2, img.height() / 2);
    EXPECT_NEAR(p.r, want.r, 14) << what;
    EXPECT_NEAR(p.g, want.g, 14) << what;
    EXPECT_NEAR(p.b, want.b, 14) << what;
}

TEST_F(VideoReaderTest, TakesTheFirstPictureOrTheOneAtOneSecondAfterABlackStart)
{
    struct Case {
        const char* name;
        int blackFrames;
    };
    // The fade_in cases open with 10 black frames, so the coloured picture comes only after the
    // black start; the plain ones are coloured from their first frame.
    for (const Case c : {Case{"plain.avi", 0}, Case{"fade_in.avi", 10}, Case{"plain.mpg", 0}, Case{"plain.wmv", 0},
                         Case{"fade_in.mp4", 10}, Case{"plain.mkv", 0}, Case{"plain.mov", 0}}) {
        mwtest::VideoSpec s;
        s.blackFrames = c.blackFrames;
        s.y = 120;
        s.u = 100;
        s.v = 170;
        ASSERT_TRUE(mwtest::makeVideo(path(c.name), s)) << c.name;
        Image img;
        const Status st = readImage(path(c.name), img);
        ASSERT_TRUE(st) << c.name << ": " << st.reason();
        EXPECT_EQ(img.width(), 64) << c.name;
        EXPECT_EQ(img.height(), 48) << c.name;
        EXPECT_FALSE(img.hasAlpha());
        expectColour(img, kColour, c.name);
        // The same from the bytes in memory.
        Image fromMemory;
        // The decoder is given the bytes and the extension taken from the name, and must produce a
        // picture equal to the one read from the file.
        ASSERT_TRUE(decodeImage(readFileBytes(path(c.name)), fileExtension(c.name), fromMemory)) << c.name;
        EXPECT_TRUE(fromMemory == img) << c.name;
    }
}

// All five frames are black, so there is no later picture to move on to, and the reader must still
// succeed and give black rather than refuse.
TEST_F(VideoReaderTest, AnAllBlackShortVideoGivesItsBlackPicture)
{
    mwtest::VideoSpec s;
    s.frames = 5;
    s.blackFrames = 5;
    ASSERT_TRUE(mwtest::makeVideo(path("dark.avi"), s));
    Image img;
    ASSERT_TRUE(readImage(path("dark.avi"), img));
    expectColour(img, Rgba{0, 0, 0, 255}, "dark.avi");
}

TEST_F(VideoReaderTest, WidePixelsAreMadeSquareAndTheDisplayTurnIsApplied)
{
    mwtest::VideoSpec wide;
    wide.aspectNum = 2;
    ASSERT_TRUE(mwtest::makeVideo(path("wide.mp4"), wide));
    Image img;
    ASSERT_TRUE(readImage(path("wide.mp4"), img));
    // An aspect numerator of 2 doubles the width to make the pixels square: the stored 64 x 48 is
    // read as 128 x 48, with the height unchanged.
    EXPECT_EQ(img.width(), 128);
    EXPECT_EQ(img.height(), 48);

    mwtest::VideoSpec turned;
    turned.rotation = 90;
    ASSERT_TRUE(mwtest::makeVideo(path("turned.mp4"), turned));
    ASSERT_TRUE(readImage(path("turned.mp4"), img));
    // A 90 degree display turn swaps the sides, so the 64 x 48 picture is read as 48 x 64.
    EXPECT_EQ(img.width(), 48);
    EXPECT_EQ(img.height(), 64);
}

TEST_F(VideoReaderTest, RefusesFilesWithoutPicturesWithAReason)
{
    ASSERT_TRUE(mwtest::makeSoundOnly(path("sound.mkv")));
    Image img;
    Status st = readImage(path("sound.mkv"), img);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.reason(), "Video: the file has no video stream");

    // A sound file under a video name: no container a video is read from.
    ASSERT_TRUE(mwtest::makeSoundOnly(path("sound.wav")));
    // The bytes stay those of a sound file, and only the name now asks for a video.
    std::rename(path("sound.wav").c_str(), path("sound.avi").c_str());
    st = readImage(path("sound.avi"), img);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.reason(), "Video: the file is damaged or is not a video");

    std::vector<uint8_t> garbage(3000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 131 + (i >> 3));
    st = decodeImage(garbage, "avi", img);
    ASSERT_FALSE(st);
    // rfind from position 0 can match only at the start, so this checks that the reason begins
    // with the reader's prefix and leaves the rest of the text free.
    EXPECT_EQ(st.reason().rfind("Video: ", 0), 0u) << st.reason();
    EXPECT_TRUE(img.isEmpty());
}

} // namespace
} // namespace mw
