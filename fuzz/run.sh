#!/usr/bin/env bash
# Builds the fuzz targets and runs every one of them for the given number of
# seconds (default 30), all in parallel, then prints per target: executions,
# final coverage and the crashes found. Exits non-zero when any target found
# a crash, a leak, a time-out or an out-of-memory input.
#   fuzz/run.sh [seconds] [target ...]
# Environment:
#   FUZZ_BUILD=dir      where the targets are built (build/fuzz); a long run
#                       gets a build of its own, so that rebuilding the
#                       targets meanwhile does not change the running ones
#   FUZZ_WORK=dir       where corpora, logs and crashes go ($FUZZ_BUILD/runs)
#   FUZZ_KEEP_GOING=1   for long runs: a target goes on after a crash, a
#                       time-out or an out-of-memory input (libFuzzer's fork
#                       mode); every one of them is still saved and counted
#   FUZZ_JOBS=n         parallel jobs per target in that mode (1)
# Coverage counts the edges of the program's own decoding code (the libraries
# are the system's, not instrumented).
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bmp gif jpg pcd pcx png psd tga tif sandbox)

build=${FUZZ_BUILD:-build/fuzz}
if [ ! -f $build/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S fuzz -B $build -G Ninja >/dev/null || exit 1
fi
cmake --build $build -j "${FUZZ_BUILD_JOBS:-4}" >/dev/null || { cmake --build $build -j1; exit 1; }

work=${FUZZ_WORK:-$build/runs}
mkdir -p "$work"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export QT_QPA_PLATFORM=offscreen
export MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1

# No single allocation beyond what the largest allowed picture needs
# (MaxDecodePixels at 4 bytes a pixel, 1526 MiB), and a time-out of 2 s for
# one input (both loads of it).
limits=(-timeout=2 -rss_limit_mb=2048 -malloc_limit_mb=1600)
mode=()
[ "${FUZZ_KEEP_GOING:-0}" = 1 ] && mode=(-fork="${FUZZ_JOBS:-1}" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)

pids=()
for t in "${targets[@]}"; do
  corpus=$work/corpus-$t
  rm -rf "$work/crashes-$t"
  mkdir -p "$corpus" "$work/crashes-$t"
  # Seeds: the samples, the damaged fixtures and the regression files of that
  # kind, the seeds kept here, and small pictures made now (not the dense
  # white pages of the fixtures: slow to decode, and nothing to find in them).
  # The sandbox's target takes pictures of every kind.
  kinds=("$t")
  [ "$t" = sandbox ] && kinds=(bmp gif jpg pcd pcx png psd tga tif)
  for k in "${kinds[@]}"; do
    find samples tests/fixtures fuzz/seeds -type f -iname "*.$k" -not -path '*/dense/*' \
      -exec cp -n {} "$corpus/" \; 2>/dev/null
    bash fuzz/make-seeds.sh "$k" "$corpus"
  done
  dict=()
  [ -f fuzz/$t.dict ] && dict=(-dict=fuzz/$t.dict)
  maxlen=262144
  [ "$t" = pcd ] && maxlen=800000 # a Photo CD file holds its 768 x 512 picture
  ( exec $build/fuzz_$t "$corpus" "${dict[@]}" "${mode[@]}" "${limits[@]}" -max_total_time="$seconds" \
      -max_len=$maxlen -artifact_prefix="$work/crashes-$t/" -print_final_stats=1 \
      >"$work/log-$t.txt" 2>&1 ) &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

status=0
printf '%-6s %14s %10s %10s %8s  %s\n' target executions coverage features faults kinds
for t in "${targets[@]}"; do
  log=$work/log-$t.txt
  # Plain mode prints "#N <event> cov: C ft: F ...", fork mode "#N: cov: C ft: F ...".
  last=$(grep -E '^#[0-9]+:?[[:space:]].*cov: [0-9]+' "$log" | tail -1)
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  [ -n "$execs" ] || execs=$(grep -oE '^#[0-9]+' <<<"$last" | tr -d '#')
  cov=$(grep -oE 'cov: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
  ft=$(grep -oE 'ft: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
  faults=$(find "$work/crashes-$t" -type f | wc -l)
  kinds=$(find "$work/crashes-$t" -type f -printf '%f\n' | sed 's/-.*//' | sort | uniq -c | awk '{printf "%s%s %s", s, $1, $2; s=", "}')
  printf '%-6s %14s %10s %10s %8s  %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$faults" "$kinds"
  if [ "$faults" -gt 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    status=1
    echo "--- $t: see $log and $work/crashes-$t/" >&2
    grep -m5 -E 'ERROR|runtime error|SUMMARY' "$log" >&2
  fi
done
echo "(coverage and features: libFuzzer's counts over the program's own decoding code, the libraries"
echo " being the system's and not instrumented; faults: the inputs kept in $work/crashes-<target>/)"
exit $status
