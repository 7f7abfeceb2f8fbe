/*
 * Rewrites a JP2 file's header box so that its colour box carries the given ICC profile. It checks
 * the 12-byte signature box, walks the top-level boxes to the first "jp2h", and rebuilds that
 * header's content with its first "colr" box replaced, or a new one appended. The new header is
 * then spliced between the unchanged bytes before and after it. A box length that does not fit
 * returns false with `jp2` unchanged.
 */
#include "imaging/jp2_colour_box.h"

#include "imaging/iso_boxes.h"

#include <cstring>
#include <optional>

namespace mw {

namespace {

using iso::bigEndian32;
using iso::Box;
using iso::boxAt;

// Most significant byte first, as box lengths are stored.
void putBigEndian32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

} // namespace

bool putJp2IccProfile(std::vector<uint8_t>& jp2, std::span<const uint8_t> icc)
{
    // The signature box comes first; the header box is found among the top-level boxes.
    static const uint8_t kSignature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0d, 0x0a, 0x87, 0x0a};
    if (icc.empty() || jp2.size() < 12 || std::memcmp(jp2.data(), kSignature, 12) != 0)
        return false;
    std::optional<Box> header;
    // A malformed box before the header fails the whole call, since the boxes after it cannot be
    // located.
    for (size_t at = 12; at < jp2.size();) {
        const std::optional<Box> box = boxAt(jp2, at, jp2.size());
        if (!box)
            return false;
        if (box->is("jp2h")) {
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
        // The length counts the 8-byte box header and the 3 method bytes: a 500-byte profile gives
        // 511.
        putBigEndian32(content, uint32_t(8 + 3 + icc.size()));
        content.insert(content.end(), {'c', 'o', 'l', 'r', 2, 0, 0});  // method 2, precedence, approximation
        content.insert(content.end(), icc.begin(), icc.end());
    };
    for (size_t at = header->content; at < header->end;) {
        const std::optional<Box> box = boxAt(jp2, at, header->end);
        if (!box)
            return false;
        if (box->is("colr") && !replaced) {
            colourBox();
            replaced = true;
        } else {
            content.insert(content.end(), jp2.begin() + long(box->begin), jp2.begin() + long(box->end));
        }
        at = box->end;
    }
    if (!replaced)
        colourBox();
    // The rebuilt header's 32-bit length must cover its content plus its own 8-byte header.
    if (content.size() + 8 > UINT32_MAX)
        return false;

    // The result is built in a separate vector so that `jp2` is replaced only once every step has
    // succeeded.
    std::vector<uint8_t> out(jp2.begin(), jp2.begin() + long(header->begin));
    putBigEndian32(out, uint32_t(content.size() + 8));
    out.insert(out.end(), {'j', 'p', '2', 'h'});
    out.insert(out.end(), content.begin(), content.end());
    out.insert(out.end(), jp2.begin() + long(header->end), jp2.end());
    jp2 = std::move(out);
    return true;
}

} // namespace mw
