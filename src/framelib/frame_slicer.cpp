// Finding the border and cutting the eight pieces from a picture of a whole frame.
#include "framelib/frame_maker.h"

#include "framelib/frame_library.h"
#include "framelib/frame_opening.h"
#include "imaging/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace mw {

namespace {

std::string sizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// Checks run in order: empty first, then checkImageSize's limits, then the 3-pixel minimum that
// leaves room for a ring around an opening.
Status checkPicture(const Image& picture)
{
    if (picture.isEmpty())
        return Status::fail("The picture is empty");
    if (const Status why = checkImageSize(picture.width(), picture.height()); !why)
        return why;
    if (picture.width() < 3 || picture.height() < 3)
        return Status::fail("The picture (" + sizeText(picture.width(), picture.height()) +
                            ") is too small to hold a frame around an opening");
    return Status::ok();
}

// A border must leave at least one pixel between opposite rings: a 600x400 picture takes at most
// 199, since 200 * 2 reaches the height.
Status checkBorder(const Image& picture, int border)
{
    if (border < 1)
        return Status::fail("The border must be at least 1 pixel, not " + std::to_string(border));
    if (int64_t(border) * 2 >= picture.width() || int64_t(border) * 2 >= picture.height())
        return Status::fail("A border of " + std::to_string(border) + " pixels is half the picture's width or height (" +
                            sizeText(picture.width(), picture.height()) + ") or more");
    return Status::ok();
}

// The picture's pixels in `rect`, those of a plain opening made transparent. With `across`, the
// copy is turned so that it runs down the rows (a top or bottom side as a strip).
Image cut(const Image& picture, const FrameOpening& opening, PixelRect rect, bool across)
{
    const int w = rect.width(), h = rect.height();
    Image out = across ? Image(h, w, true) : Image(w, h, true);
    for (int y = rect.y0; y < rect.y1; ++y) {
        const uint8_t* src = picture.row(y) + size_t(rect.x0) * 4;
        for (int x = rect.x0; x < rect.x1; ++x, src += 4) {
            uint8_t* dst = across ? out.row(x - rect.x0) + size_t(y - rect.y0) * 4
                                  : out.row(y - rect.y0) + size_t(x - rect.x0) * 4;
            std::memcpy(dst, src, 4);
            // Only a plain opening's pixels are cleared; a transparent opening's pixels keep their
            // own alpha.
            if (!opening.transparent && opening.contains(x, y))
                dst[3] = 0;
        }
    }
    return out;
}

// A strip turned back into a top or bottom piece.
Image turn(const Image& strip)
{
    // Transposes, moving the strip's pixel at (x, y) to (y, x); this undoes cut's turn when across
    // is set.
    Image out(strip.height(), strip.width(), true);
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            std::memcpy(out.row(x) + size_t(y) * 4, strip.row(y) + size_t(x) * 4, 4);
    return out;
}

int scaledLength(int length, double factor)
{
    // Never below 1: a length of 1 at factor 0.3 rounds to 0 and is raised to 1.
    return int(std::max(1L, std::lround(length * factor)));
}

// An edge piece resampled in the middle of three copies of itself, so both its ends see the
// neighbours they will have when tiled.
Result<Image> scaleEdge(const Image& piece, bool alongX, int newLength, int newDepth)
{
    const int w = piece.width(), h = piece.height();
    // Lays three copies of the piece end to end along its length. The Lanczos kernel at each end
    // of the middle copy then reads the piece's own other end, as a tiled neighbour would give it.
    Image run = alongX ? Image(3 * w, h, true) : Image(w, 3 * h, true);
    for (int k = 0; k < 3; ++k)
        for (int y = 0; y < h; ++y)
            std::memcpy(alongX ? run.row(y) + size_t(k * w) * 4 : run.row(k * h + y), piece.row(y), piece.stride());
    Result<Image> scaled = alongX ? resampleLanczos3(run, 3 * newLength, newDepth)
                                  : resampleLanczos3(run, newDepth, 3 * newLength);
    if (!scaled)
        return scaled;
    Image out = alongX ? Image(newLength, newDepth, true) : Image(newDepth, newLength, true);
    // Keeps the middle third. A piece 40 long scaled to 20 is resampled as a 120-long run down to
    // 60, and positions 20..39 of that run are kept.
    for (int y = 0; y < out.height(); ++y)
        std::memcpy(out.row(y),
                    alongX ? scaled->row(y) + size_t(newLength) * 4 : scaled->row(newLength + y), out.stride());
    return Result<Image>(std::move(out));
}

} // namespace

const Image& FramePieceSet::piece(int number) const
{
    for (size_t i = 0; i < kPieceNumbers.size(); ++i)
        if (kPieceNumbers[i] == number)
            return pieces[i];
    // Numbers outside 1..9, and 5, have no piece.
    throw std::logic_error("There is no frame piece " + std::to_string(number));
}

Result<int> findFrameBorder(const Image& picture)
{
    if (const Status why = checkPicture(picture); !why)
        return why;
    const Result<FrameOpening> opening = findFrameOpening(picture);
    if (!opening)
        return opening.status();
    return detail::findFrameBorder(picture, *opening);
}

