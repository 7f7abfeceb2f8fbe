#include "compose/frame_preview.h"

#include "compose/mitrebox.h"
#include "framelib/frame_library.h"
#include "imaging/box_shrink.h"
#include "imaging/layers.h"
#include "imaging/resample.h"
#include "imaging/soft_shadow.h"
#include "imaging/status.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace mw {

namespace {

// Pieces are laid out this many times finer than the preview, then the picture is shrunk, so
// edges that fall between preview pixels blend as they do in the shrunk full framing (four
// times left the frame band of some starter frames near 30 dB PSNR; six gives 33 and more).
constexpr int kSupersample = 6;
// The photo copy keeps this many times the finer layout's size, so its last shrink is a
// proper Lanczos-3 one and not a box average.
constexpr int kPhotoHeadroom = 2;

int roundPx(double v)
{
    return int(std::lround(v));
}

// Preview sizes are small and never empty, so the resample cannot refuse them.
Image resizedTo(const Image& img, int w, int h)
{
    w = std::max(1, w);
    h = std::max(1, h);
    if (img.width() == w && img.height() == h)
        return img;
    return resampleLanczos3(img, w, h).value();
}

} // namespace

struct PreviewPhoto::Sizes {
    std::mutex mutex;
    std::map<std::pair<int, int>, std::shared_ptr<const Image>> images;
};

PreviewPhoto::PreviewPhoto() : m_sizes(std::make_shared<Sizes>()) {}

std::shared_ptr<const Image> PreviewPhoto::resized(int w, int h) const
{
    {
        std::lock_guard lock(m_sizes->mutex);
        if (auto it = m_sizes->images.find({w, h}); it != m_sizes->images.end())
            return it->second;
    }
    auto made = std::make_shared<const Image>(resizedTo(image, w, h));
    std::lock_guard lock(m_sizes->mutex);
    // A few sizes are all a listing asks for; a long session's other sizes are let go.
    if (m_sizes->images.size() >= 8)
        m_sizes->images.clear();
    return m_sizes->images.try_emplace({w, h}, std::move(made)).first->second;
}

size_t PreviewPhoto::byteCount() const
{
    size_t n = image.byteCount();
    std::lock_guard lock(m_sizes->mutex);
    for (const auto& [size, img] : m_sizes->images)
        n += img->byteCount();
    return n;
}

size_t PreviewPieces::byteCount() const
{
    size_t n = 0;
    for (const Image& piece : pieces)
        n += piece.byteCount();
    return n;
}

Result<PreviewPieces> loadPreviewPieces(const QString& framePath, double minFactor)
{
    PreviewPieces out;
    int halvings = 0;
    while (halvings < 16 && std::ldexp(1.0, -(halvings + 1)) >= minFactor)
        ++halvings;
    out.factor = std::ldexp(1.0, -halvings);
    for (int k : kPieceNumbers) {
        Result<Image> read = readFramePiece(piecePath(framePath, k));
        if (!read)
            return read.status();
        Image piece = std::move(read).value();
        out.stored[size_t(k)] = PieceSize{piece.width(), piece.height()};
        const int w = std::max(1, piece.width() >> halvings), h = std::max(1, piece.height() >> halvings);
        if (w != piece.width() || h != piece.height())
            piece = shrinkByBoxes(piece, w, h);
        piece.setHasAlpha(true);
        out.pieces[size_t(k)] = std::move(piece);
    }
    return Result<PreviewPieces>(std::move(out));
}

double previewPieceFactor(int photoW, int photoH, int boxW, int boxH)
{
    if (photoW <= 0 || photoH <= 0)
        return 1.0;
    const double fit = std::min(double(boxW) / photoW, double(boxH) / photoH);
    return std::min(1.0, kSupersample * fit);
}

Result<PreviewPhoto> shrinkPhotoForPreviews(const Image& photo, int boxW, int boxH)
{
    if (photo.isEmpty())
        return Status::fail("There is no photo to frame (the picture is empty)");
    PreviewPhoto out;
    out.width = photo.width();
    out.height = photo.height();
    const int side = kPhotoHeadroom * kSupersample * std::max(boxW, boxH);
    const int longSide = std::max(photo.width(), photo.height());
    if (longSide <= side) {
        out.image = photo;
        return Result<PreviewPhoto>(std::move(out));
    }
    const double f = double(side) / longSide;
    out.image = shrinkByBoxes(photo, std::max(1, roundPx(photo.width() * f)), std::max(1, roundPx(photo.height() * f)));
    return Result<PreviewPhoto>(std::move(out));
}

