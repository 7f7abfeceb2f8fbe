#pragma once
// The photo workspace: the unframed photo, what the main view shows, the single undo step of
// the drop shadow and whether a framed result is shown. The main window's handlers call this
// and copy shownImage() into the view afterwards; nothing here touches a widget.
#include "compose/before_shadow.h"
#include "imaging/colour_transform.h"
#include "imaging/image.h"
#include "imaging/photo_metadata.h"
#include "imaging/selection.h"
#include "imaging/status.h"

#include <QString>

#include <memory>
#include <optional>

namespace mw {

// The Edit menu's states and the main view's mouse behaviour, derived from the workspace.
struct EditMenuState {
    bool pasteEnabled = false;    // also the Paste toolbar button
    bool undoEnabled = false;     // the Undo item itself stays hidden; its shortcut acts
    bool cropEnabled = false;
    bool copyEnabled = true;      // always
    bool selectionAllowed = true; // main view: rectangle selection (true) or no mouse action
};

// A photo read from its file, not yet taken into a document. Reading is the slow part of
// opening a photo and touches no document, so it may run on another thread (the photo the
// window opens at start is read while the window is made and shown).
struct DecodedPhoto {
    QString path;
    // Read, or why not: "Cannot find file: <path>" when nothing is there, "Cannot read image:
    // <path>" and the reason on the next line when it is no readable picture.
    Status outcome = Status::ok();
    Image photo;
    PhotoMetadata metadata;
};

class PhotoDocument {
public:
    PhotoDocument() = default;

    // Reads the photo at `path` (upright per its EXIF orientation). Safe on any thread.
    // Throws mw::FileError when the file exists but cannot be opened.
    static DecodedPhoto decodePhoto(const QString& path);
    // Throws mw::FileError, as decodePhoto() would, when the file exists but cannot be opened:
    // an open that reads on another thread tells that at once, before its command ends.
    static void checkReadable(const QString& path);
    // Takes a read photo in, as loadPhoto() does after reading it.
    // A failure (the read's) changes nothing.
    Status adoptPhoto(DecodedPhoto decoded);

    // Reads the photo (upright per its EXIF orientation). On success the photo and the shown
    // image are replaced, the framed state and the undo step are cleared.
    // Throws mw::FileError when the file exists but cannot be opened (nothing changes then).
    Status loadPhoto(const QString& path);

    // Takes a picture from the clipboard. An empty image (the clipboard could not be read)
    // keeps the current photo but still shows it unframed again.
    void pastePhoto(Image picture);

    // The question Crop asks before it acts: two lines joined by CR LF.
    static QString cropConfirmationText();

    // Makes the selection (in shown-image pixels, clipped to it) the new photo: the bounding
    // box's size, unselected pixels in `background`. The shown image becomes the photo without
    // alpha. The framed state and the undo step are left alone. Returns false (no change) for
    // an empty selection or one outside the image.
    bool crop(const SelectionRect& selection, Color background);

    // After framing: shows the result and sets the framed state. `beforeShadow` is the picture
    // before the drop shadow when one was drawn; it becomes the undo step. A framing without a
    // shadow clears the step, so Undo never brings back another frame's picture.
    void setFramedResult(Image result, std::optional<PictureBeforeShadow> beforeShadow);

    // A framing that failed still ends the photo's editable state: no selection until a photo
    // is loaded or pasted again. The shown picture stays as it was.
    void markFrameApplied() { m_frameApplied = true; }

    // The resolution the shown framed picture prints at its true size at (see
    // printDotsPerInch() in compose/mat.h); 0 while the photo is shown unframed.
    double printDotsPerInch() const { return m_frameApplied ? m_printDotsPerInch : 0.0; }
    void setPrintDotsPerInch(double dotsPerInch) { m_printDotsPerInch = dotsPerInch; }

    // Puts the picture before the shadow back into the shown image. The step is kept, so a
    // second Undo shows the same picture again. Returns false when there is no step.
    bool undo();
    bool canUndo() const { return m_undoStep || m_beforeShadow; }

    // The first Undo after a framing rebuilds its step, a picture as large as the framed one:
    // work for another thread, which reads only what the job holds.
    struct UndoRebuild {
        std::shared_ptr<const Image> from;  // the shadowed picture shown when the job was made
        std::shared_ptr<const PictureBeforeShadow> step;
        Image operator()() const { return step->rebuild(*from); }
    };
    // The rebuild the next Undo needs, or nullopt when its step is ready or there is none.
    std::optional<UndoRebuild> pendingUndoRebuild() const;
    // Takes a rebuilt step in when the picture it came from is still the one shown; false
    // (nothing changes) when a framing, an open, a paste or a crop came first.
    bool adoptUndoStep(const UndoRebuild& job, Image step);

    EditMenuState editMenuState(bool clipboardOffersImage, bool viewHasSelection) const;

    const Image& originalPhoto() const;
    // The unframed photo's pixels for work that outlives a command (the browser's previews);
    // a new photo or a crop gives another pointer.
    std::shared_ptr<const Image> sharedOriginalPhoto() const { return m_original; }
    // The loaded photo's EXIF / XMP / IPTC, kept in what is saved or copied from it; empty for
    // a pasted picture.
    const PhotoMetadata& photoMetadata() const { return m_metadata; }
    // The frame's sRGB colours into the photo's colour space; null for an sRGB photo.
    const ColourTransformPtr& frameColours() const { return m_frameColours; }
    // The photo's (and its framed picture's) colours to sRGB for the screen; null for sRGB.
    const ColourTransformPtr& screenColours() const { return m_screenColours; }
    const Image& shownImage() const;
    // The shown picture's pixels for a view to show without a copy: an unframed photo shares
    // them with the original, Undo with its step.
    std::shared_ptr<const Image> sharedShownImage() const { return m_shown; }
    bool frameApplied() const { return m_frameApplied; }

    // Releases the photo (main window close).
    void releasePhoto();

private:
    void settleUndoStep();
    void dropUndoStep();

    // Pictures are never changed once made, only replaced, so they can be shared freely.
    std::shared_ptr<const Image> m_original;
    std::shared_ptr<const Image> m_shown;
    std::shared_ptr<const Image> m_undoStep;  // made from m_beforeShadow at the first Undo
    std::shared_ptr<const PictureBeforeShadow> m_beforeShadow;
    bool m_frameApplied = false;
    double m_printDotsPerInch = 0.0;
    PhotoMetadata m_metadata;
    ColourTransformPtr m_frameColours;
    ColourTransformPtr m_screenColours;
};

} // namespace mw
