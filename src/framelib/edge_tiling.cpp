#include "framelib/edge_tiling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace mw {

namespace {

// Mean squared byte step at or under which a tile reproduces its side at about 40 dB.
constexpr double kReproducedMse = 6.5;

// The strip with its colour premultiplied by alpha, so a transparent pixel's colour, which no
// one sees, does not count.
std::vector<uint8_t> premultiplied(const Image& strip)
{
    std::vector<uint8_t> v(strip.byteCount());
    const uint8_t* s = strip.data();
    for (size_t i = 0; i < v.size(); i += 4) {
        const unsigned a = s[i + 3];
        for (int c = 0; c < 3; ++c)
            v[i + size_t(c)] = uint8_t((s[i + size_t(c)] * a + 127) / 255);
        v[i + 3] = uint8_t(a);
    }
    return v;
}

uint64_t sumSquares(const uint8_t* a, const uint8_t* b, size_t n)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const int d = int(a[i]) - int(b[i]);
        sum += uint64_t(d * d);
    }
    return sum;
}

struct StripData {
    std::vector<uint8_t> bytes;
    size_t rowBytes;
    int rows;
    const uint8_t* row(int i) const { return bytes.data() + size_t(i) * rowBytes; }
};

// Whether every row i >= length of both strips matches row i mod length within `mse`.
bool repeatsAfter(const StripData* strips, int length, double mse)
{
    const double count = 2.0 * double(strips[0].rows - length) * double(strips[0].rowBytes);
    const double allowance = mse * count;
    uint64_t sum = 0;
    for (int k = 0; k < 2; ++k)
        for (int i = length; i < strips[k].rows; ++i) {
            sum += sumSquares(strips[k].row(i), strips[k].row(i % length), strips[k].rowBytes);
            if (double(sum) > allowance)
                return false;
        }
    return true;
}

// A few depth bands of premultiplied brightness and alpha per row: cheap enough to correlate
// at every lag.
std::vector<float> profile(const StripData& s, int depth, int bands)
{
    std::vector<float> p(size_t(s.rows) * size_t(bands) * 2, 0.0f);
    for (int i = 0; i < s.rows; ++i) {
        const uint8_t* r = s.row(i);
        float* out = p.data() + size_t(i) * size_t(bands) * 2;
        for (int d = 0; d < depth; ++d) {
            const int b = d * bands / depth;
            const uint8_t* px = r + size_t(d) * 4;
            out[2 * b] += 0.299f * px[0] + 0.587f * px[1] + 0.114f * px[2];
            out[2 * b + 1] += px[3];
        }
        for (int b = 0; b < bands; ++b) {
            const int n = (b + 1) * depth / bands - b * depth / bands;
            out[2 * b] /= float(std::max(1, n));
            out[2 * b + 1] /= float(std::max(1, n));
        }
    }
    return p;
}

// Whether the profile of both strips has a clear period: its mean squared difference at some
// lag from kMinEdgeTile on dips to a quarter of that between neighbouring rows.
bool hasClearPeriod(const StripData* strips, int depth)
{
    const int rows = strips[0].rows;
    const int maxLag = std::min(rows / 2, 512);
    if (maxLag < kMinEdgeTile)
        return false;
    const int bands = std::min(depth, 8);
    const size_t width = size_t(bands) * 2;
    std::vector<float> p[2] = {profile(strips[0], depth, bands), profile(strips[1], depth, bands)};
    auto lagMse = [&](int lag) {
        double sum = 0;
        for (const auto& v : p)
            for (size_t i = 0; i + size_t(lag) * width < v.size(); ++i) {
                const double d = double(v[i]) - double(v[i + size_t(lag) * width]);
                sum += d * d;
            }
        return sum / (2.0 * double(rows - lag) * double(width));
    };
    const double neighbour = lagMse(1);
    if (neighbour <= 1.0)
        return false;  // flat along the side: any tile will do
    for (int lag = kMinEdgeTile; lag <= maxLag; ++lag)
        if (lagMse(lag) <= 0.25 * neighbour)
            return true;
    return false;
}

} // namespace

