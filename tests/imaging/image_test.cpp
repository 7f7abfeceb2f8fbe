/*
 * Tests for Image and for image file input and output. They check that dropping alpha leaves the
 * source alone, that size limits are enforced before any allocation, and that growing the canvas
 * moves pixels correctly whether or not room was reserved. Others pin the exact FileError messages
 * for opening and creating files, and show that concurrent atomic writes never disturb the process
 * umask seen by another thread. The last test checks extension parsing and the read and write
 * format checks.
 */
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "imaging/status.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace mw {
namespace {

TEST(ImageTest, AlphaOffMakesEveryPixelOpaqueAndCopyWithoutAlphaDropsIt)
{
    // The four-value constructor fills every pixel, alpha included, with the given colour.
    Image img(3, 2, true, Rgba{10, 20, 30, 40});
    EXPECT_EQ(img.pixel(2, 1), (Rgba{10, 20, 30, 40}));
    Image flat = img.copyWithoutAlpha();
    EXPECT_FALSE(flat.hasAlpha());
    // copyWithoutAlpha keeps the colour channels and sets alpha to 255.
    EXPECT_EQ(flat.pixel(0, 0), (Rgba{10, 20, 30, 255}));
    EXPECT_TRUE(img.hasAlpha()) << "the source keeps its alpha";
}

TEST(ImageTest, RefusesSizesBeyondTheLimitsBeforeAllocating)
{
    // 65535 × 4097 = 268,496,895, above 2^28 = 268,435,456.
    EXPECT_FALSE(checkImageSize(65535, 4097));   // just over 2^28 pixels
    // A width of 65536 is refused even at height 1, so width has its own limit apart from the
    // pixel count.
    EXPECT_FALSE(checkImageSize(65536, 1));
    EXPECT_FALSE(checkImageSize(-1, 5));
    EXPECT_TRUE(checkImageSize(16384, 16384)); // exactly 2^28
    // The constructor throws rather than returning an empty image.
    EXPECT_THROW(Image(70000, 2), std::length_error);
}

TEST(ImageTest, GrowCanvasMovesThePictureWithOrWithoutReservedRoom)
{
    // 7 × 6 × 4 = 168 bytes is exactly the RGBA size of the grown canvas, so the second pass can
    // grow in place.
    for (size_t reserve : {size_t(0), size_t(7 * 6 * 4)}) {
        Image img = Image::uninitialized(4, 3, true, reserve);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                img.setPixel(x, y, Rgba{uint8_t(x), uint8_t(y), uint8_t(10 * x + y), uint8_t(200 + x)});
        const uint8_t* before = img.data();
        // The new width is 4 + 2 + 1 = 7 and the new height is 3 + 1 + 2 = 6, and the old picture
        // lands at offset (2, 1).
        img.growCanvas(2, 1, 1, 2);
        ASSERT_EQ(img.width(), 7);
        ASSERT_EQ(img.height(), 6);
        if (reserve) {
            // Pointer stability is only required when room was reserved; without it the buffer may
            // move.
            EXPECT_EQ(img.data(), before) << "reserved room is used in place";
        }
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(img.pixel(x + 2, y + 1), (Rgba{uint8_t(x), uint8_t(y), uint8_t(10 * x + y), uint8_t(200 + x)}));
    }
}

TEST(ImageIoTest, MissingFileRaisesCannotOpenWithQuotedPathAndReason)
{
    Image img;
    try {
        (void)readImage("/nonexistent/dir/photo.JPG", img);
        FAIL() << "expected FileError";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file \"/nonexistent/dir/photo.JPG\". No such file or directory");
    }
}

TEST(ImageIoTest, UncreatableTargetRaisesCannotCreate)
{
    try {
        writeFileAtomically("/nonexistent/dir/out.png", std::vector<uint8_t>{1, 2, 3});
        FAIL() << "expected FileError";
    } catch (const FileError& e) {
        // Only the prefix is pinned, because the system's reason text that follows can vary.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"/nonexistent/dir/out.png\". ", 0), 0u);
    }
}

// Writing files must leave the process's umask alone: while writers finish files, folders made
// by another thread keep the mode the umask gives them, and so do the new files.
TEST(ImageIoTest, WritersNeverChangeTheUmask)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("mw_umask_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Fixes a known umask so both the restored value and the mode bits can be checked.
    const mode_t saved = ::umask(022);
    std::atomic<bool> done{false};
    std::atomic<int> looseFolders{0}, looseFiles{0};
    // With umask 022, mkdir at 0777 gives 0755. A group- or other-write bit means another thread's
    // umask leaked into this one.
    std::thread folders([&] {
        for (int i = 0; !done; ++i) {
            const std::string folder = (dir / ("d" + std::to_string(i))).string();
            struct stat st {};
            if (::mkdir(folder.c_str(), 0777) == 0 && ::stat(folder.c_str(), &st) == 0 && (st.st_mode & 022))
                ++looseFolders;
            ::rmdir(folder.c_str());
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t)
        writers.emplace_back([&, t] {
            // Each file new, so its mode comes from the umask.
            for (int i = 0; i < 3000; ++i) {
                // Thread and index make each name unique, so every write creates a new file.
                const std::string file = (dir / ("f" + std::to_string(t) + "_" + std::to_string(i))).string();
                writeFileAtomically(file, std::vector<uint8_t>{1});
                struct stat st {};
                if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 022))
                    ++looseFiles;
                ::unlink(file.c_str());
            }
        });
    for (std::thread& w : writers)
        w.join();
    // done is set only after all writers finish, so the folder thread runs for the whole writing
    // period.
    done = true;
    folders.join();
    // umask returns the previous mask, which must still be the 022 set above.
    const mode_t after = ::umask(saved);
    EXPECT_EQ(after, mode_t(022));
    EXPECT_EQ(looseFolders.load(), 0);
    EXPECT_EQ(looseFiles.load(), 0);
    std::filesystem::remove_all(dir);
}

TEST(ImageIoTest, ExtensionsAreMatchedWithoutRegardToCase)
{
    EXPECT_EQ(fileExtension("/a.b/photo.JPeG"), "jpeg");
    // The dot in the directory name does not count, so a file with no dot of its own has no
    // extension.
    EXPECT_EQ(fileExtension("/a.b/photo"), "");
    EXPECT_TRUE(canRead("PNG"));
    EXPECT_TRUE(canRead("wbmp"));
    // wbmp can be read but not written.
    EXPECT_FALSE(canWrite("wbmp"));
    EXPECT_FALSE(canRead("emf"));
    EXPECT_FALSE(canRead(""));
}

} // namespace
} // namespace mw
