#pragma once
// Pictures for small previews (the frame browser's cells). A JPEG well larger than the box is
// decoded at a reduced size by the decoder itself, which costs a fraction of a full decode; a
// camera raw gives its embedded preview when that is large enough; other formats are decoded whole. The result is at least the box's size where the picture is
// (a caller still shrinks it to fit exactly) and is never turned by EXIF orientation.
#include "imaging/image.h"
#include "imaging/status.h"

#include <string>

namespace mw {

// A picture that does not decode comes back as a failed Status; a file that cannot be opened
// throws FileError, as readImage() does.
Status readThumbnail(const std::string& path, int boxWidth, int boxHeight, Image& out);

} // namespace mw
