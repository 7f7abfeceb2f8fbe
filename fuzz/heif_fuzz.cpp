// libFuzzer entry for the HEIF reader, and for our own reading of its grid and overlay sizes
// on data the decoding library would refuse before we get to look.
#include "decoder_fuzz.h"
#include "imaging/codecs/heif_canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto canvases = mw::codecs::heifCanvases({data, size});
    if (!canvases && canvases.reason().empty())
        __builtin_trap();
    return fuzzDecoder("heic", data, size);
}
