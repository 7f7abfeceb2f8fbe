/*
 * Turns the document's shown picture into the opaque 24-bit output and writes it as an image file
 * or as a one-page PDF. flattenedPictureSource does the real work: it captures the shown picture's
 * shared pointer, so a later call works on that snapshot, and flattenedPicture only runs it at
 * once. Both save functions check the name and the picture before writing, and put the quoted path
 * in front of every reason.
 */
#include "workspace/output.h"

#include "imaging/codecs/codec.h"
#include "imaging/pdf_page.h"

#include "compose/framing.h"
#include "imaging/canvas.h"
#include "imaging/image_io.h"
#include "imaging/status.h"
#include "workspace/photo_document.h"

#include <QFile>

namespace mw {

Image prepareFinalImage(const Image& shown, Color background)
{
    if (shown.isEmpty())
        return {};
    Image out = flattenOnto(shown, background);
    // The flattened result is marked 24-bit, the depth that flattenedPictureSource treats as
    // already opaque.
    out.setBitsPerPixel(24);
    return out;
}

std::shared_ptr<const Image> flattenedPicture(const PhotoDocument& document, Color background)
{
    const auto source = flattenedPictureSource(document, background);
    // With no source (nothing shown) an empty image is returned, not a null pointer.
    return source ? source() : std::make_shared<const Image>();
}

std::function<std::shared_ptr<const Image>()> flattenedPictureSource(const PhotoDocument& document, Color background)
{
    std::shared_ptr<const Image> shown = document.sharedShownImage();
    if (!shown || shown->isEmpty())
        return {};
    // An already opaque 24-bit picture is handed back as the same shared image, with no copy.
    if (!shown->hasAlpha() && shown->bitsPerPixel() == 24)
        return [shown] { return shown; };
    // The background is taken into the photo's colour space now, once, through the document's
    // frame transform; the flattening waits until the source is called.
    return [shown, background = inPhotoSpace(background, document.frameColours())] {
        return std::make_shared<const Image>(prepareFinalImage(*shown, background));
    };
}

Status saveResult(const QString& path, const Image& image, const PhotoMetadata& metadata, double dotsPerInch)
{
    auto fail = [](const QString& message) { return Status::fail(message.toStdString()); };
    // The path is encoded to its native 8-bit form once and used both to find the extension and to
    // write.
    const std::string nativePath = QFile::encodeName(path).toStdString();
    const std::string extension = fileExtension(nativePath);
    // The checks run in this order, so a missing extension is reported before an unknown one, and
    // both before an empty picture.
    if (extension.empty())
        return fail(QStringLiteral("Cannot save \"%1\": the name has no extension that names an image format.").arg(path));
    if (!canWrite(extension))
        return fail(QStringLiteral("Cannot save \"%1\": no image format is known for the extension \".%2\".")
                        .arg(path, QString::fromStdString(extension)));
    if (image.isEmpty())
        return fail(QStringLiteral("Cannot save \"%1\": there is no picture to save.").arg(path));
    WriteOptions options;
    options.metadata = &metadata;
    options.dotsPerInch = dotsPerInch;
    const Status status = writeImage(nativePath, image, options);
    // The writer's reason follows the path after a full stop, as in: Cannot save "a.jpg".
    // <reason>.
    if (!status)
        return fail(QStringLiteral("Cannot save \"%1\". %2").arg(path, QString::fromStdString(status.reason())));
    return Status::ok();
}

Status savePdf(const QString& path, const Image& image, const PhotoMetadata& metadata, double dotsPerInch,
               int jpegQuality)
{
    auto fail = [&path](const std::string& why) {
        return Status::fail(QStringLiteral("Cannot save \"%1\". %2").arg(path, QString::fromStdString(why)).toStdString());
    };
    if (image.isEmpty())
        return fail("There is no picture to save.");
    std::vector<uint8_t> jpeg;
    // The JPEG is encoded in memory first, so an encoder failure is reported before the PDF file
    // is opened.
    if (const Status encoded = codecs::encodeJpeg(image, jpeg, jpegQuality); !encoded)
        return fail(encoded.reason());
    // The page size comes from the pixel count at dotsPerInch, and the photo's ICC profile goes
    // with the embedded JPEG.
    const Status written = writePdfFile(QFile::encodeName(path).toStdString(), jpeg,
                                        wholePage(image.width(), image.height(), dotsPerInch), metadata.icc);
    return written ? Status::ok() : fail(written.reason());
}

} // namespace mw
