#include "compose/framing.h"

#include "compose/frame_assembly.h"
#include "imaging/status.h"

#include <cstring>

namespace mw {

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

Result<FramingResult> framePhoto(const Image& photo, const FramingRequest& request, const FrameProgressFn& progress)
{
    if (photo.isEmpty())
        return Status::fail("There is no photo to frame (the picture is empty)");
    // A fresh image rather than a copy-construction: its buffer is set up for large pictures
    // (huge pages) before the pixels land in it, with room for the drop shadow's border so the
    // canvas grows in place instead of into a second photo-sized buffer.
    size_t reserve = 0;
    if (const std::optional<SoftShadowParams> shadow = dropShadowParams(request.shadow)) {
        const size_t g = size_t(softShadowGrowth(*shadow));
        reserve = (size_t(photo.width()) + g) * (size_t(photo.height()) + g) * 4;
    }
    Image copy = Image::uninitialized(photo.width(), photo.height(), photo.hasAlpha(), reserve);
    copy.setBitsPerPixel(photo.bitsPerPixel());
    std::memcpy(copy.data(), photo.data(), photo.byteCount());
    return framePhoto(std::move(copy), request, progress);
}

Result<FramingResult> framePhoto(Image&& photo, const FramingRequest& request, const FrameProgressFn& progress)
{
    if (photo.isEmpty())
        return Status::fail("There is no photo to frame (the picture is empty)");
    DropShadow drop = request.shadow;
    drop.color = inPhotoSpace(drop.color, request.frameColours);
    const std::optional<SoftShadowParams> shadow = dropShadowParams(drop);

    TFrameForm form;
    form.setProgressCallback(progress);
    form.setPieceCache(request.pieces);
    form.setPieceColours(request.frameColours);

    FramingResult result;
    if (!shadow) {
        Result<FramedImage> built = form.buildFramedImage(std::move(photo), request.framePath, request.scale);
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
    Result<FramedImage> built = form.buildFramedImage(std::move(photo), request.framePath, request.scale, margins);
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

} // namespace mw
