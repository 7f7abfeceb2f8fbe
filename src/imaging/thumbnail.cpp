#include "imaging/thumbnail.h"

#include "imaging/image_io.h"

#include <new>

namespace mw {

Status readThumbnail(const std::string& path, int boxWidth, int boxHeight, Image& out)
{
    try {
        ReadOptions options;
        options.autoOrient = false;
        options.decodeAtLeastWidth = boxWidth;
        options.decodeAtLeastHeight = boxHeight;
        return readImage(path, out, options);
    } catch (const std::bad_alloc&) {
        return Status::fail("not enough memory to read the picture");
    } catch (const FileError& e) {
        return Status::fail(e.what());
    }
}

} // namespace mw
