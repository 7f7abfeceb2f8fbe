#pragma once
// Most-significant-bit-first reading of video parameter headers. Reading past the end sets a
// sticky failure and yields zeros.
#include <cstddef>
#include <cstdint>
#include <span>

namespace mw::codecs {

class MsbBitReader {
public:
    explicit MsbBitReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    bool failed() const { return m_failed; }

    uint64_t bits(unsigned n)
    {
        uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i) {
            if (m_pos >= m_bytes.size() * 8) {
                m_failed = true;
                return 0;
            }
            v = v << 1 | ((m_bytes[m_pos / 8] >> (7 - m_pos % 8)) & 1);
            ++m_pos;
        }
        return v;
    }

    // The exponential-Golomb code both HEVC ("ue(v)") and AV1 ("uvlc()") use; more than 32
    // leading zeros is a failure.
    uint64_t expGolomb()
    {
        unsigned zeros = 0;
        while (!m_failed && bits(1) == 0)
            if (++zeros > 32) {
                m_failed = true;
                return 0;
            }
        return m_failed ? 0 : (uint64_t(1) << zeros) - 1 + bits(zeros);
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_pos = 0;
    bool m_failed = false;
};

} // namespace mw::codecs
