// libFuzzer entry for the JPEG frame header reader the PDF page writer trusts for the picture's
// size and channels.
#include "imaging/pdf_page.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const mw::Result<mw::JpegFrameHeader> header = mw::readJpegFrameHeader(std::span<const uint8_t>(data, size));
    if (header && (header->width <= 0 || header->height <= 0 || (header->components != 1 && header->components != 3)))
        __builtin_trap();  // a header the writer would put into a broken PDF
    return 0;
}
