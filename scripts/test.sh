#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the release build and its ctest suite (GUI tests offscreen), then the suite again with
#      one worker, with four and without the vector code (MW_TEST_WORKERS, MW_TEST_NO_VECTOR),
#   2. the Slurm recipe on a one-node Slurm of its own (scripts/slurm-stage.sh): an array of 4
#      tasks, one killed with SIGKILL and requeued, every output checked; skipped, saying why,
#      where the daemons cannot run,
#   3. everything but the desktop program, with its tests, under AddressSanitizer +
#      UndefinedBehaviorSanitizer (the batch tool's end-to-end tests run the sanitized tool),
#   4. every test that starts threads (the image layer, the photo workspace, the composition core with the row-by-row
#      framing, the batch tool's tests running the instrumented tool, the image view) under
#      ThreadSanitizer,
#   5. a short, bounded libFuzzer run of every hand-written decoder, the JPEG row reader and the
#      JPEG framing (row by row against the whole picture).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
# Compiler output is cached between builds (ccache); paths inside the tree are hashed relative to
# it, so a fresh clone reuses what an earlier build of the same sources compiled.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS=file_macro,time_macros,include_file_mtime,include_file_ctime
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"
# The split of the row loops and the plain loops must give the same results on any machine.
MW_TEST_WORKERS=1 ctest --test-dir build/release --output-on-failure -j "$jobs"
MW_TEST_WORKERS=4 ctest --test-dir build/release --output-on-failure -j "$jobs"
MW_TEST_NO_VECTOR=1 ctest --test-dir build/release --output-on-failure -j "$jobs"
bash scripts/slurm-stage.sh build/release/bin/mountwell-frame

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMW_BUILD_GUI=OFF -DMW_IMAGING_ONLY=OFF -DMW_BUILD_BENCH=OFF "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake --build build/asan -j "$jobs"
# Leaks inside the system's codec libraries (not ours) are named in the suppressions file.
LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan_suppressions.txt" ctest --test-dir build/asan --output-on-failure -j "$jobs"

# Qt's own libraries are not instrumented; our code and the Qt code inlined into it are.
tsan_tests=(imaging_tests compose_tests cli_tests image_view_tests frame_browser_tests tryon_tests workspace_tests frame_photos_tests)
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMW_BUILD_BENCH=OFF "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" -DCMAKE_C_FLAGS="-fsanitize=thread"
cmake --build build/tsan -j "$jobs" --target "${tsan_tests[@]}" mountwell-frame
for t in "${tsan_tests[@]}"; do
  echo "== ThreadSanitizer: $t"
  QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$PWD/scripts/tsan_suppressions.txt" \
    "build/tsan/bin/$t"
done

if [ -x scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh "${MW_FUZZ_SECONDS:-20}"
fi
