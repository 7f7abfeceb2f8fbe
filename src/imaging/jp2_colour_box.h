#pragma once
// The colour profile of a JP2 file, in the colour box ("colr") of its header. Neither the
// metadata library we use nor this system's JPEG 2000 encoder writes it (the one drops it, the
// other stops on an assertion), so the box is rewritten here.
#include <cstdint>
#include <span>
#include <vector>

namespace mw {

// Makes the header's colour box say "restricted ICC" with `icc`, in place of what it said (or
// added when there is none). False, with `jp2` unchanged, when the bytes are not a JP2 file
// whose boxes can be followed.
bool putJp2IccProfile(std::vector<uint8_t>& jp2, std::span<const uint8_t> icc);

} // namespace mw
