/*
 * Tests the last steps of producing an output file. prepareFinalImage flattens the shown picture
 * onto a background colour and drops alpha, completeSavePath settles the file name from the typed
 * text and a type index, and saveResult writes the file. The SaveResultTest fixture gives each
 * test a fresh temporary folder and reads files back as raw bytes, so the checks look at real
 * signatures and header fields, not only at the returned Status. Failures are checked in both ways
 * saveResult reports them: as a failed Status or as a thrown FileError.
 */
#include "workspace/file_types.h"
#include "workspace/output.h"
#include "workspace/photo_document.h"

#include "imaging/image_io.h"
#include "support/photo_fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mw {
namespace {

using mwtest::positionImage;

TEST(PrepareFinalImageTest, FlattensOntoBackgroundInProportionToAlpha)
{
    Image shown(3, 1, true);
    shown.setPixel(0, 0, Rgba{255, 0, 0, 255});
    // Fully transparent red must vanish: the check below expects the plain background colour at
    // this pixel.
    shown.setPixel(1, 0, Rgba{255, 0, 0, 0});
    // Black at alpha 128 over a blue of 200 gives about 200 × 127 / 255 ≈ 99.6, hence the
    // tolerance of 1 around 100.
    shown.setPixel(2, 0, Rgba{0, 0, 0, 128});
    const Image out = prepareFinalImage(shown, Color{0, 0, 200});
    ASSERT_EQ(out.width(), 3);
    EXPECT_FALSE(out.hasAlpha());
    EXPECT_EQ(out.bitsPerPixel(), 24);
    EXPECT_EQ(out.pixel(0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(out.pixel(1, 0), (Rgba{0, 0, 200, 255}));
    const Rgba half = out.pixel(2, 0);
    EXPECT_EQ(half.r, 0);
    EXPECT_NEAR(half.b, 100, 1) << "half the shadow, half the background";
    // An empty image stays empty whatever the background.
    EXPECT_TRUE(prepareFinalImage(Image(), Color{}).isEmpty());
}

class SaveResultTest : public ::testing::Test {
protected:
    // readImage takes a std::string, so the Qt path is converted to the local 8-bit file name
    // encoding first.
    std::string native(const QString& p) { return QFile::encodeName(p).toStdString(); }
    QByteArray fileBytes(const QString& p)
    {
        QFile f(p);
        // A file that cannot be opened reads as empty bytes, so signature checks then fail instead
        // of crashing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Each test gets its own folder, removed with the fixture, so names such as result.png never
    // collide between tests.
    QTemporaryDir m_dir;
};

// The writer follows the typed extension, not the selected type.
TEST_F(SaveResultTest, PngTypedWhileJpegSelectedWritesPng)
{
    const Image out = prepareFinalImage(positionImage(10, 6, 3, true, 200), Color{255, 255, 255});
    // Type index 0 does not override the typed .png; the extension in the name picks the writer.
    const QString path = completeSavePath(m_dir.filePath(QStringLiteral("result.png")), 0);
    const Status r = saveResult(path, out);
    ASSERT_TRUE(r) << r.reason();
    // The PNG file signature.
    EXPECT_TRUE(fileBytes(path).startsWith("\x89PNG"));
    Image back;
    // Reading back and comparing with out checks that the alpha-free 24-bit image survives the
    // round trip unchanged.
    ASSERT_TRUE(readImage(native(path), back).isOk());
    EXPECT_FALSE(back.hasAlpha()) << "saved output carries no alpha channel";
    EXPECT_EQ(back, out);
}

// A framed picture is saved with the resolution it prints at; a photo saved unframed (the
// document gives 0 then) carries none, its file as before.
TEST_F(SaveResultTest, TheFramedPicturesResolutionGoesIntoTheFile)
{
    const Image out = prepareFinalImage(positionImage(10, 6, 3, true, 200), Color{255, 255, 255});
    PhotoDocument doc;
    doc.pastePhoto(positionImage(10, 6, 3));
    doc.setFramedResult(positionImage(10, 6, 4), std::nullopt);
    doc.setPrintDotsPerInch(75);
    const QString framed = m_dir.filePath(QStringLiteral("framed.jpg"));
    // The empty braces pass no metadata; the last argument is the resolution, 75 here from the
    // framed document.
    ASSERT_TRUE(saveResult(framed, out, {}, doc.printDotsPerInch()));
    const QByteArray bytes = fileBytes(framed);
    // In a JFIF file the APP0 identifier starts at byte 6. Byte 13 is the density unit (1 for dots
    // per inch), and bytes 14–15 hold the big-endian horizontal density, so 0x00 0x4B reads as 75.
    ASSERT_EQ(bytes.mid(6, 4), QByteArray("JFIF"));
    EXPECT_EQ(bytes[13], 1);
    EXPECT_EQ(uint8_t(bytes[14]) << 8 | uint8_t(bytes[15]), 75);

    doc.pastePhoto(positionImage(10, 6, 5));  // a new photo, not framed yet
    // Pasting a new photo resets the print resolution to 0, which the writer records as unit 0
    // with no density.
    EXPECT_EQ(doc.printDotsPerInch(), 0.0);
    const QString plain = m_dir.filePath(QStringLiteral("plain.jpg"));
    ASSERT_TRUE(saveResult(plain, out, {}, doc.printDotsPerInch()));
    EXPECT_EQ(fileBytes(plain)[13], 0) << "no unit: no resolution recorded";
}

TEST_F(SaveResultTest, NameWithoutExtensionGetsJpegByDefault)
{
    // With no extension and type index 0 the path gains .jpg, and the bytes start with the JPEG
    // start-of-image marker.
    const QString path = completeSavePath(m_dir.filePath(QStringLiteral("result")), 0);
    const Status r = saveResult(path, positionImage(16, 16));
    ASSERT_TRUE(r) << r.reason();
    EXPECT_TRUE(path.endsWith(QStringLiteral(".jpg")));
    EXPECT_TRUE(fileBytes(path).startsWith("\xFF\xD8"));
}

TEST_F(SaveResultTest, BothBitmapEntriesWriteTheSameFile)
{
    const Image out = positionImage(5, 5);
    // Indices 5 and 6 are the two bitmap entries; both must produce identical bytes beginning with
    // the BMP signature BM.
    const QString a = completeSavePath(m_dir.filePath(QStringLiteral("a")), 5);
    const QString b = completeSavePath(m_dir.filePath(QStringLiteral("b")), 6);
    ASSERT_TRUE(saveResult(a, out));
    ASSERT_TRUE(saveResult(b, out));
    EXPECT_EQ(fileBytes(a), fileBytes(b));
    EXPECT_TRUE(fileBytes(a).startsWith("BM"));
}

// A failed save says why and leaves whatever was there untouched: a refused type is a failed
// Status, a file that cannot be created a FileError with the path in its words.
TEST_F(SaveResultTest, FailuresReportAndKeepExistingFile)
{
    struct Case { const char* name; QString path; bool existing; bool throws; };
    const Case cases[] = {
        {"no writer for extension", m_dir.filePath(QStringLiteral("result.xyz")), true, false},
        {"reader-only extension", m_dir.filePath(QStringLiteral("result.heic")), true, false},
        {"folder missing", m_dir.filePath(QStringLiteral("missing/result.png")), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The placeholder file is written only where its folder exists, so the test can show that
        // a refused save leaves it as it was.
        if (c.existing) {
            QFile f(c.path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        std::string reason;
        // Refused types come back as a failed Status, while the missing folder throws FileError;
        // both paths fill reason, so the final check covers each case.
        try {
            const Status r = saveResult(c.path, positionImage(4, 4));
            EXPECT_FALSE(c.throws) << "a file that cannot be created throws";
            EXPECT_FALSE(r);
            reason = r.reason();
        } catch (const FileError& e) {
            EXPECT_TRUE(c.throws) << e.what();
            reason = e.what();
        }
        // Either way the message must contain the full path.
        EXPECT_NE(reason.find(c.path.toStdString()), std::string::npos) << reason;
        if (c.existing) {
            EXPECT_EQ(fileBytes(c.path), QByteArray("keep me"));
        }
    }
}

} // namespace
} // namespace mw