double meanRowStep(const Image& img, int a, int b)
{
    const uint8_t* ra = img.row(a);
    const uint8_t* rb = img.row(b);
    uint64_t sum = 0;
    for (size_t i = 0; i < img.stride(); ++i)
        sum += uint64_t(std::abs(int(ra[i]) - int(rb[i])));
    return double(sum) / double(img.stride());
}

EdgeTiling chooseEdgeTiling(const Image& stripA, const Image& stripB)
{
    if (stripA.isEmpty() || stripA.width() != stripB.width() || stripA.height() != stripB.height())
        throw std::logic_error("chooseEdgeTiling: the strips of opposite sides must have one non-empty size");
    const int span = stripA.height();
    const int depth = stripA.width();
    const StripData strips[2] = {{premultiplied(stripA), stripA.stride(), span},
                                 {premultiplied(stripB), stripB.stride(), span}};

    std::vector<int> divisors;
    for (int d = 1; d <= span; ++d)
        if (span % d == 0 && (d >= kMinEdgeTile || d == span))
            divisors.push_back(d);

    double neighbour = 0;
    if (span > 1) {
        uint64_t sum = 0;
        for (const auto& s : strips)
            for (int i = 0; i + 1 < span; ++i)
                sum += sumSquares(s.row(i), s.row(i + 1), s.rowBytes);
        neighbour = double(sum) / (2.0 * double(span - 1) * double(strips[0].rowBytes));
    }
    const double allowed = std::max(kReproducedMse, 0.25 * neighbour);
    for (int length : divisors)
        if (2 * length <= span && repeatsAfter(strips, length, allowed))
            return {length, true};

    if (hasClearPeriod(strips, depth))
        return {span, true};

    const double preferred = std::clamp(2.0 * depth, 64.0, 512.0);
    int best = span;
    for (int length : divisors)
        if (std::abs(std::log(length / preferred)) < std::abs(std::log(best / preferred)))
            best = length;
    return {best, false};
}

Image cutEdgeTile(const Image& strip, const EdgeTiling& tiling)
{
    const int length = tiling.length;
    if (length <= 0 || length > strip.height())
        throw std::logic_error("cutEdgeTile: the tile length must lie within the strip");
    Image tile(strip.width(), length, true);
    std::memcpy(tile.data(), strip.data(), tile.byteCount());
    const int fade = std::min({length / 4, strip.height() - length, 64});
    if (fade < 2 || length < 3)
        return tile;
    if (tiling.repeats) {
        double inside = 0;
        for (int i = 0; i + 1 < length; ++i)
            inside += meanRowStep(strip, i, i + 1);
        inside /= double(length - 1);
        if (meanRowStep(strip, length - 1, 0) <= 1.2 * inside + 0.5)
            return tile;
    }
    // Row j slides from the row that follows the tile in the picture (which continues its last
    // row) to the tile's own row j; weights on premultiplied colour.
    for (int j = 0; j < fade; ++j) {
        const double w = (j + 0.5) / fade;
        const uint8_t* own = strip.row(j);
        const uint8_t* next = strip.row(length + j);
        uint8_t* out = tile.row(j);
        for (int x = 0; x < strip.width(); ++x) {
            const uint8_t* p = own + size_t(x) * 4;
            const uint8_t* q = next + size_t(x) * 4;
            const double a = w * p[3] + (1 - w) * q[3];
            for (int c = 0; c < 3; ++c) {
                const double v = a > 0 ? (w * p[c] * p[3] + (1 - w) * q[c] * q[3]) / a : w * p[c] + (1 - w) * q[c];
                out[size_t(x) * 4 + size_t(c)] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
            }
            out[size_t(x) * 4 + 3] = uint8_t(std::lround(a));
        }
    }
    return tile;
}

} // namespace mw
