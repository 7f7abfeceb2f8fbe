// Carved and finished wood beyond the plain woods: cherry, weathered and chipped rustic frames,
// limed and painted finishes, and more gilt (egg-and-dart, a worn Florentine leaf, silver leaf).
#include "shapes.h"

namespace framegen {
namespace {

// A raised dome of radius r at (dc, tc), for carved ornament: 0 outside.
float dome(float d, float t, float dc, float tc, float rd, float rt) {
    const float x = (d - dc) / rd, y = (t - tc) / rt;
    const float q = 1 - x * x - y * y;
    return q > 0 ? std::sqrt(q) : 0.f;
}

// Position inside the repeat of an ornament: -half .. half around its centre.
float cell(float t, int period, int repeats) {
    const float len = float(period) / float(repeats);
    return (fract(t / len) - 0.5f) * len;
}

// ---- wood ------------------------------------------------------------------------------------

FrameStyle cherry() {
    FrameStyle s;
    s.group = "Wood";
    s.fileStem = "Cherry";
    s.width = 160;
    s.period = 160;
    auto h = [](float d) {
        // Outer bead, a flat panel, a deep cove down to a second bead at the sight edge.
        if (d < 34) return profile(d, {{0, 2}, {6, 11}, {30, 13}, {34, 10}}) + 0.7f * roll(d, 17, 10);
        if (d < 96) return profile(d, {{34, 10}, {40, 13}, {96, 14}});
        if (d < 138) return cove(d, 96, 138, 14, 4);
        return profile(d, {{138, 4}, {152, 5}, {160, 0}}) + 0.8f * roll(d, 146, 6);
    };
    const WoodTone tone{rgb(176, 96, 60), rgb(102, 44, 26), rgb(66, 28, 16), 909u, 0.05f};
    s.height = [h](float d, float t) { return h(d) + 0.10f * valueNoise(t / 20.f, d / 1.5f, 8, 19); };
    s.material = [tone, P = s.period](float d, float t) {
        Material m;
        m.albedo = woodColor(tone, d, t, P);
        if (d > 96 && d < 138) m.albedo = m.albedo * 0.86f;  // the cove takes more stain
        m.specular = 0.24f;
        m.shininess = 34.f;
        m.alpha = lipAlpha(d, 160, 7);
        if (d > 153) m.albedo = m.albedo * 0.72f;
        return m;
    };
    return s;
}

// ---- rustic ----------------------------------------------------------------------------------

FrameStyle barnwood() {
    // Old boards left out in the weather: silver-grey, the soft wood between the rings eaten
    // away so the grain stands up, splits along it, and a nail hole now and then.
    FrameStyle s;
    s.group = "Rustic";
    s.fileStem = "Barnwood";
    s.width = 200;
    s.period = 192;
    const int P = s.period;
    auto ridges = [P](float d, float t) {
        const float bend = 0.8f * fbm(phase(t, P, 1), d / 70.f, 1, 3, 1201) +
                           0.15f * fbm(phase(t, P, 4), d / 8.f, 4, 2, 1202);
        return 0.5f + 0.5f * std::sin(2 * kPi * (d * 0.055f + bend));
    };
    auto split = [P](float d, float t) {
        // Two splits per board, wandering across the face, opening and closing along it.
        const float path = 60.f + 50.f * fbm(phase(t, P, 1), 0.5f, 1, 2, 1203);
        const float open = smoothstep(0.05f, 0.35f, fbm(phase(t, P, 2), 3.5f, 2, 2, 1205));
        const float path2 = 140.f + 30.f * fbm(phase(t, P, 1), 4.5f, 1, 2, 1207);
        const float open2 = smoothstep(0.15f, 0.45f, fbm(phase(t, P, 2), 7.5f, 2, 2, 1209));
        return std::max(open * smoothstep(2.2f, 0.4f, std::abs(d - path)),
                        open2 * smoothstep(1.8f, 0.3f, std::abs(d - path2)));
    };
    auto nail = [P](float d, float t) {
        const float u = cell(t + 40.f, P, 1), v = d - 24.f;
        return smoothstep(4.5f, 2.5f, std::sqrt(u * u + v * v));
    };
    s.height = [=](float d, float t) {
        float v = profile(d, {{0, 0}, {10, 12}, {184, 14}, {194, 6}, {200, 0}});
        v += 0.9f * ridges(d, t) + 0.35f * fbm(phase(t, P, 6), d / 1.5f, 6, 2, 1211);
        v -= 5.f * split(d, t) + 3.f * nail(d, t);
        return v;
    };
    s.material = [=](float d, float t) {
        Material m;
        const float r = ridges(d, t);
        const float stain = 0.5f + 0.5f * fbm(phase(t, P, 2), d / 40.f, 2, 3, 1213);
        const float fibre = 0.5f + 0.5f * fbm(phase(t, P, 12), d / 1.2f, 12, 2, 1215);
        Vec3 grey = mix(rgb(168, 160, 148), rgb(112, 104, 94), clamp01(0.6f * (1 - r) + 0.4f * fibre));
        // Brown where the grey has not yet come, in patches.
        grey = mix(grey, rgb(128, 96, 66), clamp01((stain - 0.55f) * 2.2f) * 0.7f);
        m.albedo = grey * (1.f - 0.75f * split(d, t));
        m.albedo = mix(m.albedo, rgb(60, 40, 30), nail(d, t));
        m.specular = 0.03f;
        m.shininess = 6.f;
        m.alpha = lipAlpha(d, 200, 6);
        if (d > 194) m.albedo = m.albedo * 0.7f;
        return m;
    };
    return s;
}

// Paint over wood, worn through where `exposure` (0..1) says the surface is rubbed most.
struct WornPaint {
    Vec3 paint, paintDark;
    WoodTone wood;
    uint32_t seed;
    float hold;  // how well the paint holds on the flats: higher, fewer chips away from edges
};

float paintCover(const WornPaint& p, float d, float t, int period, float exposure) {
    const float chips = fbm(phase(t, period, 4), d / 10.f, 4, 4, p.seed);
    return smoothstep(0.02f, 0.10f, p.hold - exposure - chips * 0.6f);
}

FrameStyle distressed() {
    FrameStyle s;
    s.group = "Rustic";
    s.fileStem = "Distressed";
    s.width = 170;
    s.period = 160;
    const int P = s.period;
    const WornPaint paint{rgb(236, 230, 214), rgb(206, 198, 180),
                          WoodTone{rgb(150, 108, 70), rgb(86, 56, 32), rgb(56, 36, 20), 1303u, 0.06f}, 1301u, 0.40f};
    auto base = [](float d) {
        if (d < 40) return profile(d, {{0, 2}, {6, 14}, {40, 16}}) + 0.6f * roll(d, 20, 14);
        if (d < 110) return cove(d, 40, 110, 16, 6);
        return profile(d, {{110, 6}, {150, 8}, {158, 10}, {164, 4}, {170, 0}});
    };
    // The paint wears where hands and cloths rub: the outer roll, the inner bead, the corners
    // of the steps.
    auto exposure = [base](float d) {
        const float slope = std::abs(base(d + 1) - base(d - 1));
        return 0.45f * smoothstep(13, 19, base(d)) + 0.35f * smoothstep(0.6f, 1.6f, slope) +
               0.4f * smoothstep(150, 158, d) * smoothstep(166, 160, d);
    };
    s.height = [=](float d, float t) {
        const float cover = paintCover(paint, d, t, P, exposure(d));
        return base(d) + 0.5f * cover + 0.08f * valueNoise(phase(t, P, 8), d / 1.5f, 8, 1305);
    };
    s.material = [=](float d, float t) {
        Material m;
        const float cover = paintCover(paint, d, t, P, exposure(d));
        const float brush = 0.5f + 0.5f * fbm(phase(t, P, 2), d / 1.4f, 2, 3, 1307);
        const Vec3 painted = mix(paint.paint, paint.paintDark, 0.6f * brush);
        m.albedo = mix(woodColor(paint.wood, d, t, P), painted, cover);
        m.specular = 0.05f + 0.06f * (1 - cover);
        m.shininess = 10.f;
        m.alpha = lipAlpha(d, 170, 6);
        if (d > 164) m.albedo = m.albedo * 0.72f;
        return m;
    };
    return s;
}

// ---- painted ---------------------------------------------------------------------------------

FrameStyle limed() {
    // Oak with white wax rubbed into its open pores: pale, the grain drawn in white.
    FrameStyle s;
    s.group = "Painted";
    s.fileStem = "Limed";
    s.width = 150;
    s.period = 160;
    const int P = s.period;
    auto h = [](float d) {
        if (d < 24) return profile(d, {{0, 0}, {6, 10}, {24, 12}});
        if (d < 112) return profile(d, {{24, 12}, {100, 14}, {112, 11}});
        return profile(d, {{112, 11}, {118, 8}, {136, 6}, {144, 3}, {150, 0}}) + 0.6f * roll(d, 126, 6);
    };
    const WoodTone tone{rgb(186, 164, 130), rgb(138, 112, 80), rgb(60, 46, 30), 1401u, 0.06f};
    s.height = [h, P](float d, float t) { return h(d) + 0.18f * valueNoise(phase(t, P, 8), d / 1.4f, 8, 1403); };
    s.material = [tone, P](float d, float t) {
        Material m;
        Vec3 c = woodColor(tone, d, t, P);
        // Wax settles in the pores and along the darker late wood.
        const float pore = valueNoise(phase(t, P, 20), d / 0.7f, 20, 1405);
        const float late = 0.5f + 0.5f * std::sin(2 * kPi * (d * 0.06f + 0.9f * fbm(phase(t, P, 1), d / 60.f, 1, 3, 1401u)));
        c = mix(c, rgb(240, 236, 226), 0.45f + 0.35f * smoothstep(0.2f, 0.8f, pore) + 0.15f * late);
        m.albedo = c;
        m.specular = 0.06f;
        m.shininess = 10.f;
        m.alpha = lipAlpha(d, 150, 6);
        if (d > 144) m.albedo = m.albedo * 0.75f;
        return m;
    };
    return s;
}

FrameStyle sage() {
    // Sage green paint, brushed along the length, worn to the wood on the beads.
    FrameStyle s;
    s.group = "Painted";
    s.fileStem = "Sage";
    s.width = 140;
    s.period = 160;
    const int P = s.period;
    const WornPaint paint{rgb(150, 164, 128), rgb(120, 136, 102),
                          WoodTone{rgb(176, 132, 84), rgb(118, 80, 44), rgb(80, 52, 28), 1503u, 0.05f}, 1501u, 0.25f};
    auto base = [](float d) {
        if (d < 30) return profile(d, {{0, 0}, {4, 6}, {30, 8}}) + 0.7f * roll(d, 15, 9);
        if (d < 100) return profile(d, {{30, 8}, {36, 10}, {100, 11}});
        return profile(d, {{100, 11}, {106, 6}, {130, 5}, {140, 0}}) + 0.8f * roll(d, 118, 7);
    };
    auto exposure = [base](float d) {
        return 0.45f * smoothstep(5.5f, 8.5f, roll(d, 15, 9)) + 0.45f * smoothstep(4.f, 6.5f, roll(d, 118, 7));
    };
    s.height = [=](float d, float t) {
        const float strokes = fbm(phase(t, P, 2), d / 2.5f, 2, 3, 1505);
        return base(d) + 0.35f * paintCover(paint, d, t, P, exposure(d)) + 0.12f * strokes;
    };
    s.material = [=](float d, float t) {
        Material m;
        const float cover = paintCover(paint, d, t, P, exposure(d));
        const float strokes = 0.5f + 0.5f * fbm(phase(t, P, 2), d / 2.5f, 2, 3, 1505);
        const Vec3 painted = mix(paint.paint, paint.paintDark, strokes);
        m.albedo = mix(woodColor(paint.wood, d, t, P), painted, cover);
        m.specular = 0.10f;
        m.shininess = 14.f;
        m.alpha = lipAlpha(d, 140, 6);
        if (d > 134) m.albedo = m.albedo * 0.75f;
        return m;
    };
    return s;
}

// ---- gilding ---------------------------------------------------------------------------------

// Water gilding is burnished bright on the raised parts and left matte in the hollows.
Material burnishedGold(Vec3 albedo, float height, float burnishFrom) {
    Material m = goldMaterial(albedo);
    const float b = smoothstep(burnishFrom - 4, burnishFrom + 2, height);
    m.specular = 0.55f + 0.45f * b;
    m.shininess = 10.f + 30.f * b;
    return m;
}

FrameStyle louis() {
    // A heavy roll with egg-and-dart carving, a burnished hollow, a bead and a sanded slip.
    FrameStyle s;
    s.group = "Gilded";
    s.fileStem = "Louis";
    s.width = 200;
    s.period = 120;
    const int P = s.period;
    auto h = [P](float d, float t) {
        if (d < 44) return profile(d, {{0, 4}, {6, 14}, {44, 18}}) + 0.7f * roll(d, 24, 18);
        if (d < 82) {
            // Egg and dart, six to a piece: an egg in a raised rim, a dart pointing inwards.
            // Shifted half an egg so the repeat starts on an egg's crown, not on a dart.
            const float u = cell(t + 10.f, P, 6);
            const float egg = dome(d, u, 62.f, 0.f, 13.f, 7.5f);
            const float rim = std::max(0.f, 1.f - std::abs(std::sqrt(std::pow((d - 62.f) / 16.f, 2.f) +
                                                                       std::pow(u / 9.5f, 2.f)) - 1.f) * 6.f);
            const float dartU = std::abs(std::abs(u) - 10.f);
            const float dart = std::max(0.f, 1.f - dartU / std::max(0.5f, 2.5f * (80.f - d) / 30.f)) *
                               smoothstep(48, 54, d) * smoothstep(82, 74, d);
            return 10.f + 9.f * egg + 3.f * rim + 4.f * dart;
        }
        if (d < 150) return cove(d, 82, 150, 15, 3);
        if (d < 166) {
            const float u = cell(t + 5.f, P, 12);
            const float r2 = 25.f - (u * u + (d - 158) * (d - 158));
            return 5.f + (r2 > 0 ? std::sqrt(r2) * 1.2f : 0.f);
        }
        return profile(d, {{166, 5}, {172, 6}, {192, 5}, {200, 0}});
    };
    s.height = h;
    s.material = [h, P](float d, float t) {
        const float ht = h(d, t);
        Material m = burnishedGold(goldColor(d, t, P, ht, 1601u), ht, 18.f);
        if (d >= 44 && d < 82) {
            // Dirt and patina settle between the eggs.
            if (ht < 11.f) m.albedo = m.albedo * 0.6f;
        }
        if (d >= 166) {  // sanded slip: matte, a little paler
            const float grit = valueNoise(phase(t, P, 40), d / 1.2f, 40, 1603);
            m.albedo = mix(m.albedo, rgb(200, 170, 110), 0.3f) * (0.94f + 0.06f * grit);
            m.specular = 0.35f;
            m.shininess = 8.f;
        }
        m.alpha = lipAlpha(d, 200, 7);
        if (d > 194) m.albedo = m.albedo * 0.7f;
        return m;
    };
    return s;
}

// A laurel band across d = 26 .. 130: a stem along the middle, and pairs of pointed leaves
// growing from it on a slant, one towards each edge, four pairs to a piece. Height above the
// band's ground.
float laurel(float d, float t, int period) {
    const float len = float(period) / 4.f;
    auto leaf = [&](float u, float baseU, float tipU, float tipD) {
        // Along the leaf from its base (s = 0) to its tip (s = 1), and across it.
        const float ax = tipU - baseU, ay = tipD - 78.f;
        const float L = std::sqrt(ax * ax + ay * ay);
        const float px = u - baseU, py = d - 78.f;
        const float sAlong = (px * ax + py * ay) / (L * L);
        const float q = (px * ay - py * ax) / L;
        if (sAlong <= 0.f || sAlong >= 1.f) return 0.f;
        const float w = 10.f * std::pow(std::sin(kPi * sAlong), 0.8f) * (1.f - 0.35f * sAlong);
        const float x = q / std::max(w, 0.01f);
        if (std::abs(x) >= 1.f) return 0.f;
        // Rounded across, a groove down the middle, highest near the base.
        const float body = std::sqrt(1.f - x * x) * (1.f - 0.3f * sAlong);
        return body * (8.f - 2.f * smoothstep(0.25f, 0.f, std::abs(x)));
    };
    const float u = cell(t, period, 4);
    float v = 0.f;
    for (float shift : {-len, 0.f, len}) {  // leaves reach into the neighbouring repeats
        v = std::max(v, leaf(u + shift, -10.f, 12.f, 34.f));
        v = std::max(v, leaf(u + shift, 6.f, 28.f, 122.f));
    }
    const float stem = 3.f * smoothstep(4.f, 0.f, std::abs(d - 78.f));
    return std::max(v, stem) + 1.5f * std::sin(kPi * (d - 26.f) / 104.f);
}

FrameStyle florentine() {
    // A carved laurel band on a wide flat, the gold rubbed through to red bole and white gesso
    // on everything that stands out.
    FrameStyle s;
    s.group = "Gilded";
    s.fileStem = "Florentine";
    s.width = 180;
    s.period = 128;
    const int P = s.period;
    auto h = [P](float d, float t) {
        if (d < 26) return profile(d, {{0, 3}, {5, 12}, {26, 14}}) + 0.6f * roll(d, 14, 9);
        if (d < 130) return 9.f + laurel(d, t, P);
        if (d < 146) return profile(d, {{130, 9}, {138, 11}, {146, 6}});
        return profile(d, {{146, 6}, {168, 4}, {174, 5}, {180, 0}});
    };
    s.height = h;
    s.material = [h, P](float d, float t) {
        const float ht = h(d, t);
        Material m = burnishedGold(goldColor(d, t, P, ht, 1701u), ht, 16.f);
        // Worn gilt: bole then gesso where it stands proud and the rubbing is strong.
        const float rub = fbm(phase(t, P, 8), d / 5.f, 8, 4, 1703);  // fine flecks, not blots
        const float proud = smoothstep(14.f, 19.f, ht) + 0.6f * smoothstep(136.f, 138.f, d) * smoothstep(142.f, 140.f, d);
        const float through = clamp01(proud * 0.8f + rub * 0.7f - 0.7f);
        const Vec3 bole = rgb(150, 66, 42), gesso = rgb(226, 216, 192);
        if (through > 0) {
            const Vec3 under = mix(bole, gesso, smoothstep(0.25f, 0.45f, through));
            const float k = 0.8f * smoothstep(0.0f, 0.12f, through);
            m.albedo = mix(m.albedo, under, k);
            m.specular *= 1.f - 0.8f * k;
        }
        if (ht < 11.f && d >= 26 && d < 130) m.albedo = m.albedo * 0.6f;  // grime in the ground
        m.alpha = lipAlpha(d, 180, 6);
        if (d > 174) m.albedo = m.albedo * 0.7f;
        return m;
    };
    return s;
}

FrameStyle silver() {
    // Silver leaf on a reverse profile (rising towards the picture), a twisted rope at the
    // sight edge, tarnished warm grey in the hollows.
    FrameStyle s;
    s.group = "Gilded";
    s.fileStem = "Silver";
    s.width = 150;
    s.period = 96;
    const int P = s.period;
    auto h = [P](float d, float t) {
        if (d < 14) return profile(d, {{0, 2}, {5, 8}, {14, 7}});
        if (d < 90) return cove(d, 14, 90, 7, 18);
        if (d < 118) {
            // Rope: diagonal strands, eight to a piece.
            const float r = roll(d, 104, 14);
            const float twist = std::sin(2 * kPi * (phase(t, P, 8) + (d - 104) / 18.f));
            return 12.f + 0.6f * r + 1.6f * twist * (r / 14.f);
        }
        return profile(d, {{118, 10}, {124, 6}, {140, 5}, {146, 3}, {150, 0}});
    };
    s.height = h;
    s.material = [h, P](float d, float t) {
        const float ht = h(d, t);
        Material m;
        const float wear = 0.5f + 0.5f * fbm(phase(t, P, 3), d / 20.f, 3, 4, 1801);
        const Vec3 leaf = rgb(186, 188, 186), tarnish = rgb(84, 78, 66);
        m.albedo = mix(tarnish, leaf, clamp01(0.15f + ht / 26.f + 0.5f * (wear - 0.5f)));
        // Leaf squares: faint lines where the sheets overlap.
        if (d >= 14 && d < 90 && std::abs(cell(t, P, 2)) > 23.4f) m.albedo = m.albedo * 0.95f;
        m.specular = 0.7f;
        m.shininess = 22.f;
        m.specColor = rgb(236, 238, 240);
        m.alpha = lipAlpha(d, 150, 6);
        if (d > 146) m.albedo = m.albedo * 0.7f;
        return m;
    };
    return s;
}

} // namespace

std::vector<FrameStyle> carvedStyles() {
    return {cherry(), barnwood(), distressed(), limed(), sage(), louis(), florentine(), silver()};
}

} // namespace framegen
