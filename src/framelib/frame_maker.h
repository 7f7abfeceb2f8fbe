#pragma once
// Making a library frame from one picture of a whole frame: a picture whose opening is
// transparent or a plain colour, taken at a stated resolution. The border is the ring between
// the picture's edge and the opening; its corners become pieces 01, 03, 07 and 09 as they are,
// and each side gives an edge piece that repeats cleanly (see edge_tiling.h). The frame is
// written into both DPI sets of a library root, the set the picture was taken for at its own
// size and the other resampled, together with a thumbnail and, when asked, the frame's inset
// offsets; the desktop program's dialog and `mountwell-frame --make-frame` share this.
#include "framelib/edge_tiling.h"
#include "imaging/band_ops.h"
#include "framelib/layered_library.h"
#include "imaging/image.h"
#include "imaging/status.h"

#include <QString>
#include <array>

namespace mw {

struct NewFrameRequest {
    QString group;        // group folder, made when missing (an existing one is found in any case)
    QString name;         // frame name: no "_", "/" or control characters
    int pictureDpi = 300; // the resolution the picture was taken at
    int border = -1;      // pixels at pictureDpi; -1: findFrameBorder's
    int inset = -1;       // offsetLeft and offsetTop in pixels at pictureDpi; -1: no section
    bool replace = false; // replace a frame of that name in the group
};

// The ring's width: the smallest distance from the picture's edge to the opening's bounding box
// on any of the four sides, so no piece reaches into the opening (on a wider side the rest of
// the moulding lies under the photo's edge). Fails for a picture too small or too large, without
// an opening (see frame_opening.h), or whose ring would be half its width or height or more.
Result<int> findFrameBorder(const Image& picture);

// Ok when both names can be a folder and the start of file names in the library.
Status checkNewFrameNames(const QString& group, const QString& name);

struct FramePieceSet {
    std::array<Image, 8> pieces;  // in the order of kPieceNumbers: 01 02 03 04 06 07 08 09
    int border = 0;               // corner size and edge depth
    EdgeTiling horizontal;        // pieces 02 and 08
    EdgeTiling vertical;          // pieces 04 and 06
    PixelRect opening;            // the opening's bounding box in the picture

    const Image& piece(int number) const;  // 1..9 except 5
};

// The eight pieces at the picture's own size. Cheap enough for a live preview. Fails as
// findFrameBorder does, and for a border below 1.
Result<FramePieceSet> sliceFramePicture(const Image& picture, int border);

// The pieces for another resolution, each resampled with Lanczos-3 by `factor`; an edge piece is
// resampled as part of a run of itself, so it still tiles without a seam.
Result<FramePieceSet> scaleFramePieces(const FramePieceSet& set, double factor);

// The thumbnail: the frame around a landscape in its opening, flattened onto white, its longer
// side 85 pixels.
Result<Image> makeFrameThumbnail(const Image& picture);

// Whether a frame of this name (thumbnail or any piece, names compared without regard to
// case) is in the group of either DPI set.
bool frameExists(const QString& libraryRoot, const QString& group, const QString& name);

// Whether a root of the library under its writable one (the installed frames) has that frame.
bool installedFrameExists(const FrameLibrary& library, const QString& group, const QString& name);

// Removes a frame from both DPI sets under libraryRoot: its pieces, its thumbnail and its own
// section of the group's settings.ini (whose offsets would otherwise stay over an installed
// frame of that name). Fails with the system's reason for a file it cannot remove (what was
// removed before stays removed); throws FileError when settings.ini cannot be rewritten.
Status deleteFrame(const QString& libraryRoot, const QString& group, const QString& name);

// Writes the frame into both DPI sets under libraryRoot: <set>/<group>/<name>_01.png ..
// _09.png and <name>_thumb.jpg, plus a [<name>] section with offsetLeft and offsetTop in the
// group's settings.ini when request.inset >= 0. Everything appears together or not at all:
// the files are written into a hidden folder beside the groups of each set and moved into place
// only when all of them are written; a failure on the way puts back what was there. Fails with
// the reason for a name, picture, border, inset or DPI refused, an existing frame not to be
// replaced, or a write the system refuses.
Status writeNewFrame(const QString& libraryRoot, const Image& picture, const NewFrameRequest& request);

struct FrameOpening;
namespace detail {
// The same with the picture's opening found already: writeNewFrame looks for it once.
Result<int> findFrameBorder(const Image& picture, const FrameOpening& opening);
Result<FramePieceSet> sliceFramePicture(const Image& picture, int border, const FrameOpening& opening);
Result<Image> makeFrameThumbnail(const Image& picture, const FrameOpening& opening);
} // namespace detail

} // namespace mw
