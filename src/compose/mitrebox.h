#pragma once
// TFrameForm: the frame builder. buildFramedImage(photo, frame path, scale) scales the eight
// pieces, tiles the edges, sets the corners, shades the frame inwards, fits it to the photo's
// size, shrinks the photo by the group's inset offsets and merges the frame over it (the
// result's background white with alpha 0, the frame's opening 192,220,192 with alpha 0).
//
// The pieces are painted straight onto one transparent canvas, giving exactly the picture of
// stacking one layer per tile in the order corner 01, top tiles, left tiles, right tiles,
// bottom tiles, corners 07, 09, 03 and merging them from the top, without hundreds of layers. Each
// piece file is read and scaled once per build. Only the band along the edges, where the frame
// or its shadow can change a pixel, is computed; the rest of the photo is left untouched.
#include "compose/photo_source.h"
#include "framelib/inset_offsets.h"
#include "framelib/layered_library.h"
#include "imaging/band_ops.h"
#include "imaging/colour_transform.h"
#include "imaging/image.h"

#include <QString>
#include <array>
#include <functional>

namespace mw {

class FramePieceCache;

// position, maximum: 0..8 while the pieces load, then 0..100 while the frame is processed.
using FrameProgressFn = std::function<void(int position, int maximum)>;

// Where the pieces went, for callers that want to show or check the layout.
struct FrameGeometry {
    InsetOffsets insets;             // scaled offsets L, T
    int cornerWidth = 0;             // CW
    int cornerHeight = 0;            // CH
    int tilesX = 0;                  // NX
    int tilesY = 0;                  // NY
    int canvasWidth = 0;             // CanvasW
    int canvasHeight = 0;            // CanvasH
    int frameX = 0, frameY = 0;      // frame layer position (bounding box of the pieces)
    int frameWidth = 0, frameHeight = 0;
};

// Size of a piece of w x h pixels at scale s: width round(w*s) (halves to even), height
// width*h/w truncated, at least 1; a width of 0 keeps the stored size.
struct PieceSize { int width = 0; int height = 0; };
PieceSize scaledPieceSize(int w, int h, double scale);

// One piece as stored. Throws mw::FileError for a missing file; fails for one that does not
// decode or is empty.
Result<Image> readFramePiece(const QString& piecePath);

// An inset offset at 100 % scaled with the pieces: round(offset * scale), halves to even.
int scaledInsetOffset(int offset, double scale);

// Ok when a photo of photoW x photoH is larger than twice the scaled insets, so something of
// it is left to show.
Status checkPhotoLargerThanInsets(int photoW, int photoH, InsetOffsets scaled);

// Edge tile count over `span` with tiles `tile` wide: span div tile, plus one when the
// remainder is above 0 (truncating division, so a negative span gives a count <= 0).
int edgeTileCount(int span, int tile);

// A transparent border around a built picture (the drop shadow's enlarged canvas).
struct CanvasMargins {
    int left = 0, top = 0, right = 0, bottom = 0;
    Rgba fill{0, 0, 0, 0};
};

struct PreparedFrame;  // frame_assembly.h

// What a build gives.
struct FramedImage {
    Image picture;             // the framed photo inside the margins asked for
    FrameGeometry geometry;    // where the pieces went
    PixelRect opaqueInterior;  // a rectangle of `picture` whose pixels are all opaque (may be empty)
};

class TFrameForm {
public:
    TFrameForm();

    // Told 0..8 while the pieces load, then 0..100 while the frame is processed.
    void setProgressCallback(FrameProgressFn fn) { m_progress = std::move(fn); }
    // The library whose group settings give the frame's inset offsets (none set: the frame's
    // own group folder alone).
    void setLibrary(FrameLibrary library) { m_library = std::move(library); }
    // Takes the scaled pieces from (and leaves them in) a cache shared with other framings.
    void setPieceCache(FramePieceCache* cache) { m_pieceCache = cache; }
    // Converts the sRGB pieces into the photo's colour space as they load (null: as they are).
    void setPieceColours(ColourTransformPtr colours) { m_pieceColours = std::move(colours); }
    // The picture to frame is a photo in its mat, whose card already reaches under the frame
    // by the insets: the frame is laid over it with no insets of its own.
    void setMatted(bool matted) { m_matted = matted; }
    // Under the insets the photo keeps its proportions, cropped evenly, instead of squeezed.
    void setKeepProportions(bool keep) { m_keepProportions = keep; }

    // The group's inset offsets for the frame file, scaled.
    InsetOffsets scaledInsets(const QString& framePath, double scale);

    // How far the frame reaches in over the picture, scaled: the left edge piece's width and
    // the top edge piece's height. Fails or throws as buildFramedImage does for those pieces.
    Result<InsetOffsets> scaledThickness(const QString& framePath, double scale);

    // Frames the photo, the picture placed inside a border of `margins` (the drop shadow's
    // canvas). Throws mw::FileError for a missing piece; fails for a piece that does not
    // decode or is empty, an empty photo, a scale out of range, a photo not larger than twice
    // the scaled inset, or a result too large.
    Result<FramedImage> buildFramedImage(PhotoSource photo, const QString& framePath, double scale,
                                         const CanvasMargins& margins = {});

    // The part of a build that needs only the photo's size: reads the insets, loads and scales
    // the pieces, lays them out. Fails or throws as buildFramedImage does.
    Result<PreparedFrame> prepareFrame(const QString& framePath, double scale, int photoWidth, int photoHeight);

    // One piece file, scaled; advances the progress. Fails or throws as buildFramedImage does.
    Result<Image> loadFramePiece(const QString& piecePath, double scale);

private:
    void reportProgress(int position, int maximum);

    FrameProgressFn m_progress;
    FrameLibrary m_library;
    FramePieceCache* m_pieceCache = nullptr;
    ColourTransformPtr m_pieceColours;
    bool m_matted = false;
    bool m_keepProportions = false;
    int m_progressPosition = 0;
    int m_progressMaximum = 8;
};

} // namespace mw
