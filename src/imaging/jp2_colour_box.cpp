#include "imaging/jp2_colour_box.h"

#include <cstring>
#include <optional>

namespace mw {

namespace {

uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void putBigEndian32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

struct Box {
    size_t begin = 0;    // first byte of the box
    size_t content = 0;  // first byte after its header
    size_t end = 0;      // one past its last byte
    char type[4] = {};
};

// The box at `at` within [at, limit), or nothing when its length does not fit.
std::optional<Box> boxAt(const std::vector<uint8_t>& bytes, size_t at, size_t limit)
{
    if (limit - at < 8)
        return std::nullopt;
    Box box;
    box.begin = at;
    std::memcpy(box.type, bytes.data() + at + 4, 4);
    const uint32_t length = bigEndian32(bytes.data() + at);
    if (length == 0) {  // up to the end
        box.content = at + 8;
        box.end = limit;
    } else if (length == 1) {  // a 64-bit length follows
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

bool isType(const Box& box, const char* type) { return std::memcmp(box.type, type, 4) == 0; }

} // namespace

bool putJp2IccProfile(std::vector<uint8_t>& jp2, std::span<const uint8_t> icc)
{
    // The signature box comes first; the header box is found among the top-level boxes.
    static const uint8_t kSignature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0d, 0x0a, 0x87, 0x0a};
    if (icc.empty() || jp2.size() < 12 || std::memcmp(jp2.data(), kSignature, 12) != 0)
        return false;
    std::optional<Box> header;
    for (size_t at = 12; at < jp2.size();) {
        const std::optional<Box> box = boxAt(jp2, at, jp2.size());
        if (!box)
            return false;
        if (isType(*box, "jp2h")) {
            header = box;
            break;
        }
        at = box->end;
    }
    if (!header)
        return false;

    // The header's boxes, the colour box replaced (the first one counts; others follow as they are).
    std::vector<uint8_t> content;
    bool replaced = false;
    const auto colourBox = [&] {
        putBigEndian32(content, uint32_t(8 + 3 + icc.size()));
        content.insert(content.end(), {'c', 'o', 'l', 'r', 2, 0, 0});  // method 2, precedence, approximation
        content.insert(content.end(), icc.begin(), icc.end());
    };
    for (size_t at = header->content; at < header->end;) {
        const std::optional<Box> box = boxAt(jp2, at, header->end);
        if (!box)
            return false;
        if (isType(*box, "colr") && !replaced) {
            colourBox();
            replaced = true;
        } else {
            content.insert(content.end(), jp2.begin() + long(box->begin), jp2.begin() + long(box->end));
        }
        at = box->end;
    }
    if (!replaced)
        colourBox();
    if (content.size() + 8 > UINT32_MAX)
        return false;

    std::vector<uint8_t> out(jp2.begin(), jp2.begin() + long(header->begin));
    putBigEndian32(out, uint32_t(content.size() + 8));
    out.insert(out.end(), {'j', 'p', '2', 'h'});
    out.insert(out.end(), content.begin(), content.end());
    out.insert(out.end(), jp2.begin() + long(header->end), jp2.end());
    jp2 = std::move(out);
    return true;
}

} // namespace mw
