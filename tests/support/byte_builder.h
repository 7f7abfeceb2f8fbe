#pragma once
// Files written byte by byte in a test: little-endian numbers, text and runs of bytes, so a
// fixture shows exactly the bytes a reader meets.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace mwtest {

struct Buf {
    std::vector<uint8_t> b;
    Buf& u8(unsigned v) { b.push_back(uint8_t(v)); return *this; }
    Buf& u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8); }
    Buf& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Buf& str(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); return *this; }
    Buf& bytes(std::initializer_list<unsigned> v) { for (unsigned x : v) u8(x); return *this; }
    Buf& zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }
    Buf& append(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); return *this; }
    size_t size() const { return b.size(); }
};

} // namespace mwtest
