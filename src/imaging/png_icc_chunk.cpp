/*
 * Builds an iCCP chunk from a colour profile and splices it into an encoded PNG right after the
 * header chunk. The profile is zlib-compressed at the best level, framed with its name, the name's
 * zero and compression method 0, then given a length and a CRC over type and data. Every check and
 * the compression come before the single insert, so a failure leaves `png` as it was.
 */
#include "imaging/png_icc_chunk.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace mw {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr char kProfileName[] = "ICC Profile";  // 1 to 79 Latin-1 characters

void putBigEndian(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

} // namespace

bool insertPngIccChunk(std::vector<uint8_t>& png, std::span<const uint8_t> icc)
{
    // Signature, then IHDR: length 13, type, 13 bytes of data, CRC.
    constexpr size_t kHeaderEnd = 8 + 4 + 4 + 13 + 4;
    // Bytes 8 to 11 are IHDR's big-endian length, which must read 13.
    if (icc.empty() || png.size() < kHeaderEnd || !std::equal(kSignature, kSignature + 8, png.begin()) ||
        std::memcmp(png.data() + 12, "IHDR", 4) != 0 || png[8] != 0 || png[9] != 0 || png[10] != 0 || png[11] != 13)
        return false;

    // compressBound gives the worst-case size; compress2 overwrites packedSize with the bytes
    // actually written, and the resize trims to that.
    uLongf packedSize = compressBound(uLong(icc.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, icc.data(), uLong(icc.size()), Z_BEST_COMPRESSION) != Z_OK)
        return false;
    packed.resize(packedSize);

    // Type and data: the name, its terminating zero, compression method 0 (zlib), the profile.
    constexpr size_t kNameEnd = 4 + sizeof kProfileName;  // the name's zero included
    std::vector<uint8_t> body(kNameEnd + 1 + packed.size());
    std::memcpy(body.data(), "iCCP", 4);
    std::memcpy(body.data() + 4, kProfileName, sizeof kProfileName);
    body[kNameEnd] = 0;
    std::memcpy(body.data() + kNameEnd + 1, packed.data(), packed.size());

    std::vector<uint8_t> chunk;
    chunk.reserve(body.size() + 8);
    // A chunk's length counts its data only, so the 4 type bytes at the front of `body` are left
    // out.
    putBigEndian(chunk, uint32_t(body.size() - 4));
    chunk.insert(chunk.end(), body.begin(), body.end());
    // The CRC covers type and data, which is exactly `body`.
    putBigEndian(chunk, uint32_t(crc32(crc32(0, nullptr, 0), body.data(), uInt(body.size()))));
    png.insert(png.begin() + kHeaderEnd, chunk.begin(), chunk.end());
    return true;
}

} // namespace mw
