#include "imaging/thumbnail.h"

#include "imaging/image_io.h"
#include "imaging/jpeg_rows.h"

#include <new>
#include <vector>

namespace mw {

namespace {

Status readScaledJpeg(const std::vector<uint8_t>& bytes, int boxWidth, int boxHeight, Image& out)
{
    JpegRowReader reader;
    if (Status st = reader.open(bytes); !st)
        return st;
    if (reader.isCmyk())
        return Status::fail("CMYK");  // rare for a preview: the whole-image codec converts it
    if (Status st = reader.shrinkOnDecode(boxWidth, boxHeight); !st)
        return st;
    const int w = reader.width(), h = reader.height();
    if (auto refused = checkImageSize(w, h))
        return Status::fail("JPEG: " + *refused);
    Image img = Image::uninitialized(w, h, false);
    std::vector<uint8_t*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[size_t(y)] = img.row(y);
    if (Status st = reader.readRows(rows.data(), h); !st)
        return st;
    if (Status st = reader.finish(); !st)
        return st;
    img.setBitsPerPixel(reader.isGrey() ? 8 : 24);
    out = std::move(img);
    return Status::ok();
}

} // namespace

Status readThumbnail(const std::string& path, int boxWidth, int boxHeight, Image& out)
{
    try {
        ReadOptions options;
        options.autoOrient = false;
        if (!isJpegExtension(fileExtension(path)))
            return readImage(path, out, options);
        const std::vector<uint8_t> bytes = readFileBytes(path);
        if (Status st = readScaledJpeg(bytes, boxWidth, boxHeight, out); st)
            return st;
        // Not a plain JPEG after all (CMYK, or another format under a .jpg name): the whole
        // decoder gives the definitive answer.
        return decodeImage(bytes, fileExtension(path), out, options);
    } catch (const std::bad_alloc&) {
        return Status::fail("not enough memory to read the picture");
    } catch (const std::exception& e) {
        return Status::fail(e.what());
    }
}

} // namespace mw
