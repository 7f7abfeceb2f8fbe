/*
 * Holds the workspace's pictures as shared images that are replaced, never changed, and moves them
 * between states: reading and adopting a photo, pasting, cropping, showing a framed result and
 * undoing its shadow. The undo step exists either as a ready image (m_undoStep) or as a recipe
 * (m_beforeShadow) that rebuilds it from the shown shadowed picture. It is built inline by
 * settleUndoStep, or on another thread through pendingUndoRebuild and then adoptUndoStep. Loading
 * or pasting a photo drops both forms.
 */
#include "workspace/photo_document.h"

#include "imaging/image_io.h"
#include "imaging/status.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace mw {

namespace {
const Image& orEmpty(const std::shared_ptr<const Image>& image)
{
    // One shared empty image lets the accessors return a reference even when no picture is held.
    static const Image empty;
    return image ? *image : empty;
}
} // namespace

const Image& PhotoDocument::originalPhoto() const
{
    return orEmpty(m_original);
}

const Image& PhotoDocument::shownImage() const
{
    return orEmpty(m_shown);
}

DecodedPhoto PhotoDocument::decodePhoto(const QString& path)
{
    DecodedPhoto decoded;
    decoded.path = path;
    const QFileInfo info(path);
    // An empty path, a missing file and a directory all give the same not-found outcome, without
    // any read.
    if (path.isEmpty() || !info.exists() || info.isDir()) {
        decoded.outcome = Status::fail((QStringLiteral("Cannot find file: ") + path).toStdString());
        return decoded;
    }
    const Status status = readImage(QFile::encodeName(path).toStdString(), decoded.photo, decoded.metadata);  // may throw FileError
    // A read that succeeds but yields no pixels is a failure too; the photo is cleared so that a
    // failed outcome never carries a partial picture.
    if (!status || decoded.photo.isEmpty()) {
        const QString reason = status ? QStringLiteral("The file holds no picture.")
                                      : QString::fromStdString(status.reason());
        decoded.outcome =
            Status::fail((QStringLiteral("Cannot read image: ") + path + QLatin1Char('\n') + reason).toStdString());
        decoded.photo.clear();
    }
    return decoded;
}

void PhotoDocument::checkReadable(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return;  // told by the read, as a file not found
    const std::string name = QFile::encodeName(path).toStdString();
    // The file is opened and closed only to learn whether it can be opened; the errno of a failed
    // open goes into the thrown error.
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file)
        throwCannotOpen(name, errno);
    std::fclose(file);
}

Status PhotoDocument::loadPhoto(const QString& path)
{
    return adoptPhoto(decodePhoto(path));
}

Status PhotoDocument::adoptPhoto(DecodedPhoto decoded)
{
    // A failure leaves the current photo and view as they are.
    if (!decoded.outcome)
        return decoded.outcome;
    Image photo = std::move(decoded.photo);
    PhotoMetadata metadata = std::move(decoded.metadata);
    m_original = std::make_shared<const Image>(std::move(photo));
    m_metadata = std::move(metadata);
    m_frameColours = ColourTransform::forProfile(m_metadata.icc, ColourTransform::Direction::FromSrgb);
    m_screenColours = ColourTransform::forProfile(m_metadata.icc, ColourTransform::Direction::ToSrgb);
    // The new original is shown unframed at once, and the print resolution goes back to 0 until a
    // framing sets it.
    m_shown = m_original;
    m_frameApplied = false;
    m_printDotsPerInch = 0.0;
    // The step belongs to the framed picture of the previous photo; keeping it would let Undo
    // put that picture back over the new photo.
    dropUndoStep();
    return Status::ok();
}

void PhotoDocument::pastePhoto(Image picture)
{
    if (!picture.isEmpty()) {
        m_original = std::make_shared<const Image>(std::move(picture));
        m_metadata = {};
        // Resetting both transforms makes a pasted picture count as sRGB; with an empty picture
        // the old photo keeps its transforms, while the view reset below runs either way.
        m_frameColours.reset();
        m_screenColours.reset();
    }
    m_shown = m_original;
    m_frameApplied = false;
    m_printDotsPerInch = 0.0;
    dropUndoStep();
}

