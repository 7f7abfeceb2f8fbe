#pragma once
// Whether a command's picture fits in the memory the system can give it. A framing that does
// not fit is refused with a word, before it starts, instead of pushing the machine into swap
// or getting the program killed.
#include "imaging/status.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mw {

// MemAvailable of /proc/meminfo: what the system can give without swapping. nullopt where it
// cannot be read.
std::optional<uint64_t> availableMemory();

// Ok when `needed` bytes fit in `available` (unknown: always); otherwise the reason, worded for
// the user, that `what` ("this framing") needs more than is free.
Status checkMemoryFits(uint64_t needed, std::optional<uint64_t> available, const std::string& what);

} // namespace mw
