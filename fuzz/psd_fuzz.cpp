// libFuzzer entry for the Photoshop reader, and its metadata reader on the same input.
#include "decoder_fuzz.h"
#include "imaging/photo_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)mw::readPhotoMetadata({data, size});
    return fuzzDecoder("psd", data, size);
}
