#pragma once
// Builders for files made of length-prefixed boxes (JPEG 2000, HEIF), for tests that need a
// particular structure byte by byte.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace mwtest {

// `v` as `bytes` big-endian bytes.
inline void putBe(std::vector<uint8_t>& out, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A box of the four-letter `type` around `content`, length first.
inline std::vector<uint8_t> box(const char* type, const std::vector<uint8_t>& content)
{
    std::vector<uint8_t> out(content.size() + 8);
    const size_t length = out.size();
    for (size_t i = 0; i < 4; ++i) {
        out[i] = uint8_t(length >> (24 - 8 * i));
        out[4 + i] = uint8_t(type[i]);
    }
    std::copy(content.begin(), content.end(), out.begin() + 8);
    return out;
}

// A box whose content starts with a version byte and 24 bits of flags.
inline std::vector<uint8_t> fullBox(const char* type, int version, int flags, const std::vector<uint8_t>& content)
{
    std::vector<uint8_t> body;
    putBe(body, uint64_t(version) << 24 | uint32_t(flags), 4);
    body.insert(body.end(), content.begin(), content.end());
    return box(type, body);
}

inline std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace mwtest
