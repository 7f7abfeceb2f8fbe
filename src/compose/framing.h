#pragma once
// The framing operation: from the unframed photo, the frame file, the scale and the drop
// shadow choice to the framed picture, plus the picture before the shadow (the one undo step).
#include "compose/before_shadow.h"
#include "compose/framing_choice.h"
#include "compose/mat.h"
#include "compose/mitrebox.h"
#include "compose/piece_cache.h"
#include "framelib/layered_library.h"
#include "imaging/colour_transform.h"
#include "imaging/image.h"
#include "imaging/soft_shadow.h"

#include <QString>
#include <functional>
#include <optional>

namespace mw {

// A framing choice made ready to apply: the choice, the library its frame belongs to and what
// the caller shares between framings.
struct FramingRequest {
    FramingChoice choice;
    // Where the frame's group settings (its inset offsets) are found; an empty library reads
    // the frame's own group folder alone.
    FrameLibrary library;
    // The batch tool has no undo; it saves a full copy of the picture by turning this off.
    bool keepBeforeShadow = true;
    // Pieces shared between the framings of a batch; null: each framing reads its own.
    FramePieceCache* pieces = nullptr;
    // sRGB into the photo's colour space, for the pieces and the shadow colour; null for an
    // sRGB photo (see framingColours()).
    ColourTransformPtr frameColours;
};

// The request every front end makes from the user's choice.
FramingRequest framingRequest(const FramingChoice& choice, const FrameLibrary& library,
                              ColourTransformPtr frameColours = {});

// The mat of the request laid out round a photo of photoW x photoH under its frame's insets;
// fails for a mat that does not fit (see layoutMat()). Only for a request with a mat.
Result<MatGeometry> matGeometryFor(int photoW, int photoH, const FramingRequest& request);
// Pixels per side a decoder may reserve round a photo so that its mat grows the photo's own
// buffer (ReadOptions::reserveMargin); 0 without a mat.
int matReserveMargin(const FramingRequest& request);

// The conversion of the frame's colours for a photo with this embedded profile (null: none).
inline ColourTransformPtr framingColours(std::span<const uint8_t> icc)
{
    return ColourTransform::forProfile(icc, ColourTransform::Direction::FromSrgb);
}
// A colour of the frame (background, shadow) as it goes onto the photo.
inline Color inPhotoSpace(Color colour, const ColourTransformPtr& colours)
{
    return colours ? colours->apply(colour) : colour;
}

struct FramingResult {
    Image image;
    // Set when a shadow was added (and asked for); rebuilt from `image`.
    std::optional<PictureBeforeShadow> beforeShadow;
    // What the user should know about the print (FramingPlan::warning); empty: nothing.
    std::string warning;
};

// Drop shadow parameters for a position code: radius 4, offsets +-depth, canvas enlarged,
// intensity 90. nullopt for "no shadow".
std::optional<SoftShadowParams> dropShadowParams(const DropShadow& shadow);

// The border the enlarging shadow adds around the picture (g / 2 left and top, the rest right
// and bottom), filled with the shadow colour at alpha 0.
CanvasMargins dropShadowMargins(const SoftShadowParams& shadow);

// Throws mw::FileError for a missing frame piece; fails for an empty photo and as
// TFrameForm::buildFramedImage() does.
Result<FramingResult> framePhoto(const Image& photo, const FramingRequest& request,
                                 const FrameProgressFn& progress = {});
// Same, taking the photo over to save a copy of a large picture.
Result<FramingResult> framePhoto(Image&& photo, const FramingRequest& request,
                                 const FrameProgressFn& progress = {});

// Scale factor of the "Scale By:" item index: 0..3 -> 1.0, 0.75, 0.5, 0.25 (1.0 otherwise).
double scaleForIndex(int itemIndex);

} // namespace mw
