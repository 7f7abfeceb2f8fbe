#pragma once
// A Windows metafile written record by record: a placeable header stating its frame and units
// per inch, then a red rectangle filling the top-left quarter of the frame.
#include <cstdint>
#include <vector>

namespace mwtest {

struct WmfSpec {
    int16_t right = 1440, bottom = 720;  // the frame, from 0,0, in units
    uint16_t inch = 1440;                // units per inch
    bool placeable = true;
};

inline std::vector<uint8_t> makeWmf(const WmfSpec& s)
{
    std::vector<uint8_t> f;
    auto le16 = [](std::vector<uint8_t>& o, unsigned v) {
        o.push_back(uint8_t(v));
        o.push_back(uint8_t(v >> 8));
    };
    auto le32 = [&](std::vector<uint8_t>& o, uint32_t v) {
        le16(o, v & 0xFFFF);
        le16(o, v >> 16);
    };
    // Record: its size in 16-bit words, the function, the parameters (last first, as stored).
    auto record = [&](std::vector<uint8_t>& o, unsigned function, std::vector<uint16_t> params) {
        le32(o, uint32_t(3 + params.size()));
        le16(o, function);
        for (uint16_t p : params)
            le16(o, p);
    };
    if (s.placeable) {
        le32(f, 0x9AC6CDD7);
        le16(f, 0);
        le16(f, 0);
        le16(f, 0);
        le16(f, uint16_t(s.right));
        le16(f, uint16_t(s.bottom));
        le16(f, s.inch);
        le32(f, 0);
        uint16_t sum = 0;
        for (size_t i = 0; i < 20; i += 2)
            sum ^= uint16_t(f[i] | f[i + 1] << 8);
        le16(f, sum);
    }
    std::vector<uint8_t> body;
    record(body, 0x020B, {0, 0});                                      // window origin
    record(body, 0x020C, {uint16_t(s.bottom), uint16_t(s.right)});     // window extent
    record(body, 0x02FC, {0, 0x00FF, 0x0000, 0});                       // solid red brush
    record(body, 0x012D, {0});                                         // select it
    record(body, 0x041B, {uint16_t(s.bottom / 2), uint16_t(s.right / 2), 0, 0});  // rectangle
    record(body, 0x0000, {});                                          // end
    le16(f, 1);
    le16(f, 9);
    le16(f, 0x300);
    le32(f, uint32_t((18 + body.size()) / 2));
    le16(f, 1);
    le32(f, 7);
    le16(f, 0);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

} // namespace mwtest
