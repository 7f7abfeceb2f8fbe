/*
 * Builds a framed picture in two stages. prepareFrame checks the scale, takes the scaled inset
 * offsets (zero when matted) and checks that the photo is larger than twice them. It then loads
 * the eight pieces through loadFramePiece, which reads and Lanczos-scales each piece or takes it
 * from the shared FramePieceCache, and applies the colour transform afterwards. buildFramedImage
 * composes the photo with that prepared frame, either directly or through a composer cached for
 * photos of one size. Progress runs 0..8 while the pieces load, one step each, then 0..100 while
 * the frame is composed.
 */
#include "compose/mitrebox.h"

#include "compose/frame_assembly.h"
#include "compose/piece_cache.h"
#include "framelib/frame_library.h"
#include "imaging/image_io.h"
#include "imaging/resample.h"
#include "imaging/status.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace mw {

namespace {

// Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4), as everywhere in the program.
int64_t roundHalfEven(double v)
{
    // Working from the floor keeps negative values right: for -2.5 the floor is -3 and the
    // difference is 0.5; -3 is odd, so the result is -2.
    const double f = std::floor(v);
    const double diff = v - f;
    if (diff < 0.5)
        return int64_t(f);
    if (diff > 0.5)
        return int64_t(f) + 1;
    return std::fmod(f, 2.0) == 0.0 ? int64_t(f) : int64_t(f) + 1;
}

int scaledOffset(int offset, double scale)
{
    const int64_t v = roundHalfEven(double(offset) * scale);
    // Clamped to a quarter of the int range, so that adding up to four such offsets still fits in
    // an int.
    return int(std::clamp<int64_t>(v, INT32_MIN / 4, INT32_MAX / 4));
}

} // namespace

PieceSize scaledPieceSize(int w, int h, double scale)
{
    if (w <= 0 || h <= 0)
        return {w, h};
    // Example: a 300x40 piece at 0.25 gives a width of 75 and a height of 75*40/300 = 10. A
    // 1-pixel width at 0.25 rounds to 0 and keeps its stored size.
    const int64_t nw = roundHalfEven(double(w) * scale);
    if (nw <= 0 || nw > kMaxImageSide)
        return {w, h};  // too small to scale: the piece keeps its stored size
    // The product is computed in 64 bits and then truncated. A 400x1 piece at 0.5 gives 200*1/400
    // = 0, which is raised to 1.
    const int64_t nh = std::max<int64_t>(1, nw * h / w);
    return {int(nw), int(std::min<int64_t>(nh, kMaxImageSide))};
}

int scaledInsetOffset(int offset, double scale)
{
    return scaledOffset(offset, scale);
}

int edgeTileCount(int span, int tile)
{
    if (tile <= 0)
        return 0;
    // Example: a span of 250 with tiles of 100 gives 2 with a remainder of 50, so 3. A span of -50
    // gives 0, and its remainder of -50 adds nothing.
    int n = span / tile;
    if (span % tile > 0)
        ++n;
    return n;
}

TFrameForm::TFrameForm() = default;

void TFrameForm::reportProgress(int position, int maximum)
{
    // The position is kept so that loadFramePiece can count on from the last value reported.
    m_progressPosition = position;
    m_progressMaximum = maximum;
    if (m_progress)
        m_progress(position, maximum);
}

Status checkPhotoLargerThanInsets(int PW, int PH, InsetOffsets scaled)
{
    const int L = scaled.left, T = scaled.top;
    // The sums are done in 64 bits so that twice a large inset cannot overflow. Example: a photo
    // 100 wide with an inset of 50 leaves 0, which fails.
    if (int64_t(PW) - 2 * int64_t(L) > 0 && int64_t(PH) - 2 * int64_t(T) > 0)
        return Status::ok();
    return Status::fail("The photo (" + std::to_string(PW) + "x" + std::to_string(PH) +
                        ") is too small for the frame's inset of " + std::to_string(L) + "x" + std::to_string(T) +
                        " pixels at this scale");
}

Result<Image> readFramePiece(const QString& piecePath)
{
    const std::string path = piecePath.toStdString();
    Image piece;
    ReadOptions options;
    options.autoOrient = false;
    const Status status = readImage(path, piece, options);  // a missing file throws FileError
    if (!status)
        return Status::fail("Cannot read frame piece \"" + path + "\": " + status.reason());
    if (piece.isEmpty())
        return Status::fail("Cannot read frame piece \"" + path + "\": the image is 0 pixels wide or high");
    return Result<Image>(std::move(piece));
}

namespace {

// One piece file at the frame's scale, before any colour conversion (what the cache keeps).
Result<Image> readScaledPiece(const QString& piecePath, double scale)
{
    Result<Image> piece = readFramePiece(piecePath);
    if (!piece)
        return piece;
    const PieceSize size = scaledPieceSize(piece->width(), piece->height(), scale);
    // The piece is resampled only when its size changes, so at scale 1, or when the piece is too
    // small to scale, it is returned as read.
    if (size.width != piece->width() || size.height != piece->height())
        return resampleLanczos3(*piece, size.width, size.height);
    return piece;
}

} // namespace

