#pragma once
// The largest frame an AV1 sequence header allows: the size the AV1 decoder allocates for the
// frames that follow it, whatever the container says.
#include "imaging/codecs/codec.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace mw::codecs {

// The maximum frame width and height of every sequence header in `obus`, a run of OBUs as an
// AV1 item's data or configuration stores them. Headers that cannot be read that far are
// left out.
std::vector<std::pair<uint64_t, uint64_t>> av1FrameSizes(Bytes obus);

} // namespace mw::codecs
