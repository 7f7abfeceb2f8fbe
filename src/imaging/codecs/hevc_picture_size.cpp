#include "imaging/codecs/hevc_picture_size.h"

#include <vector>

namespace mw::codecs {

namespace {

constexpr unsigned kSequenceParameterSet = 33;

class BitReader {
public:
    explicit BitReader(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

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

    // Unsigned exponential-Golomb code.
    uint64_t ue()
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
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
    bool m_failed = false;
};

// The payload without the 0x03 bytes that keep it from looking like a start code.
std::vector<uint8_t> withoutEmulationPrevention(Bytes payload)
{
    std::vector<uint8_t> out;
    out.reserve(payload.size());
    unsigned zeros = 0;
    for (uint8_t b : payload) {
        if (zeros >= 2 && b == 3) {
            zeros = 0;
            continue;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

} // namespace

std::optional<std::pair<uint64_t, uint64_t>> hevcPictureSize(Bytes nal)
{
    if (nal.size() < 3 || ((nal[0] >> 1) & 0x3f) != kSequenceParameterSet)
        return std::nullopt;
    BitReader in(withoutEmulationPrevention(nal.subspan(2)));
    in.bits(4);  // video parameter set id
    const unsigned subLayers = unsigned(in.bits(3));
    in.bits(1);  // temporal id nesting
    // Profile, tier and level: 96 bits for the whole stream, then per sub-layer what it says.
    in.bits(96);
    bool profilePresent[8] = {}, levelPresent[8] = {};
    for (unsigned i = 0; i < subLayers; ++i) {
        profilePresent[i] = in.bits(1) != 0;
        levelPresent[i] = in.bits(1) != 0;
    }
    if (subLayers > 0)
        for (unsigned i = subLayers; i < 8; ++i)
            in.bits(2);
    for (unsigned i = 0; i < subLayers; ++i) {
        if (profilePresent[i])
            in.bits(88);
        if (levelPresent[i])
            in.bits(8);
    }
    in.ue();  // sequence parameter set id
    if (in.ue() == 3)  // chroma format 4:4:4 has a separate-planes flag
        in.bits(1);
    const uint64_t width = in.ue();
    const uint64_t height = in.ue();
    if (in.failed())
        return std::nullopt;
    return std::pair{width, height};
}

} // namespace mw::codecs
