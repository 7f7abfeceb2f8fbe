// Making a library frame from a 3000 x 2000 picture of a whole frame: the whole command (border,
// pieces, both DPI sets, thumbnail, files) and the slicing alone, which a dialog's preview runs.
#include "framelib/frame_maker.h"
#include "framelib/frame_pictures.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using mwtest::Moulding;

// Both pictures are drawn once, on the first call, as static locals shared by every benchmark, so
// drawing is never timed.
const mw::Image& picture(Moulding m)
{
    static const mw::Image wood = mwtest::drawFramePicture(3000, 2000, 200, Moulding::Wood, true);
    static const mw::Image beads = mwtest::drawFramePicture(3000, 2000, 200, Moulding::Beads, false);
    return m == Moulding::Wood ? wood : beads;
}

void BM_MakeFrame(benchmark::State& state, Moulding m)
{
    const mw::Image& pic = picture(m);
    // The folder name carries the process id. It is cleared before the loop and again after it,
    // and replace is set so that each iteration overwrites the frame the previous one wrote.
    const fs::path root = fs::temp_directory_path() / ("mw_frame_maker_bench_" + std::to_string(::getpid()));
    fs::remove_all(root);
    mw::NewFrameRequest request;
    request.group = "Bench";
    request.name = "Made";
    request.inset = 20;
    request.replace = true;
    for (auto _ : state) {
        const mw::Status st = mw::writeNewFrame(QString::fromStdString(root.string()), pic, request);
        // A failed write throws with the status's reason, which ends the benchmark instead of
        // timing failures.
        if (!st)
            throw std::runtime_error(st.reason());
    }
    fs::remove_all(root);
}
BENCHMARK_CAPTURE(BM_MakeFrame, wood_3000x2000, Moulding::Wood)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_MakeFrame, beads_3000x2000, Moulding::Beads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindBorderAndSlice(benchmark::State& state, Moulding m)
{
    const mw::Image& pic = picture(m);
    for (auto _ : state) {
        const mw::Result<int> border = mw::findFrameBorder(pic);
        const mw::Result<mw::FramePieceSet> set = mw::sliceFramePicture(pic, *border);
        // Using the first piece's data keeps the compiler from dropping the slicing as unused
        // work.
        benchmark::DoNotOptimize(set->pieces[0].data());
    }
}
BENCHMARK_CAPTURE(BM_FindBorderAndSlice, wood_3000x2000, Moulding::Wood)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FindBorderAndSlice, beads_3000x2000, Moulding::Beads)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
