#pragma once
// The output image (the picture Save As and Copy hand out) and writing it out.
#include "imaging/image.h"
#include "imaging/photo_metadata.h"
#include "imaging/status.h"

#include <QString>

#include <functional>
#include <memory>

namespace mw {

// The shown picture drawn over the output background colour: same size, 24-bit, no alpha.
// Where the picture is transparent (the soft edge of a shadow) the background shows through
// in proportion. An empty picture gives an empty image.
Image prepareFinalImage(const Image& shown, Color background);

class PhotoDocument;
// The document's shown picture as Save As and Copy hand it out: flattened onto `background`
// (an sRGB colour, taken into the photo's colour space first). An opaque 24-bit picture is
// its own flattening and is shared, not copied. An empty picture when nothing is shown.
std::shared_ptr<const Image> flattenedPicture(const PhotoDocument& document, Color background);
// The same made later, each time it is called, from the picture shown now (shared, so the
// document may move on meanwhile); null when nothing is shown.
std::function<std::shared_ptr<const Image>()> flattenedPictureSource(const PhotoDocument& document, Color background);

// Writes `image` to `path`, the writer chosen by the path's extension (any case). An
// extension with no writer or an encoder failure gives a failed Status whose reason is the
// whole message for the user (UTF-8); a file that cannot be created throws mw::FileError with
// the system's words. Either way nothing is written and an existing file at `path` is left as
// it was. The photo's `metadata` go into formats that
// can hold them, and a `dotsPerInch` above 0 is recorded as the picture's resolution.
Status saveResult(const QString& path, const Image& image, const PhotoMetadata& metadata = {},
                  double dotsPerInch = 0.0);

// The picture as a PDF of one page of its print size (its pixels at `dotsPerInch`), embedded
// once as a JPEG of `jpegQuality` with the photo's colour profile: what a print shop takes.
// Fails, and throws, as saveResult() does.
Status savePdf(const QString& path, const Image& image, const PhotoMetadata& metadata, double dotsPerInch,
               int jpegQuality = 95);

} // namespace mw
