#include "compose/framing_plan.h"

#include "compose/keep_proportions.h"
#include "framelib/frame_library.h"
#include "imaging/resample.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace mw {

int64_t millimetresToPixels(double mm, double dotsPerInch)
{
    return int64_t(std::llround(mm / 25.4 * dotsPerInch));
}

bool FramingPlan::resizesPhoto(int photoW, int photoH) const
{
    return crop != PixelRect{0, 0, photoW, photoH} || photoWidth != crop.width() || photoHeight != crop.height();
}

namespace {

Status checkLength(double mm, const char* what)
{
    if (!(mm > 0.0) || !std::isfinite(mm))
        return Status::fail(std::string("The ") + what + " must be larger than 0");
    if (mm > kMaxPrintSideMm)
        return Status::fail(std::string("The ") + what + " of " + std::to_string(int(std::lround(mm))) +
                            " mm is beyond the 3 metres a print can have");
    return Status::ok();
}

Status checkSize(const PrintSize& size, const char* what)
{
    if (Status why = checkLength(size.widthMm, what); !why)
        return why;
    return size.longSideOnly() ? Status::ok() : checkLength(size.heightMm, what);
}

// The size's two sides in pixels, the longer along the photo's longer side.
std::pair<int64_t, int64_t> orientedPixels(const PrintSize& size, double dpi, int photoW, int photoH)
{
    int64_t a = millimetresToPixels(size.widthMm, dpi), b = millimetresToPixels(size.heightMm, dpi);
    if ((photoW > photoH) != (a > b) && photoW != photoH && a != b)
        std::swap(a, b);
    return {std::max<int64_t>(1, a), std::max<int64_t>(1, b)};
}

std::string percentText(double factor)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f %%", factor * 100.0);
    return text;
}

// The photo at its print size: cropped to the size's shape when both sides are given.
Status sizeForPrint(FramingPlan& plan, const FramingChoice& choice, double dpi)
{
    const int W = plan.crop.width(), H = plan.crop.height();
    int64_t w = 0, h = 0;
    if (choice.printSize.longSideOnly()) {
        const int64_t longSide = std::max<int64_t>(1, millimetresToPixels(choice.printSize.widthMm, dpi));
        w = W >= H ? longSide : std::max<int64_t>(1, std::llround(double(W) * double(longSide) / H));
        h = W >= H ? std::max<int64_t>(1, std::llround(double(H) * double(longSide) / W)) : longSide;
    } else {
        std::tie(w, h) = orientedPixels(choice.printSize, dpi, W, H);
        plan.crop = proportionalCrop(W, H, int(std::min<int64_t>(w, 1 << 30)), int(std::min<int64_t>(h, 1 << 30)));
    }
    if (Status why = checkImageSize(w, h); !why)
        return Status::fail("The photo at that print size would be too large: " + why.reason());
    plan.photoWidth = int(w);
    plan.photoHeight = int(h);
    // The photo's own detail per inch of paper.
    const double enlargement = double(w) / plan.crop.width();
    const double ownPpi = dpi / enlargement;
    if (enlargement > 2.0 || ownPpi < 150.0)
        plan.warning = "The photo is enlarged to " + percentText(enlargement) + " for that print size (" +
                       std::to_string(int(std::lround(ownPpi))) +
                       " pixels of its own per inch): the print may look soft";
    return Status::ok();
}

} // namespace

