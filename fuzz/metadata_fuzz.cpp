// libFuzzer entry for the camera data: reading EXIF / XMP / IPTC / ICC from any file, then
// writing what was found into a JPEG and a PNG, must never crash.
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "imaging/photo_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const mw::PhotoMetadata metadata = mw::readPhotoMetadata({data, size});
    if (metadata.isEmpty())
        return 0;
    mw::WriteOptions options;
    options.metadata = &metadata;
    std::vector<uint8_t> out;
    const mw::Image picture(4, 3);
    for (const char* format : {"jpg", "png"})
        if (!mw::encodeImage(picture, format, out, options))
            __builtin_trap();  // the picture is written, with or without what could be kept
    return 0;
}
