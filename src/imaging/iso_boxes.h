#pragma once
// The box layout JPEG 2000 and HEIF files share (ISO base media file format): a 32-bit length,
// a four-letter type, and the content; length 1 means a 64-bit length follows, 0 "up to the end".
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace mw::iso {

inline uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

struct Box {
    size_t begin = 0;    // first byte of the box
    size_t content = 0;  // first byte after its header
    size_t end = 0;      // one past its last byte
    char type[4] = {};

    bool is(const char* fourcc) const { return std::memcmp(type, fourcc, 4) == 0; }
};

// The box at `at` within [at, limit) of `bytes`, or nothing when its length does not fit.
inline std::optional<Box> boxAt(std::span<const uint8_t> bytes, size_t at, size_t limit)
{
    if (limit > bytes.size() || at > limit || limit - at < 8)
        return std::nullopt;
    Box box;
    box.begin = at;
    std::memcpy(box.type, bytes.data() + at + 4, 4);
    const uint32_t length = bigEndian32(bytes.data() + at);
    if (length == 0) {
        box.content = at + 8;
        box.end = limit;
    } else if (length == 1) {
        if (limit - at < 16)
            return std::nullopt;
        const uint64_t wide = uint64_t(bigEndian32(bytes.data() + at + 8)) << 32 | bigEndian32(bytes.data() + at + 12);
        if (wide < 16 || wide > limit - at)
            return std::nullopt;
        box.content = at + 16;
        box.end = at + size_t(wide);
    } else {
        if (length < 8 || length > limit - at)
            return std::nullopt;
        box.content = at + 8;
        box.end = at + length;
    }
    return box;
}

} // namespace mw::iso
