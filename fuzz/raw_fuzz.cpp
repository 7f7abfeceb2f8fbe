// libFuzzer entry for the camera raw reader: what we check around LibRaw before it develops a
// picture (its stated sizes, its failures turned into reasons), full size and as a preview.
#include "decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mw::Image preview;
    mw::ReadOptions small;
    small.decodeAtLeastWidth = 160;
    small.decodeAtLeastHeight = 120;
    (void)mw::decodeImage({data, size}, "nef", preview, small);
    return fuzzDecoder("dng", data, size);
}
