#pragma once
// Small previews of a framing: the photo framed as framePhoto() frames it (without the drop
// shadow), but made at preview size. The full-size framing's layout is computed from the
// pieces' full-size sizes, so tile counts, corner and edge places and insets are the full
// framing's; only the pixels are made small: the photo is shrunk once for all its previews,
// each piece is shrunk by the factor that maps the full-size frame onto the preview, the
// frame's inward shadow is scaled with it. Pieces are laid out at six times the preview's size and
// the composed picture is then shrunk with Lanczos-3, so a preview matches the full framing
// shrunk to the same size.
//
// No widgets and no shared state: every function may run on any thread.
#include "compose/frame_assembly.h"
#include "framelib/inset_offsets.h"
#include "imaging/image.h"

#include <QString>

#include <memory>

namespace mw {

// One frame's pieces kept for previews: read once, each shrunk from its stored size by
// `factor` (1, 1/2, 1/4, ...), enough detail for previews of photos whose
// previewPieceFactor() is at most `factor`.
struct PreviewPieces {
    FramePieces pieces;      // shrunk by `factor`
    FramePieceSizes stored;  // the sizes as stored
    double factor = 1.0;
    size_t byteCount() const;
};

// Reads the eight pieces of the frame file (piecePath() names them) and shrinks them by halves
// while `factor` stays at least `minFactor`. Throws mw::FileError for a missing piece and
// fails for one that does not decode, as a framing does.
Result<PreviewPieces> loadPreviewPieces(const QString& framePath, double minFactor);

// How much of the pieces' stored detail previews of a photo of photoW x photoH in a box of
// boxW x boxH need at scale 100 % (at most 1).
double previewPieceFactor(int photoW, int photoH, int boxW, int boxH);

// The photo shrunk once for every preview of it. Previews of frames with the same insets at
// the same scale need the copy at the same size: resized() makes each size once (any thread).
struct PreviewPhoto {
    PreviewPhoto();

    Image image;                // a small copy (the photo itself when it is small)
    int width = 0, height = 0;  // the photo's own size

    std::shared_ptr<const Image> resized(int w, int h) const;
    size_t byteCount() const;

private:
    struct Sizes;
    std::shared_ptr<Sizes> m_sizes;
};

// A copy whose longer side is enough for previews in a box of boxW x boxH. Fails for an empty
// photo.
Result<PreviewPhoto> shrinkPhotoForPreviews(const Image& photo, int boxW, int boxH);

// The photo framed with the frame at `scale` (the "Scale By:" factor) and the frame's inset
// offsets as stored (at 100 %), fitted into boxW x boxH pixels keeping its proportions (a
// picture smaller than the box keeps its size). Straight alpha, like the full framing.
// Fails where framePhoto() would (a photo too small for the insets).
Result<Image> framePreview(const PreviewPhoto& photo, const PreviewPieces& pieces, double scale, InsetOffsets storedInsets,
                   int boxW, int boxH);

} // namespace mw
