#pragma once
// Pictures of whole frames drawn on the spot: mitred mouldings around a transparent or plain
// opening, for the frame maker's tests and benchmark.
#include "imaging/image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace mwtest {

enum class Moulding { Wood, Beads, BeadsFitted, Plain };

inline const char* mouldingName(Moulding m)
{
    switch (m) {
    case Moulding::Wood: return "wood";
    case Moulding::Beads: return "beads";
    case Moulding::BeadsFitted: return "fitted beads";
    case Moulding::Plain: return "plain";
    }
    return "?";
}

inline const mw::Rgba kPlainOpening{238, 236, 230, 255};

// Small repeatable noise in -2..2.
inline int grain(int x, int y)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return int(h % 5u) - 2;
}

// w x h with a ring `border` wide. Each side's pattern runs along it from the inner corner;
// the corners are mitred (a pixel belongs to the nearest outer edge). Beads repeat every 12
// pixels; fitted beads repeat a whole number of times between the corners of each side, at a
// period that is no whole number of pixels.
inline mw::Image drawFramePicture(int w, int h, int border, Moulding moulding, bool transparentOpening)
{
    mw::Image img(w, h, transparentOpening, mw::Rgba{0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int d = std::min({x, y, w - 1 - x, h - 1 - y});
            if (d >= border) {
                img.setPixel(x, y, transparentOpening ? mw::Rgba{0, 0, 0, 0} : kPlainOpening);
                continue;
            }
            const bool across = std::min(y, h - 1 - y) <= std::min(x, w - 1 - x);  // top or bottom
            const int along = across ? x - border : y - border;
            const int span = across ? w - 2 * border : h - 2 * border;
            const double t = double(d) / border;  // 0 at the outer edge, 1 at the opening
            double light = 0.7 + 0.4 * std::sin(3.14159 * t);  // a rounded profile
            if (t > 0.85)
                light *= 0.8;  // the lip
            double r = 130, g = 85, b = 50;
            switch (moulding) {
            case Moulding::Wood: {
                const double streak = std::sin(d * 1.9 + 2.0 * std::sin(along / 53.0 + (across ? 0.0 : 1.3)));
                light *= 1.0 + 0.08 * streak + 0.02 * std::sin(along / 31.0);
                break;
            }
            case Moulding::Beads:
            case Moulding::BeadsFitted: {
                r = 170, g = 140, b = 60;
                const double period = moulding == Moulding::Beads ? 12.0 : double(span) / std::round(span / 17.0);
                if (t > 0.3 && t < 0.7) {
                    const double c = std::cos(2 * 3.14159 * along / period);
                    light *= 0.75 + 0.5 * std::max(0.0, c);
                }
                break;
            }
            case Moulding::Plain:
                r = 60, g = 90, b = 140;
                break;
            }
            const int n = moulding == Moulding::Plain ? 0 : grain(x, y);
            auto ch = [&](double v) { return uint8_t(std::clamp(int(std::lround(v * light)) + n, 0, 255)); };
            img.setPixel(x, y, mw::Rgba{ch(r), ch(g), ch(b), 255});
        }
    return img;
}

} // namespace mwtest
