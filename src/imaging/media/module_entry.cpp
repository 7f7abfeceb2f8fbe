// The media module's one entry: the program asks for its table of codecs once, handing over the
// codecs of its own that these share.
#include "imaging/codecs/media_module.h"

namespace mw::codecs {

namespace {
const MediaCodecHost* g_host = nullptr;
}

// The raw reader's embedded previews are JPEGs: decoded by the program's own JPEG codec.
Status decodeJpeg(Bytes in, Image& out, DecodeExtras& extras)
{
    return g_host->decodeJpeg(in, out, extras);
}

} // namespace mw::codecs

extern "C" __attribute__((visibility("default"))) const mw::codecs::MediaCodecTable*
mw_open_media_codecs(const mw::codecs::MediaCodecHost* host)
{
    using namespace mw::codecs;
    g_host = host;
    static const MediaCodecTable table{
        kMediaCodecVersion, decodeHeif, readHeifMetadata, encodeAvif, decodeJxl, readJxlMetadata, encodeJxl,
        decodeRaw,          decodeVideo, decodeVideoFile, decodeWmf,
    };
    return &table;
}
