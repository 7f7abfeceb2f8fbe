// Plain-faced frames: brushed and polished metal, floaters (the picture sits in a shadow gap
// inside the frame) and wide museum mouldings with liners and fillets.
#include "shapes.h"

namespace framegen {
namespace {

// ---- metal -----------------------------------------------------------------------------------

// Fine streaks along the length, -1 .. 1.
float brushStreaks(float d, float t, int period, uint32_t seed) {
    // The weights 0.7 and 0.3 sum to 1, so the result stays in -1 .. 1 as long as each fbm layer
    // does; seed and seed + 3 give the fine and coarse layers different noise.
    return 0.7f * fbm(phase(t, period, 2), d / 0.6f, 2, 3, seed) + 0.3f * fbm(phase(t, period, 1), d / 4.f, 1, 2, seed + 3);
}

// Every brushed style shares these material rules and differs only in width, cross-section,
// colours and seed; the period is fixed at 96 along the length.
FrameStyle brushedMetal(const char* stem, int width, std::function<float(float)> shape, Vec3 base, Vec3 spec,
                        uint32_t seed) {
    FrameStyle s;
    s.group = "Metal";
    s.fileStem = stem;
    s.width = width;
    s.period = 96;
    const int P = s.period;
    // The cross-section ignores t, so the height is the same all along the length and only the
    // material varies along it.
    s.height = [shape](float d, float) { return shape(d); };
    s.material = [=](float d, float t) {
        Material m;
        const float b = brushStreaks(d, t, P, seed);
        // With b in -1 .. 1, the albedo swings from 0.9 to 1.1 times base and the specular from
        // 0.585 to 1.215, so the streaks show more in the highlights than in the colour.
        m.albedo = base * (1.f + 0.10f * b);
        m.specular = 0.9f * (1.f + 0.35f * b);
        m.specColor = spec;
        m.brushSpread = 0.45f;
        m.alpha = lipAlpha(d, float(width), 5);
        // The last 4 units of the width are darkened to 70 %; for Steel (width 70) that means d >
        // 66.
        if (d > width - 4) m.albedo = m.albedo * 0.7f;
        return m;
    };
    return s;
}

FrameStyle steel() {
    return brushedMetal(
        "Steel", 70,
        [](float d) { return profile(d, {{0, 0}, {5, 9}, {50, 10}, {54, 7}, {62, 6}, {66, 3}, {70, 0}}); },
        rgb(150, 154, 160), rgb(235, 240, 248), 1901u);
}

FrameStyle bronze() {
    return brushedMetal(
        "Bronze", 90,
        [](float d) {
            // The three branches meet at d = 12 and d = 70, and the point heights there (15 and 4)
            // are the same numbers passed to cove.
            if (d < 12) return profile(d, {{0, 0}, {4, 12}, {12, 15}}) + 0.3f * roll(d, 6, 6);
            if (d < 70) return cove(d, 12, 70, 15, 4);
            return profile(d, {{70, 4}, {80, 5}, {86, 3}, {90, 0}});
        },
        rgb(122, 82, 48), rgb(255, 200, 140), 2001u);
}

// This works like brushedMetal, but with a fixed specular and an added reflect, and the tint is
// used for both the albedo and the specular colour, so the look comes mostly from reflection.
FrameStyle polishedMetal(const char* stem, int width, std::function<float(float)> shape, Vec3 tint,
                         uint32_t seed) {
    FrameStyle s;
    s.group = "Metal";
    s.fileStem = stem;
    s.width = width;
    s.period = 96;
    const int P = s.period;
    s.height = [shape](float d, float) { return shape(d); };
    s.material = [=](float d, float t) {
        Material m;
        // Faint polishing marks keep the mirror from looking drawn.
        const float n = fbm(phase(t, P, 3), d / 3.f, 3, 2, seed);
        // The 0.35 scale keeps the diffuse part low, and the noise moves it by only ±0.02.
        m.albedo = tint * (0.35f + 0.02f * n);
        m.specular = 0.9f;
        m.shininess = 90.f;
        m.specColor = tint;
        m.reflect = 0.85f;
        m.alpha = lipAlpha(d, float(width), 5);
        if (d > width - 4) m.albedo = m.albedo * 0.7f;
        return m;
    };
    return s;
}

FrameStyle chrome() {
    return polishedMetal(
        "Chrome", 60,
        [](float d) {
            // x runs from -1 at d = 0 through 0 at d = 30 to 1 at d = 60, which traces a
            // half-ellipse from height 1 up to 15 and back to 1.
            const float x = (d - 30.f) / 30.f;
            // The max stops sqrt from getting a negative argument if d falls outside 0 .. 60.
            return 14.f * std::sqrt(std::max(0.f, 1.f - x * x)) + 1.f;
        },
        rgb(232, 236, 242), 2101u);
}

FrameStyle brass() {
    return polishedMetal(
        "Brass", 56,
        [](float d) { return profile(d, {{0, 0}, {4, 8}, {14, 12}, {40, 10}, {48, 6}, {56, 0}}) + 0.4f * roll(d, 12, 8); },
        rgb(236, 196, 116), 2201u);
}

// ---- floating ---------------------------------------------------------------------------------

// A floater: a narrow face, a chamfer falling into a dark gap, and the picture beyond it. The
// settings put the picture's edge just under the far side of the gap.
constexpr int kFloaterWidth = 96;

// The profiles split at d = 58 and both carry the point (58, 13), so the face and the chamfer meet
// at the same height; by d = 68 the height is down to 1.
float floaterHeight(float d) {
    if (d < 58) return profile(d, {{0, 0}, {5, 12}, {52, 14}, {58, 13}});
    return profile(d, {{58, 13}, {68, 1}, {96, 0}});
}

Material floaterGap(float d) {
    // Deep and unlit: darker close to the wall.
    Material m;
    // The factor is 0.65 up to d = 66 and rises to 1 at d = 90; the gap starts at 68, so its
    // darkest part sits just past the chamfer.
    m.albedo = rgb(30, 28, 26) * (0.65f + 0.35f * smoothstep(66, 90, d));
    m.specular = 0.02f;
    m.shininess = 4.f;
    m.alpha = lipAlpha(d, float(kFloaterWidth), 5);
    return m;
}

// The face callback supplies only the material for d < 68, and it receives the period so its noise
// can use the same P as the height and the gap.
FrameStyle floater(const char* stem, std::function<Material(float, float, int)> face) {
    FrameStyle s;
    s.group = "Floating";
    s.fileStem = stem;
    s.width = kFloaterWidth;
    s.period = 128;
    const int P = s.period;
    s.height = [](float d, float) { return floaterHeight(d); };
    s.material = [face, P](float d, float t) {
        // The face callback is never called for the gap, so faces need not handle d >= 68.
        if (d >= 68) return floaterGap(d);
        Material m = face(d, t, P);
        // At d = 64 the smoothstep is 0.5, giving a factor of 0.75; at d = 68 it reaches 0.5,
        // which meets the dark gap.
        if (d > 60) m.albedo = m.albedo * (1.f - 0.5f * smoothstep(60, 68, d));  // wall going into the dark
        return m;
    };
    return s;
}

FrameStyle floaterAsh() {
    const WoodTone tone{rgb(222, 200, 164), rgb(176, 148, 108), rgb(120, 96, 66), 2301u, 0.04f};
    return floater("Ash", [tone](float d, float t, int P) {
        Material m;
        m.albedo = woodColor(tone, d, t, P);
        m.specular = 0.10f;
        m.shininess = 18.f;
        return m;
    });
}

FrameStyle floaterOnyx() {
    return floater("Onyx", [](float d, float t, int P) {
        Material m;
        m.albedo = rgb(22, 22, 24) * (1.f + 0.10f * fbm(phase(t, P, 4), d / 6.f, 4, 2, 2401));
        m.specular = 0.35f;
        m.shininess = 40.f;
        return m;
    });
}

FrameStyle floaterChalk() {
    return floater("Chalk", [](float d, float t, int P) {
        Material m;
        // Matte white paint; a trace of the brush along the length.
        m.albedo = rgb(238, 236, 230) * (1.f + 0.025f * fbm(phase(t, P, 2), d / 2.f, 2, 3, 2501));
        m.specular = 0.06f;
        m.shininess = 8.f;
        return m;
    });
}

// ---- museum -----------------------------------------------------------------------------------

// Linen on a liner: the weave's relief and its thread and slub colour.
float linenRelief(float d, float t, int period) {
    // The product of the two sines makes a checker-like weave; the amplitude of 0.22 keeps it a
    // surface texture rather than a shape change.
    return 0.22f * std::sin(2 * kPi * phase(t, period, 32)) * std::sin(2 * kPi * d / 3.f);
}

Vec3 linenColor(float d, float t, int period, Vec3 light, Vec3 dark, uint32_t seed) {
    // The value 0.5 + 0.5·fbm maps noise in -1 .. 1 into 0 .. 1; thread is the fine scale (d / 1)
    // and slub the coarse one (d / 12, fewer repeats along t).
    const float thread = 0.5f + 0.5f * fbm(phase(t, period, 24), d / 1.0f, 24, 2, seed);
    const float slub = 0.5f + 0.5f * fbm(phase(t, period, 4), d / 12.f, 4, 2, seed + 2);
    // clamp01 keeps the blend between dark and light even if the weighted sum strays outside 0 ..
    // 1.
    return mix(dark, light, clamp01(0.6f * thread + 0.4f * slub));
}

FrameStyle museumIvory() {
    // White lacquer, a wide linen liner and a small white bead at the sight edge.
    FrameStyle s;
    s.group = "Museum";
    s.fileStem = "Ivory";
    s.width = 220;
    s.period = 96;
    const int P = s.period;
    // The face ends at height 7 at d = 100 and the liner starts at 6, leaving a 1-unit step down
    // onto the linen.
    auto h = [](float d) {
        if (d < 100) return profile(d, {{0, 0}, {6, 14}, {14, 16}, {84, 14}, {90, 14}, {100, 7}});
        // The liner slopes from 6 at d = 100 to 4.04 at d = 198, which is just under the bead's
        // starting point of 4.
        if (d < 198) return 6.f - (d - 100) * 0.02f;
        return profile(d, {{198, 4}, {206, 6}, {214, 4}, {220, 0}}) + 0.5f * roll(d, 206, 5);
    };
    // The liner test (100 <= d < 198) must match the one in the material, so that the weave relief
    // and the linen colour cover the same band.
    s.height = [h, P](float d, float t) { return h(d) + (d >= 100 && d < 198 ? linenRelief(d, t, P) : 0.f); };
    s.material = [P](float d, float t) {
        Material m;
        if (d >= 100 && d < 198) {
            m.albedo = linenColor(d, t, P, rgb(240, 234, 218), rgb(214, 206, 188), 2601);
            // The shading runs from 0.72 at d = 100 to 1 at d = 112, shading the linen just below
            // the face's step.
            if (d < 112) m.albedo = m.albedo * (0.72f + 0.28f * smoothstep(100, 112, d));  // under the step
            m.specular = 0.02f;
            m.shininess = 6.f;
        } else {
            m.albedo = rgb(238, 234, 224) * (1.f + 0.02f * fbm(phase(t, P, 3), d / 20.f, 3, 2, 2603));
            m.specular = 0.22f;
            m.shininess = 40.f;
        }
        m.alpha = lipAlpha(d, 220, 6);
        if (d > 214) m.albedo = m.albedo * 0.75f;
        return m;
    };
    return s;
}

FrameStyle museumEbony() {
    // Black lacquer flat with a gilt fillet next to the picture.
    FrameStyle s;
    s.group = "Museum";
    s.fileStem = "Ebony";
    s.width = 120;
    s.period = 96;
    const int P = s.period;
    auto h = [](float d) {
        if (d < 86) return profile(d, {{0, 0}, {6, 14}, {14, 16}, {74, 15}, {80, 12}, {86, 8}});
        return profile(d, {{86, 8}, {104, 8}, {114, 4}, {120, 0}}) + 0.9f * roll(d, 96, 7);
    };
    s.height = [h](float d, float) { return h(d); };
    // h is captured again here so the gilt fillet's colour is computed from the same height the
    // renderer uses.
    s.material = [h, P](float d, float t) {
        Material m;
        if (d >= 86) {
            // The gilt starts at d = 86, where both height profiles meet at 8, so the colour
            // change lines up with the start of the fillet.
            m = goldMaterial(goldColor(d, t, P, h(d) + 4.f, 2701u));
        } else {
            m.albedo = rgb(20, 19, 20) * (1.f + 0.08f * fbm(phase(t, P, 4), d / 10.f, 4, 2, 2703));
            m.specular = 0.40f;
            m.shininess = 50.f;
        }
        m.alpha = lipAlpha(d, 120, 6);
        if (d > 114) m.albedo = m.albedo * 0.7f;
        return m;
    };
    return s;
}

FrameStyle museumGallery() {
    // Grey-washed oak, wide and flat, with a natural linen liner.
    FrameStyle s;
    s.group = "Museum";
    s.fileStem = "Gallery";
    s.width = 180;
    s.period = 160;
    const int P = s.period;
    const WoodTone tone{rgb(170, 160, 146), rgb(112, 104, 94), rgb(70, 64, 58), 2801u, 0.05f};
    auto h = [](float d) {
        if (d < 104) return profile(d, {{0, 0}, {5, 12}, {98, 13}, {104, 6}});
        // The liner falls from 5 at d = 104 to 3.68 at d = 170, and the last segment then starts
        // at 3.6.
        if (d < 170) return 5.f - (d - 104) * 0.02f;
        return profile(d, {{170, 3.6f}, {174, 4.5f}, {180, 0}});
    };
    s.height = [h, P](float d, float t) {
        // Outside the liner, a 0.1-scale value noise roughens the oak; inside it, the linen weave
        // is used instead, with the same band test as in the material.
        return h(d) + (d >= 104 && d < 170 ? linenRelief(d, t, P) : 0.1f * valueNoise(phase(t, P, 8), d / 1.5f, 8, 2803));
    };
    s.material = [tone, P](float d, float t) {
        Material m;
        if (d >= 104 && d < 170) {
            m.albedo = linenColor(d, t, P, rgb(214, 200, 176), rgb(180, 166, 142), 2805);
            if (d < 114) m.albedo = m.albedo * (0.72f + 0.28f * smoothstep(104, 114, d));
            m.specular = 0.02f;
            m.shininess = 6.f;
        } else {
            m.albedo = woodColor(tone, d, t, P);
            m.specular = 0.06f;
            m.shininess = 10.f;
        }
        m.alpha = lipAlpha(d, 180, 6);
        if (d > 174) m.albedo = m.albedo * 0.72f;
        return m;
    };
    return s;
}

} // namespace

std::vector<FrameStyle> plainStyles() {
    // The styles come out in this order: the four metals, then the three floaters, then the three
    // museum frames.
    return {steel(), bronze(), chrome(), brass(), floaterAsh(), floaterOnyx(), floaterChalk(),
            museumIvory(), museumEbony(), museumGallery()};
}

} // namespace framegen
