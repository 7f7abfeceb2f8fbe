#pragma once
// The codecs built on large libraries (FFmpeg, libheif, libjxl, LibRaw, libwmf) live in a module
// the program loads at their first use. Those libraries and the hundred more they pull in took
// a tenth of a second to map and relocate at every start, a third of the batch tool's whole run
// on a 24 MP JPEG that never needs them. The functions of codec.h stay the callers' names: here
// they load the module and hand over to it.
//
// The module is built with the program and found beside it (see mediaModulePath()); both sides
// share these C++ types, so the table's version changes with any change of them.
#include "imaging/codecs/codec.h"

#include <string>
#include <vector>

namespace mw::codecs {

struct MediaCodecTable {
    int version = 0;
    Status (*decodeHeif)(Bytes, Image&, DecodeExtras&) = nullptr;
    void (*readHeifMetadata)(Bytes, std::vector<uint8_t>&, std::vector<uint8_t>&, std::string&) = nullptr;
    Status (*encodeAvif)(const Image&, std::vector<uint8_t>&, const ModernWriteOptions&) = nullptr;
    Status (*decodeJxl)(Bytes, Image&, DecodeExtras&) = nullptr;
    void (*readJxlMetadata)(Bytes, std::vector<uint8_t>&, std::vector<uint8_t>&, std::string&) = nullptr;
    Status (*encodeJxl)(const Image&, std::vector<uint8_t>&, const ModernWriteOptions&) = nullptr;
    Status (*decodeRaw)(Bytes, Image&, DecodeExtras&) = nullptr;
    Status (*decodeVideo)(Bytes, Image&, DecodeExtras&) = nullptr;
    Status (*decodeVideoFile)(const std::string&, Image&, DecodeExtras&) = nullptr;
    Status (*decodeWmf)(Bytes, Image&, DecodeExtras&) = nullptr;
};

// What the module takes from the program: the codecs it shares rather than carries twice.
struct MediaCodecHost {
    Status (*decodeJpeg)(Bytes, Image&, DecodeExtras&) = nullptr;
};

inline constexpr int kMediaCodecVersion = 1;
inline constexpr const char* kMediaCodecEntry = "mw_open_media_codecs";
using OpenMediaCodecs = const MediaCodecTable* (*)(const MediaCodecHost*);

// Where the program looks for the module: beside its executable, as installed.
std::string mediaModulePath();

} // namespace mw::codecs