namespace {

void addWarning(FramingPlan& plan, const std::string& warning)
{
    plan.warning += (plan.warning.empty() ? "" : "; ") + warning;
}

// How far the frame reaches over the picture, when its pieces can be read; a piece that is
// missing or broken is left for the framing to report.
std::optional<InsetOffsets> frameThickness(TFrameForm& form, const FramingChoice& choice)
{
    for (int k : {2, 4})
        if (!QFileInfo::exists(piecePath(choice.framePath, k)))
            return std::nullopt;
    Result<InsetOffsets> thickness = form.scaledThickness(choice.framePath, choice.scale);
    if (!thickness)
        return std::nullopt;
    return *thickness;
}

// The share of the photo that the frame's opening leaves in sight: the frame covers its
// thickness of the picture on every side; the photo lies in its card or, without one, inside
// the frame's insets.
double visibleShare(const FramingPlan& plan, InsetOffsets insets, InsetOffsets thickness)
{
    const int W = plan.card ? plan.card->width : plan.photoWidth;
    const int H = plan.card ? plan.card->height : plan.photoHeight;
    const PixelRect photo = plan.card ? plan.card->photo : PixelRect{insets.left, insets.top, W - insets.left, H - insets.top};
    if (photo.isEmpty())
        return 0.0;
    const PixelRect opening{thickness.left, thickness.top, W - thickness.left, H - thickness.top};
    const PixelRect seen = photo.intersected(opening);
    if (seen.isEmpty())
        return 0.0;
    return double(seen.width()) * seen.height() / (double(photo.width()) * photo.height());
}

// The card between photo and frame: a mat, the room a frame laid round the photo needs, or a
// card cut to the outer size. Fails as described at planFraming().
Status layOutCard(FramingPlan& plan, const FramingChoice& choice, double dpi, InsetOffsets room)
{
    // Without a mat the card is the background's colour, flat, with nothing below it.
    MatSpec mat = choice.mat;
    if (!mat.enabled())
        mat = MatSpec{MatLength{}, choice.background, MatLength{}, MatLength{}, choice.background, MatLength{}};
    if (!choice.outerSize.isSet()) {
        Result<MatGeometry> card = layoutMat(plan.photoWidth, plan.photoHeight, mat, dpi, room);
        if (!card)
            return card.status();
        plan.card = *card;
        return Status::ok();
    }

    if (Status why = checkSize(choice.outerSize, "outer size"); !why)
        return why;
    if (choice.outerSize.longSideOnly())
        return Status::fail("The outer size needs both sides (for example 8x10in)");
    auto [outerW, outerH] = orientedPixels(choice.outerSize, dpi, plan.photoWidth, plan.photoHeight);
    // The drop shadow's border is part of the outer size.
    if (const std::optional<SoftShadowParams> shadow = dropShadowParams(choice.shadow)) {
        outerW -= softShadowGrowth(*shadow);
        outerH -= softShadowGrowth(*shadow);
    }
    if (Status why = checkImageSize(outerW, outerH); !why)
        return Status::fail("The outer size cannot be framed: " + why.reason());
    // What the room under the frame and the least mat take of the outer size.
    const int64_t border = mat.width.pixelsAt(dpi) + mat.innerReveal.pixelsAt(dpi);
    const int64_t aroundW = 2 * (std::max(0, room.left) + border);
    const int64_t aroundH = 2 * (std::max(0, room.top) + border) + std::max<int64_t>(0, mat.bottomExtra.pixelsAt(dpi));
    const int64_t roomW = outerW - aroundW, roomH = outerH - aroundH;
    if (roomW < 1 || roomH < 1)
        return Status::fail("The outer size leaves no room for the photo: its frame and mat need " +
                            std::to_string(aroundW) + "x" + std::to_string(aroundH) + " of its " +
                            std::to_string(outerW) + "x" + std::to_string(outerH) + " pixels");
    if (plan.photoWidth > roomW || plan.photoHeight > roomH) {
        const double fit = std::min(double(roomW) / plan.photoWidth, double(roomH) / plan.photoHeight);
        plan.photoWidth = int(std::clamp<int64_t>(int64_t(std::floor(plan.photoWidth * fit)), 1, roomW));
        plan.photoHeight = int(std::clamp<int64_t>(int64_t(std::floor(plan.photoHeight * fit)), 1, roomH));
        addWarning(plan, "The photo is fitted down to " + percentText(fit) + " to keep within the outer size");
    }
    Result<MatGeometry> card = layoutMatToSize(plan.photoWidth, plan.photoHeight, mat, dpi, room, int(outerW), int(outerH));
    if (!card)
        return card.status();
    plan.card = *card;
    return Status::ok();
}

} // namespace

Result<FramingPlan> planFraming(int photoW, int photoH, const FramingRequest& request)
{
    const FramingChoice& choice = request.choice;
    const double dpi = printDotsPerInch(choice.setDpi, choice.scale);
    FramingPlan plan;
    plan.crop = PixelRect{0, 0, photoW, photoH};
    plan.photoWidth = photoW;
    plan.photoHeight = photoH;
    if (choice.printSize.isSet()) {
        if (Status why = checkSize(choice.printSize, "print size"); !why)
            return why;
        if (Status why = sizeForPrint(plan, choice, dpi); !why)
            return why;
    }

    TFrameForm form;
    form.setLibrary(request.library);
    form.setPieceCache(request.pieces);
    const InsetOffsets insets = form.scaledInsets(choice.framePath, choice.scale);
    std::optional<InsetOffsets> thickness;
    if (choice.frameAround) {
        Result<InsetOffsets> read = form.scaledThickness(choice.framePath, choice.scale);
        if (!read)
            return read.status();
        thickness = *read;
    } else {
        thickness = frameThickness(form, choice);
    }
    if (choice.mat.enabled() || choice.frameAround || choice.outerSize.isSet())
        if (Status why = layOutCard(plan, choice, dpi, choice.frameAround ? *thickness : insets); !why)
            return why;

    // A frame that leaves next to nothing of the photo in sight frames as asked, with a word.
    if (thickness) {
        const double share = visibleShare(plan, insets, *thickness);
        if (share < 0.10)
            addWarning(plan, "Only " + percentText(share) + " of the photo shows inside the frame: choose " +
                                 (choice.setDpi == 300 ? std::string("the 150 DPI frames or ") : std::string()) +
                                 "a smaller Scale By, or a mat");
    }
    return plan;
}

Result<Image> photoSizedForPrint(const Image& photo, const FramingPlan& plan)
{
    const PixelRect& r = plan.crop;
    if (r == PixelRect{0, 0, photo.width(), photo.height()})
        return plan.resizesPhoto(photo.width(), photo.height())
                   ? resampleLanczos3(photo, plan.photoWidth, plan.photoHeight)
                   : Result<Image>(Image(photo));
    Image part = Image::uninitialized(r.width(), r.height(), photo.hasAlpha());
    part.setBitsPerPixel(photo.bitsPerPixel());
    for (int y = r.y0; y < r.y1; ++y)
        std::memcpy(part.row(y - r.y0), photo.row(y) + size_t(r.x0) * 4, size_t(r.width()) * 4);
    if (r.width() == plan.photoWidth && r.height() == plan.photoHeight)
        return part;
    return resampleLanczos3(part, plan.photoWidth, plan.photoHeight);
}

} // namespace mw
