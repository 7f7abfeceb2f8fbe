#pragma once
// The picture size an HEVC sequence parameter set declares: the size the video decoder
// allocates for every picture that follows it, whatever the container says.
#include "imaging/codecs/codec.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace mw::codecs {

// Width and height of the coded picture when `nal` (NAL header included, emulation prevention
// bytes still in) is a sequence parameter set that can be read that far; nothing otherwise.
std::optional<std::pair<uint64_t, uint64_t>> hevcPictureSize(Bytes nal);

} // namespace mw::codecs
