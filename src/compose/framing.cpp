#include "compose/framing.h"

#include "compose/frame_assembly.h"
#include "compose/framing_plan.h"
#include "imaging/status.h"

#include <algorithm>
#include <cstring>

namespace mw {

FramingRequest framingRequest(const FramingChoice& choice, const FrameLibrary& library, ColourTransformPtr frameColours)
{
    FramingRequest request;
    request.choice = choice;
    request.library = library;
    request.frameColours = std::move(frameColours);
    return request;
}

double scaleForIndex(int itemIndex)
{
    switch (itemIndex) {
    case 1: return 0.75;
    case 2: return 0.5;
    case 3: return 0.25;
    default: return 1.0;
    }
}

std::optional<SoftShadowParams> dropShadowParams(const DropShadow& shadow)
{
    int ox = 0, oy = 0;
    switch (shadow.position) {
    case 1: ox = -shadow.depth; oy = -shadow.depth; break;
    case 2: ox = shadow.depth; oy = -shadow.depth; break;
    case 3: ox = -shadow.depth; oy = shadow.depth; break;
    case 4: ox = shadow.depth; oy = shadow.depth; break;
    default: return std::nullopt;  // 0 is "None"; other codes are not directions
    }
    SoftShadowParams p;
    p.radius = 4;
    p.offsetX = ox;
    p.offsetY = oy;
    p.enlarge = true;
    p.color = shadow.color;
    p.intensity = 90;
    return p;
}

CanvasMargins dropShadowMargins(const SoftShadowParams& shadow)
{
    const int g = softShadowGrowth(shadow);
    CanvasMargins margins;
    margins.left = margins.top = g / 2;
    margins.right = margins.bottom = g - g / 2;
    margins.fill = Rgba{shadow.color.r, shadow.color.g, shadow.color.b, 0};
    return margins;
}

namespace {

// The frame builder as the request sets it up; the caller adds what only it knows.
TFrameForm frameFormFor(const FramingRequest& request)
{
    TFrameForm form;
    form.setLibrary(request.library);
    form.setPieceCache(request.pieces);
    return form;
}

// Room for the drop shadow's border round a picture of w x h, so the canvas grows in place
// instead of into a second picture-sized buffer.
size_t shadowReserve(int w, int h, const FramingRequest& request)
{
    if (const std::optional<SoftShadowParams> shadow = dropShadowParams(request.choice.shadow)) {
        const size_t g = size_t(softShadowGrowth(*shadow));
        return (size_t(w) + g) * (size_t(h) + g) * 4;
    }
    return 0;
}

Result<FramingResult> frameBuilt(PhotoSource photo, const FramingRequest& request, const FrameProgressFn& progress,
                                 bool matted);

} // namespace

Result<MatGeometry> matGeometryFor(int photoW, int photoH, const FramingRequest& request)
{
    const FramingChoice& choice = request.choice;
    const InsetOffsets insets = frameFormFor(request).scaledInsets(choice.framePath, choice.scale);
    return layoutMat(photoW, photoH, choice.mat, printDotsPerInch(choice.setDpi, choice.scale), insets);
}

int matReserveMargin(const FramingRequest& request)
{
    const FramingChoice& choice = request.choice;
    if (!choice.mat.enabled())
        return 0;
    const InsetOffsets insets = frameFormFor(request).scaledInsets(choice.framePath, choice.scale);
    const double dpi = printDotsPerInch(choice.setDpi, choice.scale);
    const int64_t side = choice.mat.width.pixelsAt(dpi) + choice.mat.innerReveal.pixelsAt(dpi) +
                         std::max({0, insets.left, insets.top}) + std::max<int64_t>(0, choice.mat.bottomExtra.pixelsAt(dpi));
    // Only a hint: a mat beyond it costs a copy, no more.
    return int(std::clamp<int64_t>(side, 0, 4096));
}

namespace {

// The photo grown into its card, in place when the buffer has room for it (matReserveMargin()),
// the card painted round it, or the photo as it is without a card; then framed.
Result<FramingResult> frameInCard(Image&& photo, const std::optional<MatGeometry>& card, const FramingRequest& request,
                                  const FrameProgressFn& progress)
{
    if (!card)
        return frameBuilt(PhotoSource(std::move(photo)), request, progress, false);
    photo.growCanvas(card->photo.x0, card->photo.y0, card->width - card->photo.x1, card->height - card->photo.y1);
    for (int y = 0; y < card->height; ++y)
        card->paintRow(y, photo.row(y));
    return frameBuilt(PhotoSource(std::move(photo)), request, progress, true);
}

Result<FramingResult> withWarning(Result<FramingResult> framed, const FramingPlan& plan)
{
    if (framed)
        framed->warning = plan.warning;
    return framed;
}

} // namespace

Result<FramingResult> framePhoto(const Image& photo, const FramingRequest& request, const FrameProgressFn& progress)
{
    if (photo.isEmpty())
        return Status::fail("There is no photo to frame (the picture is empty)");
    const Result<FramingPlan> plan = planFraming(photo.width(), photo.height(), request);
    if (!plan)
        return plan.status();
    if (plan->resizesPhoto(photo.width(), photo.height())) {
        Result<Image> sized = photoSizedForPrint(photo, *plan);
        if (!sized)
            return sized.status();
        return withWarning(frameInCard(std::move(sized).value(), plan->card, request, progress), *plan);
    }
    if (plan->card) {
        const MatGeometry& card = *plan->card;
        Image matted = matPhoto(photo, card, shadowReserve(card.width, card.height, request));
        return withWarning(frameBuilt(PhotoSource(std::move(matted)), request, progress, true), *plan);
    }
    // Lent, not copied: a frame with inset offsets resamples it into the framed picture and
    // never needs a copy; one without copies it there, with room for the drop shadow's border
    // so the canvas grows in place instead of into a second photo-sized buffer.
    return withWarning(frameBuilt(PhotoSource::lend(photo, shadowReserve(photo.width(), photo.height(), request)),
                                  request, progress, false),
                       *plan);
}

Result<FramingResult> framePhoto(Image&& photo, const FramingRequest& request, const FrameProgressFn& progress)
{
    if (photo.isEmpty())
        return Status::fail("There is no photo to frame (the picture is empty)");
    const Result<FramingPlan> plan = planFraming(photo.width(), photo.height(), request);
    if (!plan)
        return plan.status();
    if (plan->resizesPhoto(photo.width(), photo.height())) {
        Result<Image> sized = photoSizedForPrint(photo, *plan);
        if (!sized)
            return sized.status();
        photo = std::move(sized).value();
    }
    return withWarning(frameInCard(std::move(photo), plan->card, request, progress), *plan);
}

namespace {

Result<FramingResult> frameBuilt(PhotoSource photo, const FramingRequest& request, const FrameProgressFn& progress,
                                 bool matted)
{
    const FramingChoice& choice = request.choice;
    DropShadow drop = choice.shadow;
    drop.color = inPhotoSpace(drop.color, request.frameColours);
    const std::optional<SoftShadowParams> shadow = dropShadowParams(drop);

    TFrameForm form = frameFormFor(request);
    form.setProgressCallback(progress);
    form.setPieceColours(request.frameColours);
    form.setMatted(matted);
    form.setKeepProportions(choice.keepProportions);

    FramingResult result;
    if (!shadow) {
        Result<FramedImage> built = form.buildFramedImage(std::move(photo), choice.framePath, choice.scale);
        if (!built)
            return built.status();
        result.image = std::move(built->picture);
        return Result<FramingResult>(std::move(result));
    }

    // The shadow enlarges the canvas by g, the picture moving g div 2 right and down, with a
    // transparent border in the shadow colour. Building the picture straight into that canvas
    // saves a copy of the whole image; the shadow then needs computing only where the picture
    // is not opaque, the band along its edges.
    const int g = softShadowGrowth(*shadow);
    const CanvasMargins margins = dropShadowMargins(*shadow);
    Result<FramedImage> built = form.buildFramedImage(std::move(photo), choice.framePath, choice.scale, margins);
    if (!built)
        return built.status();
    Image canvas = std::move(built->picture);

    SoftShadowParams inPlace = *shadow;
    inPlace.enlarge = false;
    if (request.keepBeforeShadow) {
        const PixelRect picture{margins.left, margins.top, canvas.width() - g + margins.left,
                                canvas.height() - g + margins.top};
        result.beforeShadow = PictureBeforeShadow::save(
            canvas, picture, softShadowChanges(canvas.width(), canvas.height(), inPlace, built->opaqueInterior));
    }
    applySoftShadowAround(canvas, inPlace, built->opaqueInterior);
    if (progress)
        progress(100, 100);
    result.image = std::move(canvas);
    return Result<FramingResult>(std::move(result));
}

} // namespace

} // namespace mw
