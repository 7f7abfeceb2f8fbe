/*
 * Walks a run of AV1 OBUs and, for each sequence header among them, reads the maximum frame width
 * and height. Each OBU starts with a header byte, may have an extension byte and may have a LEB128
 * payload size. Sequence header payloads go to an MSB-first bit reader that skips every field
 * before the size fields. A size field that cannot be read or that overruns the buffer ends the
 * walk, keeping the sizes already found.
 */
#include "imaging/codecs/av1_picture_size.h"

#include "imaging/codecs/bit_reader.h"

#include <optional>

namespace mw::codecs {

namespace {

constexpr unsigned kSequenceHeader = 1;

// Returns nullopt when the bit reader ran out. The sizes are stored minus one, so a 16-bit width
// field holding 1919 gives 1920.
std::optional<std::pair<uint64_t, uint64_t>> maxFrameSize(Bytes payload)
{
    MsbBitReader in(payload);
    in.bits(3);  // profile
    in.bits(1);  // still picture
    if (in.bits(1)) {  // reduced still-picture header
        in.bits(5);    // level
    } else {
        bool decoderModel = false;
        unsigned bufferDelayBits = 0;
        if (in.bits(1)) {  // timing info
            in.bits(64);   // display tick and time scale
            if (in.bits(1))  // equal picture interval
                in.expGolomb();
            decoderModel = in.bits(1) != 0;
            if (decoderModel) {
                // The delay length is stored minus one. Each operating point then skips two delays
                // and one flag: 2 * n + 1 bits.
                bufferDelayBits = unsigned(in.bits(5)) + 1;
                in.bits(32 + 5 + 5);  // decoding tick, removal and presentation time lengths
            }
        }
        const bool displayDelay = in.bits(1) != 0;
        const unsigned operatingPoints = unsigned(in.bits(5)) + 1;
        // Stopping on failure keeps a count read from truncated data from looping on zeros.
        for (unsigned i = 0; i < operatingPoints && !in.failed(); ++i) {
            in.bits(12);  // which layers
            if (in.bits(5) > 7)  // level; high levels have a tier
                in.bits(1);
            if (decoderModel && in.bits(1))
                in.bits(2 * bufferDelayBits + 1);
            if (displayDelay && in.bits(1))
                in.bits(4);
        }
    }
    const unsigned widthBits = unsigned(in.bits(4)) + 1;
    const unsigned heightBits = unsigned(in.bits(4)) + 1;
    const uint64_t width = in.bits(widthBits) + 1;
    const uint64_t height = in.bits(heightBits) + 1;
    if (in.failed())
        return std::nullopt;
    return std::pair{width, height};
}

} // namespace

std::vector<std::pair<uint64_t, uint64_t>> av1FrameSizes(Bytes obus)
{
    std::vector<std::pair<uint64_t, uint64_t>> sizes;
    size_t pos = 0;
    while (pos < obus.size()) {
        const uint8_t header = obus[pos++];
        // The type is in bits 3 to 6, the extension flag in bit 2 and the has-size flag in bit 1.
        const unsigned type = (header >> 3) & 15;
        if (header & 4)  // extension byte
            ++pos;
        uint64_t size = 0;
        if (header & 2) {  // a LEB128 size follows
            // Bytes 0x85 0x01 give 5 | 1 << 7 = 133. A ninth byte, or no byte left, ends the walk.
            for (unsigned i = 0;; ++i) {
                if (pos >= obus.size() || i == 8)
                    return sizes;
                const uint8_t b = obus[pos++];
                size |= uint64_t(b & 0x7f) << (7 * i);
                if (!(b & 0x80))
                    break;
            }
        } else {
            // With no size field, the OBU runs to the end of the buffer.
            size = pos <= obus.size() ? obus.size() - pos : 0;
        }
        // The extension byte may have put pos past the end. Comparing against the remaining length
        // avoids overflow.
        if (pos > obus.size() || size > obus.size() - pos)
            return sizes;
        if (type == kSequenceHeader)
            if (const auto frame = maxFrameSize(obus.subspan(pos, size_t(size))))
                sizes.push_back(*frame);
        pos += size_t(size);
    }
    return sizes;
}

} // namespace mw::codecs