Result<Image> framePreview(const PreviewPhoto& photo, const PreviewPieces& pieces, double scale, InsetOffsets storedInsets,
                   int boxW, int boxH)
{
    if (photo.image.isEmpty() || photo.width <= 0 || photo.height <= 0)
        return Status::fail("There is no photo to frame (the picture is empty)");
    if (!(scale > 0.0 && scale <= 16.0))
        return Status::fail("Cannot scale the frame by " + std::to_string(scale));
    boxW = std::max(1, boxW);
    boxH = std::max(1, boxH);
    const int PW = photo.width, PH = photo.height;

    // --- The full-size framing's geometry --------------------------------------------------
    FramePieceSizes sizes;
    for (int k : kPieceNumbers)
        sizes[size_t(k)] = scaledPieceSize(pieces.stored[size_t(k)].width, pieces.stored[size_t(k)].height, scale);
    const int L = scaledInsetOffset(storedInsets.left, scale), T = scaledInsetOffset(storedInsets.top, scale);
    if (int64_t(PW) - 2 * int64_t(L) <= 0 || int64_t(PH) - 2 * int64_t(T) <= 0)
        return Status::fail("The photo (" + std::to_string(PW) + "x" + std::to_string(PH) +
                    ") is too small for the frame's inset of " + std::to_string(L) + "x" + std::to_string(T) +
                    " pixels at this scale");
    const Result<FrameLayout> laidOut = layoutFrame(PW, PH, sizes);
    if (!laidOut)
        return laidOut.status();
    const FrameLayout& layout = *laidOut;
    const PixelRect fb = layout.bounds;
    // The merge with the photo starts at (0, 0) and reaches the farther right and bottom edge.
    const int pictureW = std::max(PW - L, fb.x0 + PW), pictureH = std::max(PH - T, fb.y0 + PH);

    // --- Preview size, and the finer size the pieces are laid out at ------------------------
    const double fit = std::min({1.0, double(boxW) / pictureW, double(boxH) / pictureH});
    const int pw = std::max(1, roundPx(pictureW * fit)), ph = std::max(1, roundPx(pictureH * fit));
    const double fine = std::min(1.0, kSupersample * fit);
    const int IW = std::max(1, roundPx(pictureW * fine)), IH = std::max(1, roundPx(pictureH * fine));
    const double ax = double(IW) / pictureW, ay = double(IH) / pictureH;

    // --- The frame: the full layout mapped onto the fitted frame's place at the finer size --
    const int FW = std::max(1, roundPx(PW * ax)), FH = std::max(1, roundPx(PH * ay));
    const double sx = double(FW) / fb.width(), sy = double(FH) / fb.height();
    // Every placement takes exactly its mapped rectangle, so neighbouring tiles meet without
    // gap or overlap and the outer pieces end on the frame's edge; tiles of one piece then
    // differ by a pixel at most, and each size is shrunk once.
    std::vector<PiecePlacement> mapped;
    std::vector<const Image*> images;
    mapped.reserve(layout.placements.size());
    images.reserve(layout.placements.size());
    std::map<std::array<int, 3>, Image> shrunkPieces;
    for (const PiecePlacement& p : layout.placements) {
        const PieceSize size = sizes[size_t(p.piece)];
        const int x0 = roundPx((p.x - fb.x0) * sx), y0 = roundPx((p.y - fb.y0) * sy);
        const int w = std::max(1, roundPx((p.x - fb.x0 + size.width) * sx) - x0);
        const int h = std::max(1, roundPx((p.y - fb.y0 + size.height) * sy) - y0);
        auto [at, added] = shrunkPieces.try_emplace({p.piece, w, h});
        if (added)
            at->second = resizedTo(pieces.pieces[size_t(p.piece)], w, h);
        mapped.push_back({p.piece, x0, y0});
        images.push_back(&at->second);
    }
    Image frame = paintPlacements(mapped, images, PixelRect{0, 0, FW, FH});
    SoftShadowParams shade = frameShadowParams();
    shade.radius *= (sx + sy) / 2;
    shade.offsetX = roundPx(shade.offsetX * sx);
    shade.offsetY = roundPx(shade.offsetY * sy);
    // The opening, as far in as the shadow cannot reach, stays transparent: shade only the band
    // around it (as the full framing does), the opening being most of the picture.
    const PixelRect opening = layout.opening;
    const int reach = softShadowReach(shade);
    PixelRect calm;
    if (!opening.isEmpty())
        calm = PixelRect{roundPx((opening.x0 - fb.x0) * sx) + reach, roundPx((opening.y0 - fb.y0) * sy) + reach,
                         roundPx((opening.x1 - fb.x0) * sx) - reach, roundPx((opening.y1 - fb.y0) * sy) - reach};
    if (calm.isEmpty())
        applySoftShadow(frame, shade);
    else
        applySoftShadowAround(frame, shade, calm);

    // --- The photo, shrunk by the insets, and the frame over it -----------------------------
    const int px0 = roundPx(L * ax), py0 = roundPx(T * ay);
    const int px1 = std::max(px0 + 1, roundPx((PW - L) * ax)), py1 = std::max(py0 + 1, roundPx((PH - T) * ay));
    const std::shared_ptr<const Image> shrunk = photo.resized(px1 - px0, py1 - py0);
    Image picture(IW, IH, true, kResultBackground);
    paintOver(picture, *shrunk, px0, py0);
    paintOver(picture, frame, roundPx(fb.x0 * ax), roundPx(fb.y0 * ay));
    picture.setHasAlpha(true);
    return Result<Image>(resizedTo(picture, pw, ph));
}

} // namespace mw
