// Noise, shading and the cutting of a frame style into its eight pieces and a thumbnail.
#include "framegen.h"

#include <algorithm>

namespace framegen {

namespace {

// Mixes the seed and both coordinates with multiplies and xors, then runs xor-shift and multiply
// rounds so neighbouring lattice points get unrelated 32-bit values. Equal inputs always give
// equal output, so a point of the frame gets the same noise in a piece and in the thumbnail.
uint32_t hash3(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Keeps the top 24 bits (0 .. 16777215) and scales them into [-1, 1): a hash of 0 gives -1, the
// largest gives 16777215 × 2 / 16777216 - 1, just under 1.
float lattice(int32_t x, int32_t y, uint32_t seed) {
    return float(hash3(x, y, seed) >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

// A modulo that never goes negative, since C++ % keeps the sign of i: wrap(-1, 8) gives -1 + 8 =
// 7. A period of zero or less leaves the axis unbounded.
int wrap(int i, int period) {
    if (period <= 0) return i;
    const int m = i % period;
    return m < 0 ? m + period : m;
}

uint8_t toByte(float v) { return uint8_t(std::lround(clamp01(v) * 255.f)); }

} // namespace

// Bilinear blend of the four lattice values around (u, v) with eased weights. Only u wraps, so the
// noise repeats every periodU cells along a side while v runs on.
float valueNoise(float u, float v, int periodU, uint32_t seed) {
    const float fu = std::floor(u), fv = std::floor(v);
    const int iu = int(fu), iv = int(fv);
    float du = u - fu, dv = v - fv;
    // The ease 3du² - 2du³ has zero slope at both cell edges, so no creases show at lattice lines;
    // du = 0.25 gives 0.0625 × 2.5 = 0.15625.
    du = du * du * (3 - 2 * du);
    dv = dv * dv * (3 - 2 * dv);
    // With periodU 4 and iu 3, u1 = wrap(4, 4) = 0, so the last cell blends back into the first
    // and the pattern tiles.
    const int u0 = wrap(iu, periodU), u1 = wrap(iu + 1, periodU);
    const float a = lattice(u0, iv, seed), b = lattice(u1, iv, seed);
    const float c = lattice(u0, iv + 1, seed), d = lattice(u1, iv + 1, seed);
    return (a + (b - a) * du) + ((c + (d - c) * du) - (a + (b - a) * du)) * dv;
}

// Each octave doubles the frequency, halves the weight and doubles periodU, so every octave still
// repeats at the same distance along u. Dividing by the summed weights keeps the result in [-1,
// 1); three octaves give norm 1 + 0.5 + 0.25 = 1.75.
float fbm(float u, float v, int periodU, int octaves, uint32_t seed) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * valueNoise(u, v, periodU, seed + uint32_t(o) * 7919u);
        norm += amp;
        amp *= 0.5f;
        u *= 2;
        v *= 2;
        periodU *= 2;
    }
    return sum / norm;
}

// The normal comes from finite-difference slopes of style.height; diffuse is Lambert, the
// highlight either Blinn-Phong or a grooved lobe, and reflective materials also mirror a fixed
// studio. Colour is clamped to 0..1 and the material's alpha passed through.
Shaded shadeFramePoint(const FrameStyle& style, Side side, float d, float t) {
    // Light from the upper left, a little above the picture plane.
    static const float lx = -0.55f, ly = -0.75f, lz = 0.95f;
    static const float ln = std::sqrt(lx * lx + ly * ly + lz * lz);
    static const float Lx = lx / ln, Ly = ly / ln, Lz = lz / ln;
    // H is the half vector between L and the view direction (0, 0, 1), which is why 1 is added to
    // Lz.
    static const float hn = std::sqrt(Lx * Lx + Ly * Ly + (Lz + 1) * (Lz + 1));
    static const float Hx = Lx / hn, Hy = Ly / hn, Hz = (Lz + 1) / hn;

    const float e = 0.5f;
    // Central differences over one pixel (±0.5) give dh/dd and dh/dt.
    const float hd = (style.height(d + e, t) - style.height(d - e, t)) / (2 * e);
    const float ht = (style.height(d, t + e) - style.height(d, t - e)) / (2 * e);
    // The cross-section runs inwards; turn its slopes into image x / y slopes for this side.
    float hx = 0, hy = 0;
    // On the top side d grows down the image and t to the right; on the right side d grows
    // leftwards and on the bottom upwards, hence the negated hd.
    switch (side) {
    case Side::Top: hx = ht; hy = hd; break;
    case Side::Left: hx = hd; hy = ht; break;
    case Side::Right: hx = -hd; hy = ht; break;
    case Side::Bottom: hx = ht; hy = -hd; break;
    }
    const float nn = std::sqrt(hx * hx + hy * hy + 1);
    const float nx = -hx / nn, ny = -hy / nn, nz = 1 / nn;
    const float ndotl = std::max(0.f, nx * Lx + ny * Ly + nz * Lz);
    // A flat normal gives n·L = Lz, so dividing by Lz makes diffuse 1 there; faces turned towards
    // the light exceed 1 and are clamped at the end.
    const float diffuse = ndotl / Lz;  // 1 on a flat face
    const float ndoth = std::max(0.f, nx * Hx + ny * Hy + nz * Hz);

    const Material m = style.material(d, t);
    float spec;
    if (m.brushSpread > 0) {
        // Grooves along the side scatter light across them: a narrow lobe along the length,
        // a wide one across it (Ward's anisotropic highlight).
        const bool alongX = side == Side::Top || side == Side::Bottom;
        // Starts the groove direction along the side's length, removes its component along the
        // normal and normalises it so T lies in the surface; B = n × T runs across the grooves.
        const float tx0 = alongX ? 1.f : 0.f, ty0 = alongX ? 0.f : 1.f;
        const float tn = tx0 * nx + ty0 * ny;
        float Tx = tx0 - tn * nx, Ty = ty0 - tn * ny, Tz = -tn * nz;
        const float tl = std::sqrt(Tx * Tx + Ty * Ty + Tz * Tz);
        Tx /= tl, Ty /= tl, Tz /= tl;
        const float Bx = ny * Tz - nz * Ty, By = nz * Tx - nx * Tz, Bz = nx * Ty - ny * Tx;
        const float hT = Hx * Tx + Hy * Ty + Hz * Tz, hB = Hx * Bx + Hy * By + Hz * Bz;
        // Floored at 0.05 so the exponent stays finite when the half vector grazes the surface.
        const float hN = std::max(ndoth, 0.05f);
        const float along = 0.3f, across = m.brushSpread;
        spec = m.specular * std::exp(-(hT * hT / (along * along) + hB * hB / (across * across)) / (hN * hN));
    } else {
        spec = m.specular * std::pow(ndoth, m.shininess);
    }
    // 30% ambient plus 70% diffuse: a flat face shows its full albedo, a face turned away keeps
    // 30%.
    Vec3 c = m.albedo * (0.30f + 0.70f * diffuse) + m.specColor * spec;
    if (m.reflect > 0) {
        // A studio mirrored in polished metal: bright softbox up and to the left, pale wall
        // behind the viewer, dark floor below. R is the view ray (straight down) reflected.
        const float rx = 2 * nz * nx, ry = 2 * nz * ny, rz = 2 * nz * nz - 1;
        const float box = std::max(0.f, rx * Lx + ry * Ly + rz * Lz);
        const float up = -ry;  // towards the top of the picture
        // Base 0.55, up to 0.35 more for rays tilted up, plus a sharp softbox peak from box⁸; the
        // next line darkens downward rays by up to 65%.
        float env = 0.55f + 0.35f * smoothstep(-0.6f, 0.5f, up) + 1.1f * std::pow(box, 8.f);
        env *= 1.f - 0.65f * smoothstep(0.15f, 0.7f, -up);
        c = mix(c, m.specColor * env, m.reflect);
    }
    return {Vec3{clamp01(c.r), clamp01(c.g), clamp01(c.b)}, m.alpha};
}

namespace {

// One frame point chosen by position inside a piece: which side it belongs to (the mitre is
// the diagonal where two sides' distances are equal) and its d / t.
struct Pick {
    Side side;
    // d is the distance in from that side's outer edge; t is the position along it, negative for
    // some corner points so it runs on into the neighbouring edge piece.
    float d, t;
    bool seam;  // on the mitre join
};

enum class PieceKind { C01, E02, C03, E04, E06, C07, E08, C09 };

// Edge pieces belong to one side; corner pieces compare the two sides' distances.
Pick pickPoint(PieceKind kind, float x, float y, float W) {
    // The nearer side wins, b on a tie; seam marks points whose distances differ by under 0.9 px,
    // a thin band along the diagonal. In C01 with W = 140, (10, 30) gives Top, d = 10, t = 10 -
    // 140 = -130.
    auto corner = [&](Side a, float da, float ta, Side b, float db, float tb) {
        const bool seam = std::abs(da - db) < 0.9f;
        return da < db ? Pick{a, da, ta, seam} : Pick{b, db, tb, seam};
    };
    switch (kind) {
    // t = x - W puts t = 0 on the corner's inner edge, where E02 starts at t = x = 0, so the
    // pattern runs on unbroken; y - W does the same for E04.
    case PieceKind::C01: return corner(Side::Top, y, x - W, Side::Left, x, y - W);
    case PieceKind::E02: return {Side::Top, y, x, false};
    case PieceKind::C03: return corner(Side::Top, y, x, Side::Right, W - x, y - W);
    case PieceKind::E04: return {Side::Left, x, y, false};
    case PieceKind::E06: return {Side::Right, W - x, y, false};
    case PieceKind::C07: return corner(Side::Left, x, y, Side::Bottom, W - y, x - W);
    case PieceKind::E08: return {Side::Bottom, W - y, x, false};
    case PieceKind::C09: return corner(Side::Right, W - x, y, Side::Bottom, W - y, x);
    }
    return {Side::Top, y, x, false};
}

// Takes kSub × kSub samples per pixel at sub-grid centres (with 3: offsets 1/6, 1/2, 5/6) and
// stores the alpha-weighted mean colour with the mean alpha.
mw::Image renderPiece(const FrameStyle& style, PieceKind kind, int w, int h) {
    const int kSub = style.samples;
    mw::Image img(w, h, true, mw::Rgba{0, 0, 0, 0});
    const float W = float(style.width);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Vec3 acc;
            float accA = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const float fx = x + (sx + 0.5f) / kSub, fy = y + (sy + 0.5f) / kSub;
                    const Pick p = pickPoint(kind, fx, fy, W);
                    Shaded s = shadeFramePoint(style, p.side, p.d, p.t);
                    // The join of two mitred lengths shows as a fine dark line.
                    if (p.seam) s.color = s.color * 0.55f;
                    acc = acc + s.color * s.alpha;
                    accA += s.alpha;
                }
            }
            const float n = float(kSub * kSub);
            // Dividing by the summed alpha undoes the weighting, so faded lip samples do not
            // darken the colour; a pixel with no coverage stays black with alpha 0.
            const Vec3 c = accA > 0 ? acc * (1.f / accA) : Vec3{};
            img.setPixel(x, y, mw::Rgba{toByte(c.r), toByte(c.g), toByte(c.b), toByte(accA / n)});
        }
    }
    return img;
}

} // namespace

