// Output planning of mountwell-frame for 1,000 to 100,000 photo names: every output checked against
// every input and every earlier output must stay linear (one key per path in a hash set).
#include "cli/batch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// 100,000 empty photo files in a temporary folder, removed when the benchmark ends.
struct PhotoFolder {
    fs::path dir;
    std::vector<std::string> photos;
    explicit PhotoFolder(int count) {
        dir = fs::temp_directory_path() / ("mw_plan_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        photos.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            photos.push_back((dir / ("photo" + std::to_string(i) + ".jpg")).string());
            std::ofstream(photos.back()).put('x');
        }
    }
    ~PhotoFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const PhotoFolder& folder() {
    static const PhotoFolder f(100000);
    return f;
}

std::vector<std::string> first(size_t count) {
    const auto& all = folder().photos;
    return {all.begin(), all.begin() + std::ptrdiff_t(std::min(count, all.size()))};
}

// Outputs beside the photos: none exists yet.
void BM_PlanBesidePhotos(benchmark::State& state) {
    const std::vector<std::string> photos = first(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(mw::cli::planOutputs(photos, "", true));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PlanBesidePhotos)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Outputs into a folder that does not exist yet.
void BM_PlanIntoNewFolder(benchmark::State& state) {
    const std::vector<std::string> photos = first(size_t(state.range(0)));
    const std::string out = (folder().dir / "out").string() + "/";
    for (auto _ : state) benchmark::DoNotOptimize(mw::cli::planOutputs(photos, out, true));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PlanIntoNewFolder)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
