#!/usr/bin/env bash
# Builds the fuzz targets and runs every one of them for the given number of
# seconds (default 30), all in parallel, then prints per target: executions,
# final coverage and the crashes found. Exits non-zero when any target found
# a crash, a leak, a time-out or an out-of-memory input.
#   fuzz/run.sh [seconds] [target ...]
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bmp gif jpg pcd pcx png psd tga tif)

build=build/fuzz
if [ ! -f $build/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S fuzz -B $build -G Ninja >/dev/null || exit 1
fi
cmake --build $build -j "$(nproc)" >/dev/null || { cmake --build $build; exit 1; }

work=$build/runs
mkdir -p "$work"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export QT_QPA_PLATFORM=offscreen
export MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1

pids=()
for t in "${targets[@]}"; do
  corpus=$work/corpus-$t
  mkdir -p "$corpus" "$work/crashes-$t"
  # Seeds: the samples and the damaged fixtures of that kind.
  find samples tests/fixtures -type f -iname "*.$t" -exec cp -n {} "$corpus/" \; 2>/dev/null
  dict=()
  [ -f fuzz/$t.dict ] && dict=(-dict=fuzz/$t.dict)
  ( $build/fuzz_$t "$corpus" "${dict[@]}" -max_total_time="$seconds" -timeout=2 -rss_limit_mb=2560 \
      -malloc_limit_mb=2048 -max_len=262144 -artifact_prefix="$work/crashes-$t/" -print_final_stats=1 \
      >"$work/log-$t.txt" 2>&1 ) &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

status=0
printf '%-6s %14s %10s %8s\n' target executions coverage crashes
for t in "${targets[@]}"; do
  log=$work/log-$t.txt
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+')
  crashes=$(find "$work/crashes-$t" -type f | wc -l)
  printf '%-6s %14s %10s %8s\n' "$t" "${execs:-?}" "${cov:-?}" "$crashes"
  if [ "$crashes" -gt 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    status=1
    echo "--- $t: see $log and $work/crashes-$t/" >&2
    grep -m5 -E 'ERROR|runtime error|SUMMARY' "$log" >&2
  fi
done
exit $status
