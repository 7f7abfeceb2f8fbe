#pragma once
// Previews of a matted framing (Try On, the contact sheet): the small copy of the photo put in
// a small copy of its mat, to be framed as a photo with no insets of its own, as the full
// framing frames the matted picture.
#include "compose/frame_preview.h"
#include "compose/mat.h"

namespace mw {

// `photo` in the mat laid out for the frame's scaled insets `room` at `dotsPerInch`: the full
// matted size, and a small copy at the small photo's factor. Fails as layoutMat() does.
Result<PreviewPhoto> mattedPreviewPhoto(const PreviewPhoto& photo, const MatSpec& mat, double dotsPerInch,
                                        InsetOffsets room);

} // namespace mw