Result<int> detail::findFrameBorder(const Image& picture, const FrameOpening& opening)
{
    const PixelRect& box = opening.box;
    // The smallest gap between the opening's box and an edge: a 600x400 picture with box {60, 50,
    // 540, 360} gives gaps 60, 50, 60 and 40, so 40.
    const int border = std::min({box.x0, box.y0, picture.width() - box.x1, picture.height() - box.y1});
    if (const Status why = checkBorder(picture, border); !why)
        return why;
    return border;
}

Result<FramePieceSet> sliceFramePicture(const Image& picture, int border)
{
    if (const Status why = checkPicture(picture); !why)
        return why;
    if (const Status why = checkBorder(picture, border); !why)
        return why;
    const Result<FrameOpening> found = findFrameOpening(picture);
    if (!found)
        return found.status();
    return detail::sliceFramePicture(picture, border, *found);
}

Result<FramePieceSet> detail::sliceFramePicture(const Image& picture, int border, const FrameOpening& opening)
{
    // The checks run here too, since callers reach this overload directly without the public
    // overload's checks.
    if (const Status why = checkPicture(picture); !why)
        return why;
    if (const Status why = checkBorder(picture, border); !why)
        return why;
    const int W = picture.width(), H = picture.height(), B = border;

    FramePieceSet set;
    set.border = B;
    set.opening = opening.box;
    auto at = [&set](int number) -> Image& {
        for (size_t i = 0; i < kPieceNumbers.size(); ++i)
            if (kPieceNumbers[i] == number)
                return set.pieces[i];
        throw std::logic_error("There is no frame piece " + std::to_string(number));
    };
    // Corners are copied as they are, B by B from each corner of the picture.
    at(1) = cut(picture, opening, {0, 0, B, B}, false);
    at(3) = cut(picture, opening, {W - B, 0, W, B}, false);
    at(7) = cut(picture, opening, {0, H - B, B, H}, false);
    at(9) = cut(picture, opening, {W - B, H - B, W, H}, false);

    // The sides stop B short of each end, where the corners lie. Top and bottom are cut across, so
    // all four sides are strips running down their rows and one tiling routine handles both
    // orientations.
    const Image top = cut(picture, opening, {B, 0, W - B, B}, true);
    const Image bottom = cut(picture, opening, {B, H - B, W - B, H}, true);
    const Image left = cut(picture, opening, {0, B, B, H - B}, false);
    const Image right = cut(picture, opening, {W - B, B, W, H - B}, false);
    // Both pieces of a pair are cut with one EdgeTiling, and scaleFramePieces uses its length for
    // both pieces of the pair.
    set.horizontal = chooseEdgeTiling(top, bottom);
    set.vertical = chooseEdgeTiling(left, right);
    // Top and bottom tiles are turned back so they lie along the rows as pieces 02 and 08.
    at(2) = turn(cutEdgeTile(top, set.horizontal));
    at(8) = turn(cutEdgeTile(bottom, set.horizontal));
    at(4) = cutEdgeTile(left, set.vertical);
    at(6) = cutEdgeTile(right, set.vertical);
    return Result<FramePieceSet>(std::move(set));
}

Result<FramePieceSet> scaleFramePieces(const FramePieceSet& set, double factor)
{
    // NaN fails the first test and infinity the second; both throw instead of returning a failed
    // Result.
    if (!(factor > 0.0) || !std::isfinite(factor))
        throw std::logic_error("scaleFramePieces: the factor must be positive");
    // At 1 the set comes back as a copy, its pieces not resampled.
    if (factor == 1.0)
        return set;
    FramePieceSet out = set;
    const int B = scaledLength(set.border, factor);
    out.border = B;
    out.horizontal.length = scaledLength(set.horizontal.length, factor);
    out.vertical.length = scaledLength(set.vertical.length, factor);
    // Each corner of the opening box is rounded on its own.
    out.opening = PixelRect{int(std::lround(set.opening.x0 * factor)), int(std::lround(set.opening.y0 * factor)),
                            int(std::lround(set.opening.x1 * factor)), int(std::lround(set.opening.y1 * factor))};
    for (size_t i = 0; i < kPieceNumbers.size(); ++i) {
        const int k = kPieceNumbers[i];
        // Edge pieces go through scaleEdge at the pair's new length and depth B, so they keep
        // tiling without a seam; corners are resampled straight to B by B.
        Result<Image> scaled = k == 2 || k == 8   ? scaleEdge(set.pieces[i], true, out.horizontal.length, B)
                               : k == 4 || k == 6 ? scaleEdge(set.pieces[i], false, out.vertical.length, B)
                                                  : resampleLanczos3(set.pieces[i], B, B);
        if (!scaled)
            return Status::fail("Cannot scale frame piece " + std::to_string(k) + ": " + scaled.reason());
        out.pieces[i] = std::move(scaled).value();
        // The scaled pieces are marked as having alpha, as cut's pieces are.
        out.pieces[i].setHasAlpha(true);
    }
    return Result<FramePieceSet>(std::move(out));
}

} // namespace mw
