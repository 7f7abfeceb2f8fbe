/*
 * Drives PhotoDocument through its life: pasting, loading and read-ahead photos, cropping to a
 * selection, taking a framed result with an optional picture from before the shadow, undoing to
 * that picture, and the Edit menu state that follows. The document keeps the original photo apart
 * from the shown image, and most tests check whether an operation changes one, both or neither.
 * Missing, undecodable or empty input must leave the earlier photo in place. Camera metadata and
 * profile-driven colour conversions are followed from a loaded photo into Save As and Copy, and
 * are dropped by a later paste.
 */
#include "workspace/clipboard_formats.h"
#include "workspace/output.h"
#include "workspace/photo_document.h"
#include "workspace/photo_prefetch.h"
#include "workspace/selection_status.h"

#include "imaging/image_io.h"
#include "support/icc_fixtures.h"
#include "support/photo_fixtures.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <functional>

namespace mw {
namespace {

using mwtest::positionImage;

// writePhoto encodes an image into the fresh temporary folder through the shared fixture, while
// writeBytes drops raw bytes there so broken files can be made on purpose.
class PhotoDocumentTest : public ::testing::Test {
protected:
    QString writePhoto(const QString& name, const Image& image) { return mwtest::writePhoto(m_dir.path(), name, image); }
    QString writeBytes(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; on failure the path is still returned and the load that follows fails on it.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

// One row of the parameterised crop test: the selection as first and last pixels, the status text
// it should produce and the inclusive crop size.
struct SelectionCase {
    SelectionRect rect;
    const char* text;
    int cropWidth;
    int cropHeight;
};

class SelectionCropTest : public ::testing::TestWithParam<SelectionCase> {};

// The panel reads the spans between first and last pixel, Crop makes the inclusive size.
TEST_P(SelectionCropTest, StatusTextAndCropSize)
{
    // For example, {10, 20, 109, 69} reads 109 − 10 = 99 by 69 − 20 = 49 in the text, while the
    // crop keeps 100 × 50 pixels because both ends are included; a one-pixel selection reads 0x0
    // yet crops to 1 × 1.
    const SelectionCase c = GetParam();
    EXPECT_EQ(selectionSizeText(c.rect).toStdString(), c.text);

    PhotoDocument doc;
    doc.pastePhoto(positionImage(200, 120));
    ASSERT_TRUE(doc.crop(c.rect, Color{1, 2, 3}));
    const Image& photo = doc.originalPhoto();
    ASSERT_EQ(photo.width(), c.cropWidth);
    ASSERT_EQ(photo.height(), c.cropHeight);
    // The top-left and bottom-right pixels are the selection's own corners.
    EXPECT_EQ(photo.pixel(0, 0), (Rgba{uint8_t(c.rect.firstColumn), uint8_t(c.rect.firstRow), 7, 255}));
    EXPECT_EQ(photo.pixel(c.cropWidth - 1, c.cropHeight - 1),
              (Rgba{uint8_t(c.rect.lastColumn), uint8_t(c.rect.lastRow), 7, 255}));
    // Crop shows the new photo unframed, so the shown image equals it.
    EXPECT_EQ(doc.shownImage(), photo);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionCropTest,
                         ::testing::Values(SelectionCase{{10, 20, 109, 69}, "99x49", 100, 50},
                                           SelectionCase{{0, 0, 0, 0}, "0x0", 1, 1},
                                           SelectionCase{{150, 100, 199, 119}, "49x19", 50, 20}));

TEST(SelectionStatusTest, NoSelectionShowsNothing)
{
    // A default SelectionRect gives empty text, while the one-pixel selection at the origin above
    // gives 0x0.
    EXPECT_TRUE(selectionSizeText(SelectionRect{}).isEmpty());
    EXPECT_EQ(sizeText(640, 480), QStringLiteral("640x480"));
}

TEST(PhotoDocumentCropTest, CropShowsThePhotoWithoutAlphaAndLeavesTheFramedStateAlone)
{
    PhotoDocument doc;
    doc.pastePhoto(positionImage(50, 40, 7, true, 128));
    ASSERT_TRUE(doc.crop(SelectionRect{5, 5, 14, 9}, Color{255, 255, 255}));
    EXPECT_EQ(doc.originalPhoto().width(), 10);
    EXPECT_FALSE(doc.shownImage().hasAlpha());
    // Source pixel (5, 5) becomes pixel (0, 0) of the shown image, opaque and without alpha.
    EXPECT_EQ(doc.shownImage().pixel(0, 0), (Rgba{5, 5, 7, 255}));
    EXPECT_FALSE(doc.frameApplied());
}

TEST(PhotoDocumentCropTest, SelectionOutsideThePictureIsClippedOrRefused)
{
    PhotoDocument doc;
    doc.pastePhoto(positionImage(20, 10));
    // {30, 30, 40, 40} lies wholly outside the 20 × 10 picture, so crop returns false.
    EXPECT_FALSE(doc.crop(SelectionRect{30, 30, 40, 40}, Color{}));
    EXPECT_EQ(doc.originalPhoto().width(), 20) << "a refused crop changes nothing";
    // {-5, -5, 4, 100} is clipped to columns 0–4 and rows 0–9, giving 5 × 10.
    ASSERT_TRUE(doc.crop(SelectionRect{-5, -5, 4, 100}, Color{}));
    EXPECT_EQ(doc.originalPhoto().width(), 5);
    EXPECT_EQ(doc.originalPhoto().height(), 10);
}

TEST(PhotoDocumentCropTest, ConfirmationIsTwoLinesJoinedByCrLf)
{
    EXPECT_EQ(PhotoDocument::cropConfirmationText(),
              QStringLiteral("Would you like to use the selected area as your picture now?\r\n"
                             "NOTE: Your original image will remain untouched."));
}

TEST_F(PhotoDocumentTest, LoadReadsUpperCaseExtensionsAndEntersEditingState)
{
    const QString path = writePhoto(QStringLiteral("photo.PNG"), positionImage(30, 20, 9));
    PhotoDocument doc;
    // A framed result with a before-shadow step is set first, so the test can see the load discard
    // it.
    doc.setFramedResult(positionImage(40, 30, 1), PictureBeforeShadow::whole(positionImage(40, 30, 2)));
    const Status r = doc.loadPhoto(path);
    ASSERT_TRUE(r) << r.reason();
    EXPECT_EQ(doc.originalPhoto().pixel(3, 4), (Rgba{3, 4, 9, 255}));
    EXPECT_EQ(doc.shownImage(), doc.originalPhoto());
    EXPECT_FALSE(doc.frameApplied());
    // selectionAllowed is false while a framed result is shown, so true here means the document is
    // back to editing the photo.
    EXPECT_TRUE(doc.editMenuState(false, false).selectionAllowed);
}

TEST_F(PhotoDocumentTest, MissingFileWarnsAndChangesNothing)
{
    PhotoDocument doc;
    doc.pastePhoto(positionImage(30, 20, 9));
    // The framed result is set so the failed load can be seen to keep both the photo (blue 9) and
    // the framed picture (blue 1).
    doc.setFramedResult(positionImage(40, 30, 1), std::nullopt);
    const QString path = m_dir.filePath(QStringLiteral("nope.jpg"));
    const Status r = doc.loadPhoto(path);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.reason(), "Cannot find file: " + path.toStdString());
    EXPECT_EQ(doc.originalPhoto().pixel(0, 0).b, 9);
    EXPECT_EQ(doc.shownImage().pixel(0, 0).b, 1);
    EXPECT_TRUE(doc.frameApplied());
}

// A file that is there but holds no readable picture must not wipe the photo being worked on.
TEST_F(PhotoDocumentTest, UndecodableFileKeepsPreviousPhotoWithMessage)
{
    struct Case { const char* name; QByteArray bytes; };
    // The truncated case gives an explicit length of 16 so its embedded zero bytes are kept: a PNG
    // signature followed by an IHDR chunk cut short. The .xyz case has no reader for its extension
    // yet must give the same message prefix.
    const Case cases[] = {
        {"garbage.png", QByteArray("definitely not a picture")},
        {"truncated.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"empty.jpg", QByteArray()},
        {"unknown.xyz", QByteArray("whatever")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoDocument doc;
        doc.pastePhoto(positionImage(30, 20, 9));
        const QString path = writeBytes(QString::fromLatin1(c.name), c.bytes);
        const Status r = doc.loadPhoto(path);
        EXPECT_FALSE(r);
        const std::string head = "Cannot read image: " + path.toStdString() + "\n";
        // rfind at position 0 is a starts-with test: the reason is the fixed head, the path and a
        // newline, followed by some decoder text.
        EXPECT_EQ(r.reason().rfind(head, 0), 0u) << r.reason();
        EXPECT_GT(r.reason().size(), head.size()) << "a reason follows";
        EXPECT_EQ(doc.originalPhoto().width(), 30);
        EXPECT_EQ(doc.originalPhoto().pixel(1, 1).b, 9);
        EXPECT_EQ(doc.shownImage(), doc.originalPhoto());
    }
}

// A photo read ahead is handed over once, to the open of its path, and is taken in exactly as
// a photo read there and then; a failed read keeps its outcome for that open.
TEST_F(PhotoDocumentTest, ReadAheadPhotoIsTakenOnceAndAsIfReadThen)
{
    const QString good = writePhoto("good.png", positionImage(24, 16, 5));
    const QString bad = writeBytes("bad.jpg", QByteArray("not a picture"));
    PhotoPrefetch prefetch;
    prefetch.start(good);
    // Starting the same path again must not make a second copy available: only one take below
    // succeeds.
    prefetch.start(good);  // once per path
    prefetch.start(bad);
    // Failed reads (the undecodable bad.jpg and the absent gone.jpg) are kept too, to be reported
    // when their path is taken.
    prefetch.start(m_dir.filePath("gone.jpg"));

    // take on a path that was never started yields nothing.
    EXPECT_FALSE(prefetch.take(m_dir.filePath("other.png")).has_value()) << "never started";
    std::optional<DecodedPhoto> read = prefetch.take(good);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(prefetch.take(good).has_value()) << "handed over once";
    PhotoDocument ahead, now;
    // adoptPhoto must give the same original and shown images as loadPhoto on the same file, so a
    // read-ahead photo cannot be told apart from one read on open.
    ASSERT_TRUE(ahead.adoptPhoto(std::move(*read)));
    ASSERT_TRUE(now.loadPhoto(good));
    EXPECT_EQ(ahead.originalPhoto(), now.originalPhoto());
    EXPECT_EQ(ahead.shownImage(), now.shownImage());

    PhotoDocument doc;
    doc.pastePhoto(positionImage(30, 20, 9));
    // Adopting a failed read gives the same messages loadPhoto gives: the undecodable prefix, or
    // the exact missing-file text.
    EXPECT_EQ(doc.adoptPhoto(*prefetch.take(bad)).reason().rfind("Cannot read image: ", 0), 0u);
    EXPECT_EQ(doc.adoptPhoto(*prefetch.take(m_dir.filePath("gone.jpg"))).reason(),
              "Cannot find file: " + m_dir.filePath("gone.jpg").toStdString());
    EXPECT_EQ(doc.originalPhoto().pixel(1, 1).b, 9) << "a failed read changes nothing";
}

// Undo brings back the picture before the shadow, and keeps doing so; loading or pasting a
// new photo drops the step so the earlier framed picture cannot come back over it.
TEST_F(PhotoDocumentTest, UndoStepLivesUntilANewPhotoArrives)
{
    const QString path = writePhoto(QStringLiteral("b.png"), positionImage(16, 16, 5));
    struct Case { const char* name; std::function<void(PhotoDocument&)> newPhoto; };
    // Pasting an empty image fails, yet like a successful load or paste it must drop the undo step
    // and the framed state.
    const Case cases[] = {
        {"load", [&](PhotoDocument& d) { ASSERT_TRUE(d.loadPhoto(path).isOk()); }},
        {"paste", [](PhotoDocument& d) { d.pastePhoto(positionImage(16, 16, 6)); }},
        {"failed paste", [](PhotoDocument& d) { d.pastePhoto(Image()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoDocument doc;
        doc.pastePhoto(positionImage(20, 20, 3));
        const Image framed = positionImage(40, 40, 1, true);
        const Image beforeShadow = positionImage(30, 30, 2, true);
        doc.setFramedResult(framed, PictureBeforeShadow::whole(beforeShadow));
        EXPECT_TRUE(doc.frameApplied());
        EXPECT_TRUE(doc.editMenuState(false, false).undoEnabled);
        // Undo shows the before-shadow picture but keeps the step, so a second Undo shows it
        // again.
        ASSERT_TRUE(doc.undo());
        EXPECT_EQ(doc.shownImage(), beforeShadow);
        ASSERT_TRUE(doc.undo()) << "the step is not consumed";
        EXPECT_EQ(doc.shownImage(), beforeShadow);
        EXPECT_EQ(doc.originalPhoto().pixel(0, 0).b, 3) << "framing and undo never touch the photo";

        // After any of the three cases, no step is left and the photo is shown unframed.
        c.newPhoto(doc);
        EXPECT_FALSE(doc.canUndo());
        EXPECT_FALSE(doc.undo());
        EXPECT_FALSE(doc.frameApplied());
        EXPECT_EQ(doc.shownImage(), doc.originalPhoto());
    }
}

// The first Undo's step is rebuilt on another thread; it lands only on the picture it came
// from, never over a framing, photo or paste that came while it was made.
TEST_F(PhotoDocumentTest, UndoStepRebuiltElsewhereLandsOnlyOnItsOwnPicture)
{
    const Image beforeShadow = positionImage(30, 30, 2, true);
    struct Case { const char* name; std::function<void(PhotoDocument&)> meanwhile; bool lands; };
    const Case cases[] = {
        {"nothing", [](PhotoDocument&) {}, true},
        {"another framing", [](PhotoDocument& d) { d.setFramedResult(positionImage(41, 41, 7), PictureBeforeShadow::whole(positionImage(31, 31, 8))); }, false},
        {"a paste", [](PhotoDocument& d) { d.pastePhoto(positionImage(16, 16, 6)); }, false},
        {"a crop", [](PhotoDocument& d) { d.crop(SelectionRect{0, 0, 9, 9}, Color{}); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoDocument doc;
        doc.pastePhoto(positionImage(20, 20, 3));
        doc.setFramedResult(positionImage(40, 40, 1, true), PictureBeforeShadow::whole(beforeShadow));
        // pendingUndoRebuild hands out a job that can run away from the document; here it runs on
        // this thread, and what happens in between decides whether adoptUndoStep accepts its
        // image.
        const std::optional<PhotoDocument::UndoRebuild> job = doc.pendingUndoRebuild();
        ASSERT_TRUE(job);
        Image rebuilt = (*job)();
        EXPECT_EQ(rebuilt, beforeShadow);
        // A later framing, paste or crop makes the job stale; adoptUndoStep then returns false and
        // the shown picture keeps its width.
        c.meanwhile(doc);
        const int shownWidth = doc.shownImage().width();
        EXPECT_EQ(doc.adoptUndoStep(*job, std::move(rebuilt)), c.lands);
        if (c.lands) {
            // Once the step has landed no rebuild is pending, so every later Undo uses the stored
            // step.
            EXPECT_FALSE(doc.pendingUndoRebuild()) << "the step is ready for every later Undo";
            ASSERT_TRUE(doc.undo());
            EXPECT_EQ(doc.shownImage(), beforeShadow);
        } else {
            EXPECT_EQ(doc.shownImage().width(), shownWidth);
        }
    }
}

TEST(PhotoDocumentFramingTest, FramingWithoutShadowLeavesNoStep)
{
    PhotoDocument doc;
    doc.pastePhoto(positionImage(20, 20));
    doc.setFramedResult(positionImage(40, 40, 1), PictureBeforeShadow::whole(positionImage(30, 30, 2)));
    // A later framing without a before-shadow picture removes the earlier framing's step, so Undo
    // is off.
    doc.setFramedResult(positionImage(44, 44, 4), std::nullopt);
    EXPECT_FALSE(doc.canUndo());
    EXPECT_EQ(doc.shownImage().width(), 44);
}

TEST(PhotoDocumentPasteTest, FailedPasteKeepsPhotoButShowsItUnframed)
{
    PhotoDocument doc;
    doc.pastePhoto(positionImage(20, 10, 3));
    doc.setFramedResult(positionImage(40, 40, 1), std::nullopt);
    doc.pastePhoto(Image());
    EXPECT_EQ(doc.originalPhoto().pixel(2, 2).b, 3);
    EXPECT_EQ(doc.shownImage(), doc.originalPhoto());
    EXPECT_FALSE(doc.frameApplied());
}

// The camera's data travel from the opened photo into Save As and Copy's PNG; a pasted
// picture has none of its own.
TEST_F(PhotoDocumentTest, CameraDataReachSaveAsAndCopyButNotAPastedPicture)
{
    const QString photoPath = writePhoto(QStringLiteral("camera.jpg"), positionImage(30, 20, 9));
    {
        // Exiv2 adds a camera make to the EXIF data and a caption to the IPTC data of the written
        // file. The enclosing block ends the Exiv2 image's lifetime before the document reads the
        // file.
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(photoPath).toStdString());
        image->readMetadata();
        image->exifData()["Exif.Image.Make"] = "Fotokam";
        image->iptcData()["Iptc.Application2.Caption"] = "Harbour";
        image->writeMetadata();
    }
    PhotoDocument doc;
    ASSERT_TRUE(doc.loadPhoto(photoPath).isOk());
    const Image framed = positionImage(50, 40, 2);
    // makeOf reads the Make tag from an in-memory file and returns an empty string when the tag is
    // absent, so a missing tag fails the comparison without throwing.
    const auto makeOf = [](const uint8_t* data, size_t size) {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(data, long(size));
        image->readMetadata();
        const auto make = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Make"));
        return make == image->exifData().end() ? std::string() : make->toString();
    };

    const QString saved = m_dir.filePath(QStringLiteral("framed.png"));
    // Metadata from the loaded photo are saved along with a different picture, the framed one.
    ASSERT_TRUE(saveResult(saved, framed, doc.photoMetadata()));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray savedBytes = file.readAll();
    EXPECT_EQ(makeOf(reinterpret_cast<const uint8_t*>(savedBytes.constData()), size_t(savedBytes.size())), "Fotokam");

    // Copy's clipboard data hold a PNG under kPngMimeType, which must carry the same Make tag.
    std::unique_ptr<QMimeData> copied(mimeDataForImage(framed, doc.photoMetadata()));
    const QByteArray png = copied->data(kPngMimeType);
    EXPECT_EQ(makeOf(reinterpret_cast<const uint8_t*>(png.constData()), size_t(png.size())), "Fotokam");

    // A pasted picture brings no metadata and replaces those of the loaded photo.
    doc.pastePhoto(positionImage(10, 10, 1));
    EXPECT_TRUE(doc.photoMetadata().isEmpty());
}

// A wide-gamut photo brings the conversions of the frame's colours and of the screen; an sRGB
// one and a pasted picture bring none.
TEST_F(PhotoDocumentTest, ColourConversionsFollowThePhotosProfile)
{
    PhotoDocument doc;
    // The same document loads a wide-gamut photo and then an sRGB one, so the second pass also
    // checks that conversions from the first are cleared.
    for (const bool wide : {true, false}) {
        PhotoMetadata metadata;
        metadata.icc = wide ? mwtest::displayP3Profile() : mwtest::srgbProfile();
        WriteOptions options;
        // The options point at metadata, whose icc profile is embedded in the written PNG.
        options.metadata = &metadata;
        const QString path = m_dir.filePath(wide ? QStringLiteral("p3.png") : QStringLiteral("srgb.png"));
        ASSERT_TRUE(writeImage(QFile::encodeName(path).toStdString(), positionImage(20, 10, 1), options));
        ASSERT_TRUE(doc.loadPhoto(path).isOk());
        // Conversions exist only for the wide-gamut profile, but the profile bytes are kept either
        // way.
        EXPECT_EQ(doc.frameColours() != nullptr, wide);
        EXPECT_EQ(doc.screenColours() != nullptr, wide);
        EXPECT_EQ(doc.photoMetadata().icc, metadata.icc);
    }
    // The P3 photo is reloaded so conversions exist again, and the paste that follows must clear
    // them.
    ASSERT_TRUE(doc.loadPhoto(m_dir.filePath(QStringLiteral("p3.png"))).isOk());
    doc.pastePhoto(positionImage(10, 10, 1));
    EXPECT_EQ(doc.frameColours(), nullptr);
    EXPECT_EQ(doc.screenColours(), nullptr);
}

// editMenuState takes two flags from the caller, and with both true Paste and Crop turn on. An
// empty document still allows Copy and selection, while a framed result with a before-shadow step
// enables Undo and stops selection.
TEST(EditMenuStateTest, FollowsClipboardSelectionStepAndFramedState)
{
    PhotoDocument doc;
    EditMenuState s = doc.editMenuState(false, false);
    EXPECT_FALSE(s.pasteEnabled);
    EXPECT_FALSE(s.undoEnabled);
    EXPECT_FALSE(s.cropEnabled);
    EXPECT_TRUE(s.copyEnabled);
    EXPECT_TRUE(s.selectionAllowed);

    s = doc.editMenuState(true, true);
    EXPECT_TRUE(s.pasteEnabled);
    EXPECT_TRUE(s.cropEnabled);

    doc.setFramedResult(positionImage(4, 4), PictureBeforeShadow::whole(positionImage(3, 3)));
    s = doc.editMenuState(false, false);
    EXPECT_TRUE(s.undoEnabled);
    EXPECT_FALSE(s.selectionAllowed) << "no selection can be drawn over a framed result";
    EXPECT_TRUE(s.copyEnabled);
}

} // namespace
} // namespace mw
