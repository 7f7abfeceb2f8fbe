#include "imaging/codecs/hevc_picture_size.h"

#include "imaging/codecs/bit_reader.h"

#include <vector>

namespace mw::codecs {

namespace {

constexpr unsigned kSequenceParameterSet = 33;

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
    const std::vector<uint8_t> payload = withoutEmulationPrevention(nal.subspan(2));
    MsbBitReader in(payload);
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
    in.expGolomb();  // sequence parameter set id
    if (in.expGolomb() == 3)  // chroma format 4:4:4 has a separate-planes flag
        in.bits(1);
    const uint64_t width = in.expGolomb();
    const uint64_t height = in.expGolomb();
    if (in.failed())
        return std::nullopt;
    return std::pair{width, height};
}

} // namespace mw::codecs