QString PhotoDocument::cropConfirmationText()
{
    return QStringLiteral("Would you like to use the selected area as your picture now?\r\n"
                          "NOTE: Your original image will remain untouched.");
}

bool PhotoDocument::crop(const SelectionRect& selection, Color background)
{
    const Image& shown = shownImage();
    if (selection.isEmpty() || shown.isEmpty())
        return false;
    // Clipping example: columns -5 to 900 on an 800-pixel-wide image become 0 to 799. A selection
    // lying wholly outside the image is refused by the second check.
    SelectionRect clipped = selection;
    clipped.firstColumn = std::max(clipped.firstColumn, 0);
    clipped.firstRow = std::max(clipped.firstRow, 0);
    clipped.lastColumn = std::min(clipped.lastColumn, shown.width() - 1);
    clipped.lastRow = std::min(clipped.lastRow, shown.height() - 1);
    if (clipped.isEmpty())
        return false;

    Image cropped = copySelection(shown, clipped, background);
    // The crop keeps the shown picture's bit depth; the new original keeps whatever alpha
    // copySelection gave, while the shown copy drops it.
    cropped.setBitsPerPixel(shown.bitsPerPixel());
    auto opaque = std::make_shared<const Image>(cropped.copyWithoutAlpha());
    settleUndoStep();  // it is rebuilt from the shown picture, which changes now
    m_original = std::make_shared<const Image>(std::move(cropped));
    m_shown = std::move(opaque);
    return true;
}

void PhotoDocument::setFramedResult(Image result, std::optional<PictureBeforeShadow> beforeShadow)
{
    m_shown = std::make_shared<const Image>(std::move(result));
    // A new framing makes any ready step stale, so it is dropped and the new recipe, or none,
    // takes its place.
    m_undoStep = nullptr;
    m_beforeShadow = beforeShadow ? std::make_shared<const PictureBeforeShadow>(std::move(*beforeShadow)) : nullptr;
    m_frameApplied = true;
}

void PhotoDocument::settleUndoStep()
{
    // Until the step is made, the shown picture is the shadowed one it is rebuilt from.
    if (!m_undoStep && m_beforeShadow)
        m_undoStep = std::make_shared<const Image>(m_beforeShadow->rebuild(*m_shown));
    // The recipe is dropped whether or not it was used, so a second call does nothing more.
    m_beforeShadow.reset();
}

std::optional<PhotoDocument::UndoRebuild> PhotoDocument::pendingUndoRebuild() const
{
    if (m_undoStep || !m_beforeShadow)
        return std::nullopt;
    return UndoRebuild{m_shown, m_beforeShadow};
}

bool PhotoDocument::adoptUndoStep(const UndoRebuild& job, Image step)
{
    // The job must still match both the shown picture and the recipe by pointer, and no step may
    // exist yet; an open, paste, crop or new framing changes one of these.
    if (job.from != m_shown || job.step != m_beforeShadow || m_undoStep)
        return false;
    m_undoStep = std::make_shared<const Image>(std::move(step));
    m_beforeShadow.reset();
    return true;
}

void PhotoDocument::dropUndoStep()
{
    m_undoStep.reset();
    m_beforeShadow.reset();
}

bool PhotoDocument::undo()
{
    // A step that was not rebuilt on another thread is built here, on the caller's thread, before
    // it is shown.
    settleUndoStep();
    if (!m_undoStep)
        return false;
    // The step stays in m_undoStep and shares its pixels with the shown picture, so a repeated
    // Undo costs no rebuild.
    m_shown = m_undoStep;
    return true;
}

EditMenuState PhotoDocument::editMenuState(bool clipboardOffersImage, bool viewHasSelection) const
{
    EditMenuState state;
    state.pasteEnabled = clipboardOffersImage;
    state.undoEnabled = canUndo();
    state.cropEnabled = viewHasSelection;
    state.copyEnabled = true;
    // Selection is allowed only while no framing has been applied, whether that framing succeeded
    // or failed.
    state.selectionAllowed = !m_frameApplied;
    return state;
}

void PhotoDocument::releasePhoto()
{
    // Only the original is released; the shown picture and the undo state are kept.
    m_original.reset();
}

} // namespace mw
