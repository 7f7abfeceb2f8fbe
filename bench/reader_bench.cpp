// The smaller readers on the files they are met with most: a 12-megapixel picture as our own
// writers store it (BMP 24-bit and 8-bit palette, TGA, TIFF, GIF), a lossy WebP and a 256 x 256
// icon. Any change to a reader's decode path is held to these medians.
//   mw_bench --benchmark_filter=Read --benchmark_repetitions=9 --benchmark_report_aggregates_only
#include "imaging/codecs/codec.h"
#include "imaging/image.h"
#include "imaging/image_io.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

mw::Image picture(int w, int h, bool alpha, bool fewColours)
{
    mw::Image img(w, h, alpha);
    uint32_t seed = 77;
    for (int y = 0; y < h; ++y) {
        uint8_t* p = img.row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int((seed >> 24) & 15) - 8;
            auto clamp = [](double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
            if (fewColours) {
                // 200 colours in bands, so the palette writers keep every one exactly.
                const int band = (x / 20 + y / 15) % 200;
                p[0] = uint8_t(band), p[1] = uint8_t(255 - band), p[2] = uint8_t(band * 7);
            } else {
                p[0] = clamp(60 + 150.0 * x / w + 30 * std::sin(y * 0.01) + noise);
                p[1] = clamp(40 + 170.0 * y / h + noise);
                p[2] = clamp(128 + 80.0 * std::sin((x + y) * 0.002) + noise);
            }
            p[3] = alpha ? uint8_t((x + y) & 255) : 255;
        }
    }
    if (fewColours)
        img.setBitsPerPixel(8);
    return img;
}

std::vector<uint8_t> encoded(const mw::Image& img, const char* ext)
{
    std::vector<uint8_t> out;
    if (!mw::encodeImage(img, ext, out))
        std::abort();
    return out;
}

// A 256 x 256 icon with a 32-bit bitmap entry (the PNG entries are the PNG reader's).
std::vector<uint8_t> icon()
{
    const mw::Image img = picture(256, 256, true, false);
    std::vector<uint8_t> bmp = encoded(img, "bmp");
    // The bitmap's info header and pixels, height doubled for the AND mask that follows.
    std::vector<uint8_t> dib(bmp.begin() + 14, bmp.end());
    dib[8] = 0, dib[9] = 2;  // 512 rows
    dib.insert(dib.end(), 256 / 8 * 256, 0);
    std::vector<uint8_t> f = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0};
    const uint32_t size = uint32_t(dib.size()), at = 22;
    for (int i = 0; i < 4; ++i)
        f.push_back(uint8_t(size >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        f.push_back(uint8_t(at >> (8 * i)));
    f.insert(f.end(), dib.begin(), dib.end());
    return f;
}

const std::vector<uint8_t>& sample(const std::string& name)
{
    static std::map<std::string, std::vector<uint8_t>> files;
    auto it = files.find(name);
    if (it != files.end())
        return it->second;
    std::vector<uint8_t> bytes;
    if (name == "bmp24")
        bytes = encoded(picture(kWidth, kHeight, false, false), "bmp");
    else if (name == "bmp8")
        bytes = encoded(picture(kWidth, kHeight, false, true), "bmp");
    else if (name == "tga")
        bytes = encoded(picture(kWidth, kHeight, true, false), "tga");
    else if (name == "tif")
        bytes = encoded(picture(kWidth, kHeight, false, false), "tif");
    else if (name == "gif")
        bytes = encoded(picture(kWidth, kHeight, false, true), "gif");
    else if (name == "webp") {
        mw::codecs::ModernWriteOptions options;
        if (!mw::codecs::encodeWebp(picture(kWidth, kHeight, false, false), bytes, options))
            std::abort();
    } else if (name == "ico")
        bytes = icon();
    return files.emplace(name, std::move(bytes)).first->second;
}

void BM_Read(benchmark::State& state, const char* name, const char* ext)
{
    const std::vector<uint8_t>& file = sample(name);
    for (auto _ : state) {
        mw::Image img;
        if (!mw::decodeImage(file, ext, img)) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(img.data());
    }
}

BENCHMARK_CAPTURE(BM_Read, bmp24_4000x3000, "bmp24", "bmp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Read, bmp8_4000x3000, "bmp8", "bmp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Read, tga32_4000x3000, "tga", "tga")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Read, tiff_rgb_4000x3000, "tif", "tif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Read, gif_4000x3000, "gif", "gif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Read, webp_4000x3000, "webp", "webp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Read, ico32_256x256, "ico", "ico")->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
