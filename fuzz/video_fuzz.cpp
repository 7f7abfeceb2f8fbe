// libFuzzer entry for the video reader: our input handling around FFmpeg (the memory input,
// the stated sizes, the black-start seek, the pixel aspect and turn).
#include "decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzDecoder("avi", data, size);
}