// Corners are W × W, top and bottom edges P × W, left and right edges W × P, in PieceKind order.
std::vector<mw::Image> renderPieces(const FrameStyle& style) {
    const int W = style.width, P = style.period;
    std::vector<mw::Image> pieces;
    pieces.push_back(renderPiece(style, PieceKind::C01, W, W));
    pieces.push_back(renderPiece(style, PieceKind::E02, P, W));
    pieces.push_back(renderPiece(style, PieceKind::C03, W, W));
    pieces.push_back(renderPiece(style, PieceKind::E04, W, P));
    pieces.push_back(renderPiece(style, PieceKind::E06, W, P));
    pieces.push_back(renderPiece(style, PieceKind::C07, W, W));
    pieces.push_back(renderPiece(style, PieceKind::E08, P, W));
    pieces.push_back(renderPiece(style, PieceKind::C09, W, W));
    return pieces;
}

// 2 × 2 box filter; an odd last row or column is dropped. Colour is alpha-weighted so transparent
// pixels lend none, with a plain mean when all four are transparent. One pixel r = 200, a = 255
// and three with a = 0 give r = 200, alpha (255 + 2) / 4 = 64.
mw::Image halve(const mw::Image& src) {
    const int w = src.width() / 2, h = src.height() / 2;
    mw::Image out(w, h, src.hasAlpha(), mw::Rgba{0, 0, 0, 0});
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum[3] = {0, 0, 0}, plain[3] = {0, 0, 0}, a = 0;
            for (int k = 0; k < 4; ++k) {
                // k & 1 picks the column, k >> 1 the row: k = 0..3 visit (0,0), (1,0), (0,1),
                // (1,1).
                const mw::Rgba p = src.pixel(2 * x + (k & 1), 2 * y + (k >> 1));
                sum[0] += p.r * p.a;
                sum[1] += p.g * p.a;
                sum[2] += p.b * p.a;
                plain[0] += p.r;
                plain[1] += p.g;
                plain[2] += p.b;
                a += p.a;
            }
            mw::Rgba o;
            uint8_t* ch[3] = {&o.r, &o.g, &o.b};
            for (int c = 0; c < 3; ++c)
                *ch[c] = uint8_t(a > 0 ? (sum[c] + a / 2) / a : (plain[c] + 2) / 4);
            o.a = uint8_t((a + 2) / 4);
            out.setPixel(x, y, o);
        }
    }
    return out;
}

