#pragma once
// Recognising an image file by its first bytes, for files whose extension says another type
// (a PNG saved as .jpg, a JPEG named .png). Only formats with a signature that ordinary files
// of other types cannot start with are recognised; TGA and WBMP have none.
#include <cstdint>
#include <span>
#include <string>

namespace mw {

// The lower-case extension of the format the data starts like ("png", "jpg", ...), or an
// empty string when no signature matches.
std::string contentExtension(std::span<const uint8_t> data);

} // namespace mw