Result<Image> TFrameForm::loadFramePiece(const QString& piecePath, double scale)
{
    // Each load adds one to the position and keeps the maximum. prepareFrame reports 0 of 8 first,
    // so its eight loads end at 8 of 8.
    reportProgress(m_progressPosition + 1, m_progressMaximum);
    auto load = [&]() -> Result<Image> { return readScaledPiece(piecePath, scale); };
    auto fromCache = [&]() -> Result<Image> {
        const Result<std::shared_ptr<const Image>> shared = m_pieceCache->piece(piecePath, scale, load);
        if (!shared)
            return shared.status();
        // The cached image is copied, so the colour transform below changes the caller's copy and
        // never the shared one.
        return Image(**shared);
    };
    // Without a cache, every call reads and scales the file again.
    Result<Image> piece = m_pieceCache ? fromCache() : load();
    // After the cache: photos of one batch may live in different colour spaces.
    if (piece && m_pieceColours)
        m_pieceColours->apply(*piece);
    return piece;
}

InsetOffsets TFrameForm::scaledInsets(const QString& framePath, double scale)
{
    // Inset offsets at 100 %, scaled with the pieces.
    const InsetOffsets stored = m_pieceCache ? m_pieceCache->insetOffsets(m_library, framePath)
                                             : readInsetOffsets(m_library, folderOf(framePath), frameName(framePath));
    // Example: a stored offset of 30 at 0.25 is 7.5, which rounds to the even 8.
    return InsetOffsets{scaledOffset(stored.left, scale), scaledOffset(stored.top, scale)};
}

Result<InsetOffsets> TFrameForm::scaledThickness(const QString& framePath, double scale)
{
    // Two pieces, for their size alone: from the batch's cache (where the framing finds them
    // next), or read and measured.
    auto sizeOf = [&](int k) -> Result<PieceSize> {
        if (m_pieceCache) {
            const QString path = m_pieceCache->piecePath(framePath, k);
            const Result<std::shared_ptr<const Image>> shared =
                m_pieceCache->piece(path, scale, [&] { return readScaledPiece(path, scale); });
            if (!shared)
                return shared.status();
            return PieceSize{(*shared)->width(), (*shared)->height()};
        }
        // Without a cache, only the stored size is scaled, and the piece is never resampled.
        const Result<Image> piece = readFramePiece(piecePath(framePath, k));
        if (!piece)
            return piece.status();
        return scaledPieceSize(piece->width(), piece->height(), scale);
    };
    // The thickness is the width of piece 4 and the height of piece 2. The first failure is
    // returned before the second piece is looked at.
    const Result<PieceSize> left = sizeOf(4);
    if (!left)
        return left.status();
    const Result<PieceSize> top = sizeOf(2);
    if (!top)
        return top.status();
    return InsetOffsets{left->width, top->height};
}

Result<PreparedFrame> TFrameForm::prepareFrame(const QString& framePath, double scale, int PW, int PH)
{
    // The program offers 100, 75, 50 and 25 %; anything else must at least be a sane factor.
    if (!(scale > 0.0 && scale <= 16.0))
        return Status::fail("Cannot scale the frame by " + std::to_string(scale));

    reportProgress(0, 8);

    PreparedFrame frame;
    // A matted picture gets no insets, since its card already reaches under the frame.
    frame.insets = m_matted ? InsetOffsets{0, 0} : scaledInsets(framePath, scale);
    if (Status why = checkPhotoLargerThanInsets(PW, PH, frame.insets); !why)
        return why;

    // Each piece file is read and scaled once, in the order the assembly uses them.
    for (int k : {1, 2, 4, 6, 8, 7, 9, 3}) {
        Result<Image> piece =
            loadFramePiece(m_pieceCache ? m_pieceCache->piecePath(framePath, k) : piecePath(framePath, k), scale);
        if (!piece)
            return piece.status();
        frame.pieces[size_t(k)] = std::move(piece).value();
    }

    Result<FrameLayout> layout = layoutFrame(PW, PH, frame.pieces);
    if (!layout)
        return layout.status();
    frame.layout = std::move(layout).value();
    // layoutFrame is given only the photo size and the pieces, so the insets are added to its
    // geometry here.
    frame.layout.geometry.insets = frame.insets;
    return Result<PreparedFrame>(std::move(frame));
}

Result<FramedImage> TFrameForm::buildFramedImage(PhotoSource photo, const QString& framePath, double scale,
                                                 const CanvasMargins& margins)
{
    // The size is read here because photo is moved into the composition below, and the cached
    // composer is keyed by this size.
    const int photoW = photo.image().width(), photoH = photo.image().height();
    if (photo.image().isEmpty())
        return Status::fail("There is no photo to frame (the picture is empty)");
    const Result<PreparedFrame> frame = prepareFrame(framePath, scale, photoW, photoH);
    if (!frame)
        return frame.status();

    // Composition switches the progress to a scale of 0..100.
    reportProgress(0, 100);
    FramedImage result;
    result.geometry = frame->layout.geometry;
    const auto progress = [this](int percent) { reportProgress(percent, 100); };
    Result<Image> picture = [&]() -> Result<Image> {
        // The cached composer holds sRGB pieces, so a build with a colour transform, or one
        // without a cache, composes from this build's own pieces.
        if (!m_pieceCache || m_pieceColours)
            return composeFramedPhoto(std::move(photo), frame->insets, frame->layout, frame->pieces, margins,
                                      progress, &result.opaqueInterior, m_keepProportions);
        // A batch's photos of one size share the frame shaded and fitted to that size.
        const Result<std::shared_ptr<const FrameComposer>> composer =
            m_pieceCache->composer(framePath, scale, photoW, photoH, *frame, margins);
        if (!composer)
            return composer.status();
        return composeFramedPhoto(std::move(photo), **composer, frame->insets, margins, progress,
                                  &result.opaqueInterior, m_keepProportions);
    }();
    if (!picture)
        return picture.status();
    result.picture = std::move(picture).value();
    return Result<FramedImage>(std::move(result));
}

} // namespace mw