// Each of 8 × 8 samples takes the nearest border, earlier sides winning ties, so corners split on
// the diagonal without a seam line.
mw::Image renderThumbnail(const FrameStyle& style, int size) {
    // The frame drawn small enough to leave room for the picture, the same for every frame
    // group so thumbnails compare at a glance.
    const float frameW = 6.f + 0.055f * float(style.width);
    const float k = float(style.width) / frameW;
    // The landscape is 1.5 × size wide; reading from x + size/4 takes its middle.
    const mw::Image photo = renderLandscape(size * 3 / 2, size);
    const int photoX = size / 4;
    constexpr int kSub = 8;
    mw::Image out(size, size, false);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const mw::Rgba ph = photo.pixel(x + photoX, y);
            const Vec3 photoC = rgb(ph.r, ph.g, ph.b);
            Vec3 acc;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const float fx = x + (sx + 0.5f) / kSub, fy = y + (sy + 0.5f) / kSub;
                    const float dists[4] = {fy, fx, size - fx, size - fy};
                    const Side sides[4] = {Side::Top, Side::Left, Side::Right, Side::Bottom};
                    int best = 0;
                    for (int i = 1; i < 4; ++i)
                        if (dists[i] < dists[best]) best = i;
                    Vec3 c = photoC;
                    if (dists[best] < frameW) {
                        const float along = (best == 0 || best == 3) ? fx : fy;
                        const Shaded s = shadeFramePoint(style, sides[best], dists[best] * k, along * k);
                        // Blending by alpha lets the faded lip show the photo beneath.
                        c = mix(photoC, s.color, s.alpha);
                    }
                    acc = acc + c;
                }
            }
            acc = acc * (1.f / (kSub * kSub));
            out.setPixel(x, y, mw::Rgba{toByte(acc.r), toByte(acc.g), toByte(acc.b), 255});
        }
    }
    return out;
}

} // namespace framegen
