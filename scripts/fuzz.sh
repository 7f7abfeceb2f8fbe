#!/usr/bin/env bash
# Bounded libFuzzer run of every hand-written decoder, the JPEG row reader and the JPEG framing
# (row by row against the whole picture) with clang + libFuzzer, ASan + UBSan.
#   scripts/fuzz.sh [seconds per target, default 20]
# Seeds come from fuzz/corpus/<format>/; what a run discovers goes to build/fuzz/corpus/ and
# crashing inputs to build/fuzz/artifacts/. Exits non-zero when any target finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
build=build/fuzz
targets=(bmp tga pnm pcx dcx wbmp ico gif tiff webp psd raw video heif jxl metadata jpeg_rows framing pdf_page)
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"

launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS=file_macro,time_macros,include_file_mtime,include_file_ctime
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DMW_BUILD_FUZZ=ON -DMW_IMAGING_ONLY=OFF -DMW_BUILD_GUI=OFF -DMW_BUILD_TESTS=OFF -DMW_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzz}"

mkdir -p "$build/artifacts"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan_suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The memory limit sits above what the largest picture any reader accepts (2^28 pixels) needs:
# a HEIF overlay of that size peaks at 1.8 GB without sanitizers. An input that goes past it
# makes a reader allocate more than its picture can need, which is a finding.
failed=()
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  mkdir -p "$work"
  seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds=("fuzz/corpus/$t")
  echo "== fuzzing $t for ${seconds}s"
  if ! "$build/bin/${t}_fuzz" -max_total_time="$seconds" -rss_limit_mb=4096 -max_len=65536 -timeout=30 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/${t}-" "$work" "${seeds[@]}" \
      >"$build/$t.log" 2>&1; then
    failed+=("$t")
    tail -n 40 "$build/$t.log"
  else
    grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$build/$t.log" | tail -n 2 || true
  fi
done

if [ "${#failed[@]}" -ne 0 ]; then
  echo "fuzzing found crashes in: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "fuzzing: no crashes in ${targets[*]}"
