/*
 * Reads a picture for a preview box, passing the box size to the decoder as a minimum and turning
 * off auto-orientation.
 */
#include "imaging/thumbnail.h"

#include "imaging/image_io.h"

namespace mw {

Status readThumbnail(const std::string& path, int boxWidth, int boxHeight, Image& out)
{
    ReadOptions options;
    options.autoOrient = false;
    options.decodeAtLeastWidth = boxWidth;
    options.decodeAtLeastHeight = boxHeight;
    return readImage(path, out, options);
}

} // namespace mw
