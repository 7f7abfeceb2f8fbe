#pragma once
// Building blocks of the frame styles: cross-section shapes, the lip fade, periodic positions
// along a side, wood and gilt colouring. Shared by every style file so each family looks the
// same wherever it is used.
#include "framegen.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace framegen {

inline constexpr float kPi = 3.14159265f;

// Height through control points (d, h), eased between neighbours: steps and bevels.
inline float profile(float d, std::initializer_list<std::pair<float, float>> pts) {
    const auto* first = pts.begin();
    const auto* last = pts.end() - 1;
    if (d <= first->first) return first->second;
    if (d >= last->first) return last->second;
    for (const auto* p = first; p != last; ++p) {
        const auto* q = p + 1;
        if (d <= q->first) {
            const float u = (d - p->first) / (q->first - p->first);
            return p->second + (q->second - p->second) * (u * u * (3 - 2 * u));
        }
    }
    return last->second;
}

// Half-round moulding of radius r centred at c.
inline float roll(float d, float c, float r) {
    const float x = d - c;
    return std::abs(x) < r ? std::sqrt(r * r - x * x) : 0.f;
}

// Concave sweep from height h0 at a down to h1 at b (a quarter circle, deepest near b).
inline float cove(float d, float a, float b, float h0, float h1) {
    if (d <= a) return h0;
    if (d >= b) return h1;
    const float u = (d - a) / (b - a);
    return h1 + (h0 - h1) * (1 - std::sqrt(std::max(0.f, 1 - (1 - u) * (1 - u))));
}

// The inner lip fades out over its last `len` pixels so the photo and the inner shadow show
// through it instead of meeting a hard cut edge.
inline float lipAlpha(float d, float W, float len) {
    if (d < W - len) return 1.f;
    const float u = clamp01((d - (W - len)) / len);
    return 1.f - 0.9f * u * u * (3 - 2 * u);
}

// Periodic position along the side: the pattern repeats every `period` pixels.
inline float phase(float t, int period, int repeats) { return t / float(period) * float(repeats); }

struct WoodTone {
    Vec3 light, dark, pore;
    uint32_t seed;
    float ringDensity;
};

inline Vec3 woodColor(const WoodTone& tone, float d, float t, int period) {
    // Rings run along the length, bent by low-frequency noise; fibres are long streaks;
    // pores are short dark flecks.
    const float bend = 0.9f * fbm(phase(t, period, 1), d / 60.f, 1, 3, tone.seed) +
                       0.5f * fbm(phase(t, period, 2), d / 25.f, 2, 2, tone.seed + 11);
    const float ring = d * tone.ringDensity + bend;
    float g = 0.5f + 0.5f * std::sin(2 * kPi * ring);
    g = g * g * g * g;
    const float fibre = 0.5f + 0.5f * fbm(phase(t, period, 3), d / 1.6f, 3, 3, tone.seed + 23);
    const float blotch = 0.5f + 0.5f * fbm(phase(t, period, 1), d / 60.f, 1, 2, tone.seed + 37);
    Vec3 c = mix(tone.light, tone.dark, clamp01(0.45f * g + 0.35f * fibre + 0.25f * blotch - 0.12f));
    const float pore = valueNoise(phase(t, period, 16), d / 0.8f, 16, tone.seed + 41);
    if (pore > 0.7f) c = mix(c, tone.pore, clamp01((pore - 0.7f) * 2.5f));
    return c;
}

inline Vec3 goldColor(float d, float t, int period, float height, uint32_t seed) {
    const Vec3 gold = rgb(214, 168, 78), deep = rgb(120, 82, 30), bole = rgb(140, 62, 40);
    // Recesses hold darker patina; worn high points let the red bole show through.
    const float wear = 0.5f + 0.5f * fbm(phase(t, period, 3), d / 25.f, 3, 4, seed);
    Vec3 c = mix(deep, gold, clamp01(0.35f + height / 30.f + 0.25f * (wear - 0.5f)));
    const float rub = fbm(phase(t, period, 6), d / 6.f, 6, 3, seed + 5);
    if (height > 14 && rub > 0.35f) c = mix(c, bole, clamp01((rub - 0.35f) * 1.6f));
    return c;
}

inline Material goldMaterial(Vec3 albedo) {
    Material m;
    m.albedo = albedo;
    m.specular = 0.85f;
    m.shininess = 18.f;
    m.specColor = rgb(255, 236, 170);
    return m;
}

// The frames beyond the first eight, by family; frameStyles() lists them after those.
std::vector<FrameStyle> carvedStyles();
std::vector<FrameStyle> plainStyles();

} // namespace framegen
