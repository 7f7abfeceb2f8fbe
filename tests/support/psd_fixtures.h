#pragma once
// Photoshop files written byte by byte as the format describes them: the header, the colour
// table, the image resources (profile, version info), a layer section that only gives the layer
// count, and the merged picture's channels, raw or PackBits.
#include <cstdint>
#include <string>
#include <vector>

namespace mwtest {

struct PsdSpec {
    bool psb = false;
    int mode = 3;      // 0 bitmap, 1 grey, 2 indexed, 3 RGB, 4 CMYK, 9 Lab
    int depth = 8;     // 1, 8, 16 (32 to be refused)
    int width = 0, height = 0;
    // One plane per channel, width x height samples each (bitmap: 0 or 1 per pixel; 16 bits: 0..65535).
    std::vector<std::vector<uint16_t>> channels;
    int compression = 1;          // 0 raw, 1 PackBits (2: ZIP, to be refused)
    int layerCount = 0;           // negative: the first extra channel is the merged transparency
    bool mergedIsReal = true;     // false: the version info says the merged picture is a stand-in
    bool withImageData = true;    // false: the file ends after the layer section
    std::vector<uint8_t> icc;
    std::vector<uint8_t> palette; // indexed: 768 bytes
};

namespace psd_detail {

inline void be(std::vector<uint8_t>& o, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        o.push_back(uint8_t(v >> (8 * i)));
}

inline void resource(std::vector<uint8_t>& o, unsigned id, const std::vector<uint8_t>& data)
{
    o.insert(o.end(), {'8', 'B', 'I', 'M'});
    be(o, id, 2);
    be(o, 0, 2);  // empty name, padded to even
    be(o, data.size(), 4);
    o.insert(o.end(), data.begin(), data.end());
    if (data.size() & 1)
        o.push_back(0);
}

inline std::vector<uint8_t> packBits(const std::vector<uint8_t>& row)
{
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < row.size()) {
        size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            out.push_back(uint8_t(1 - int(run)));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        size_t lit = 0;
        while (i + lit < row.size() && lit < 128 &&
               !(i + lit + 2 < row.size() && row[i + lit] == row[i + lit + 1] && row[i + lit] == row[i + lit + 2]))
            ++lit;
        out.push_back(uint8_t(lit - 1));
        out.insert(out.end(), row.begin() + long(i), row.begin() + long(i + lit));
        i += lit;
    }
    return out;
}

} // namespace psd_detail

inline std::vector<uint8_t> makePsd(const PsdSpec& s)
{
    using psd_detail::be;
    std::vector<uint8_t> o = {'8', 'B', 'P', 'S'};
    be(o, s.psb ? 2 : 1, 2);
    be(o, 0, 6);
    be(o, s.channels.size(), 2);
    be(o, uint32_t(s.height), 4);
    be(o, uint32_t(s.width), 4);
    be(o, s.depth, 2);
    be(o, s.mode, 2);
    be(o, s.palette.size(), 4);
    o.insert(o.end(), s.palette.begin(), s.palette.end());

    std::vector<uint8_t> res;
    if (!s.icc.empty())
        psd_detail::resource(res, 0x040F, s.icc);
    std::vector<uint8_t> version = {0, 0, 0, 1, uint8_t(s.mergedIsReal ? 1 : 0), 0, 0, 0, 0};
    psd_detail::resource(res, 0x0421, version);
    be(o, res.size(), 4);
    o.insert(o.end(), res.begin(), res.end());

    const int lengthBytes = s.psb ? 8 : 4;
    if (s.layerCount != 0) {
        be(o, uint64_t(lengthBytes + 2 + 2), lengthBytes);  // layer section: the layer info alone
        be(o, 2, lengthBytes);
        be(o, uint16_t(int16_t(s.layerCount)), 2);
        be(o, 0, 2);  // padding to a multiple of 4
    } else {
        be(o, 0, lengthBytes);
    }
    if (!s.withImageData)
        return o;

    be(o, s.compression, 2);
    const size_t rowBytes = s.depth == 1 ? size_t(s.width + 7) / 8 : size_t(s.width) * size_t(s.depth / 8);
    std::vector<std::vector<uint8_t>> rows;
    for (const auto& plane : s.channels) {
        for (int y = 0; y < s.height; ++y) {
            std::vector<uint8_t> row(rowBytes, 0);
            for (int x = 0; x < s.width; ++x) {
                const uint16_t v = plane[size_t(y) * size_t(s.width) + size_t(x)];
                if (s.depth == 1)
                    row[size_t(x) / 8] |= uint8_t((v & 1) << (7 - x % 8));
                else if (s.depth == 8)
                    row[size_t(x)] = uint8_t(v);
                else if (s.depth == 16) {
                    row[size_t(x) * 2] = uint8_t(v >> 8);
                    row[size_t(x) * 2 + 1] = uint8_t(v);
                }
            }
            rows.push_back(s.compression == 1 ? psd_detail::packBits(row) : row);
        }
    }
    if (s.compression == 1)
        for (const auto& r : rows)
            be(o, r.size(), s.psb ? 4 : 2);
    for (const auto& r : rows)
        o.insert(o.end(), r.begin(), r.end());
    return o;
}

// An RGB picture of w x h (with a fourth plane of transparency when `alpha`), PackBits.
inline std::vector<uint8_t> makeRgbPsd(int w, int h, bool alpha, bool psb = false)
{
    PsdSpec s;
    s.psb = psb;
    s.width = w;
    s.height = h;
    for (int c = 0; c < (alpha ? 4 : 3); ++c) {
        std::vector<uint16_t> plane;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                plane.push_back(uint16_t(c == 3 ? 60 + x * 7 : (x * (c + 3) + y * (5 - c) + (x / 4) * 40) & 0xFF));
        s.channels.push_back(plane);
    }
    s.layerCount = alpha ? -1 : 0;
    return makePsd(s);
}

} // namespace mwtest
