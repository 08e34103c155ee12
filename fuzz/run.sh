#!/usr/bin/env bash
# The decoders' fuzz targets: a fixed check for CI, or a campaign.
#
#   fuzz/run.sh [target ...]
#     The check, the same for the same commit: every target replays its
#     corpus (fuzz/corpus/), the samples, the fixtures and every kept
#     regression input (tests/fixtures/graphics/regressions/), then searches
#     from its corpus and the regressions, from a fixed seed, for a fixed
#     number of inputs. Exits
#     non-zero when any input crashes, leaks, times out or runs out of memory.
#   fuzz/run.sh --campaign HOURS [target ...]
#     A search for new faults with random seeds, all targets at once on every
#     core (libFuzzer's fork mode), going on after a fault, from the corpora
#     and fuzz/campaign-corpus/<target>/. Every fault's input is kept under
#     $FUZZ_WORK/crashes-<target>/; inputs that reach new code are merged into
#     fuzz/campaign-corpus/<target>/ at the end. Fix each fault and keep its
#     input among the regressions.
#
# Both print per target: executions, executions a second, coverage, features
# and faults. Coverage counts the edges of the program's own decoding code:
# the libraries are the system's, not instrumented.
#
# Environment:
#   FUZZ_BUILD=dir    where the targets are built (build/fuzz; a campaign uses
#                     build/fuzz-campaign, so that rebuilding meanwhile does
#                     not change the running targets)
#   FUZZ_WORK=dir     where corpora, logs and crashes go ($FUZZ_BUILD/runs)
#   FUZZ_RUNS=n       inputs of the check's search per target (see below)
#   FUZZ_JOBS=n       a campaign's jobs per target (cores / targets, at least 1)
#   FUZZ_TIMEOUT=s    a campaign's time limit for one input (2 s); more where
#                     the campaign's jobs outnumber the cores
set -uo pipefail
cd "$(dirname "$0")/.."
campaign=0 hours=0
if [ "${1:-}" = --campaign ]; then
  campaign=1 hours=${2:?fuzz/run.sh --campaign HOURS [target ...]}
  shift 2
fi
targets=("$@")
all=(bmp gif jpg pcd pcdsmall pcx png psd tga tif sandbox)
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

default_build=build/fuzz
[ $campaign = 1 ] && default_build=build/fuzz-campaign
build=${FUZZ_BUILD:-$default_build}
if [ ! -f $build/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S fuzz -B $build -G Ninja >/dev/null || exit 1
fi
cmake --build $build -j "${FUZZ_BUILD_JOBS:-4}" >/dev/null || { cmake --build $build -j1; exit 1; }

work=${FUZZ_WORK:-$build/runs}
mkdir -p "$work"
# One narrowly named leak of MagickCore's own is suppressed (scripts/lsan.supp
# says which and why); every other leak is a fault.
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export QT_QPA_PLATFORM=offscreen
export MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1

# No single allocation beyond what the largest allowed picture needs
# (MaxDecodePixels at 4 bytes a pixel, 1526 MiB). A campaign gives one input
# 2 s; the check gives it 20 s, so that a busy machine cannot turn a slow
# input into a failure. The sandbox's target gives it 25 s in both: an input
# may have to wait for a helper to start (about a second under the
# sanitizers, on a busy machine), and a helper that hangs is stopped at its
# own time limit of 10 s, which the target counts as a fault.
timeout=${FUZZ_TIMEOUT:-2}
[ $campaign = 1 ] || timeout=20
limits() { # target
  local t=$timeout
  [ "$1" = sandbox ] && t=25
  echo -timeout=$t -rss_limit_mb=2048 -malloc_limit_mb=1600
}

# The files a target replays: its corpus, the samples, the fixtures and the
# regression inputs of its kind (not the dense white pages of the fixtures:
# slow to decode, and nothing to find in them). The sandbox's target takes
# pictures of every kind.
kinds() {
  case $1 in
  sandbox) echo bmp gif jpg pcd pcx png psd tga tif ;;
  pcdsmall) echo pcd ;;
  *) echo "$1" ;;
  esac
}
replayed() { # target
  for k in $(kinds "$1"); do
    find fuzz/corpus/"$k" -type f 2>/dev/null # named by a campaign's merge, or by make-seeds.sh
    find samples tests/fixtures -type f -iname "*.$k" -not -path '*/dense/*' 2>/dev/null
  done | sort
}
# The files a search starts from: the corpus, small pictures in the variants
# the decoders branch on, and the regression inputs; the samples and the
# fixtures are pictures of hundreds of pixels a side, whose every mutation
# costs a decode of that size.
searched() { # target
  {
    if [ "$1" = sandbox ]; then
      find fuzz/corpus -type f
    else
      find fuzz/corpus/"$1" -type f 2>/dev/null
    fi
    for k in $(kinds "$1"); do
      find tests/fixtures/graphics/regressions -type f -iname "*.$k"
    done
    # A whole Photo CD is 788 KB, too large to keep twice: the sample is the
    # full decode's seed.
    [ "$1" = pcd ] && find samples -type f -iname '*.pcd'
  } | sort
}
# The longest input a search makes: room for the largest seed and a few
# kilobytes of growth. A Photo CD file holds its 768 x 512 base picture
# about 192 KB in, and its 192 x 128 one within the first 45 KB.
maxlen() { # target
  case $1 in
  pcd) echo 800000 ;;
  pcdsmall) echo 49152 ;;
  *) echo 32768 ;;
  esac
}
dict() { local k; k=$(kinds "$1"); [ -f "fuzz/$k.dict" ] && [ "$1" != sandbox ] && echo "-dict=fuzz/$k.dict"; }

pids=()
for t in "${targets[@]}"; do
  corpus=$work/corpus-$t
  rm -rf "$work/crashes-$t" "$corpus" "$work/replay-$t"
  mkdir -p "$corpus" "$work/crashes-$t" "$work/replay-$t"
  searched "$t" | while read -r f; do cp -n "$f" "$corpus/"; done
  # A campaign goes on from where the last ones got to.
  [ $campaign = 1 ] && [ -d fuzz/campaign-corpus/"$t" ] && cp -n fuzz/campaign-corpus/"$t"/* "$corpus/" 2>/dev/null
  replayed "$t" | while read -r f; do cp -n "$f" "$work/replay-$t/"; done
  common=($(dict "$t") $(limits "$t") -artifact_prefix="$work/crashes-$t/" -print_final_stats=1 -reload=0)
  if [ $campaign = 1 ]; then
    jobs=${FUZZ_JOBS:-$(( $(nproc) / ${#targets[@]} ))}
    [ "$jobs" -ge 1 ] || jobs=1
    ( exec $build/fuzz_$t "$corpus" "${common[@]}" -max_len="$(maxlen "$t")" -fork="$jobs" -ignore_crashes=1 \
        -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$(awk -v h="$hours" 'BEGIN { printf "%d", h * 3600 }')" \
        >"$work/log-$t.txt" 2>&1 ) &
  else
    # The search's length is a count, never a time, so that the same commit
    # always runs the same inputs; FUZZ_RUNS sets it (default 20,000, a few
    # seconds a target; fewer for the Photo CD, whose every load decodes
    # planes of 0.7 MB, or 11 MB for its base picture).
    runs=${FUZZ_RUNS:-20000}
    if [ -z "${FUZZ_RUNS:-}" ]; then
      [ "$t" = pcd ] && runs=300
      [ "$t" = pcdsmall ] && runs=5000
    fi
    ( $build/fuzz_$t -runs=0 "${common[@]}" "$work/replay-$t" >"$work/replay-log-$t.txt" 2>&1 || exit 1
      exec $build/fuzz_$t "$corpus" "${common[@]}" -max_len="$(maxlen "$t")" -seed=1 -runs="$runs" \
        >"$work/log-$t.txt" 2>&1 ) &
  fi
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

status=0
printf '%-8s %12s %8s %9s %9s %7s  %s\n' target executions per-s coverage features faults kinds
for t in "${targets[@]}"; do
  log=$work/log-$t.txt
  # Plain mode prints "#N <event> cov: C ft: F ... exec/s: E", fork mode
  # "#N: cov: C ft: F ... exec/s: E".
  last=$(grep -E '^#[0-9]+:?[[:space:]].*cov: [0-9]+' "$log" | tail -1)
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  [ -n "$execs" ] || execs=$(grep -oE '^#[0-9]+' <<<"$last" | tr -d '#')
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  [ -n "$rate" ] || rate=$(grep -oE 'exec/s: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
  cov=$(grep -oE 'cov: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
  ft=$(grep -oE 'ft: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
  faults=$(find "$work/crashes-$t" -type f | wc -l)
  kinds=$(find "$work/crashes-$t" -type f -printf '%f\n' | sed 's/-.*//' | sort | uniq -c | awk '{printf "%s%s %s", s, $1, $2; s=", "}')
  printf '%-8s %12s %8s %9s %9s %7s  %s\n' "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$faults" "$kinds"
  replay=$work/replay-log-$t.txt
  if [ $campaign = 0 ] && grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|^Test unit written' "$replay"; then
    status=1
    echo "--- $t: a kept input fails, see $replay and $work/crashes-$t/" >&2
    grep -m5 -E 'ERROR|runtime error|SUMMARY|Test unit written' "$replay" >&2
  elif [ "$faults" -gt 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    status=1
    echo "--- $t: see $log and $work/crashes-$t/" >&2
    grep -m5 -E 'ERROR|runtime error|SUMMARY' "$log" >&2
  elif [ $campaign = 0 ] && ! grep -q 'Done [0-9]* runs' "$log"; then
    status=1
    echo "--- $t: did not finish its runs, see $log" >&2
    tail -5 "$log" >&2
  fi
done
if [ $campaign = 1 ]; then
  # What the campaign reached that the kept corpora do not: merged into the
  # campaigns' own (fuzz/campaign-corpus/), which the check does not read:
  # moving inputs from there into fuzz/corpus/ changes what the check runs,
  # once the check passes with them.
  for t in "${targets[@]}"; do
    [ "$t" = sandbox ] && continue
    mkdir -p fuzz/campaign-corpus/"$t"
    $build/fuzz_$t -merge=1 $(limits "$t") -max_len="$(maxlen "$t")" fuzz/campaign-corpus/"$t" "$work/corpus-$t" \
      >"$work/merge-$t.txt" 2>&1 || echo "--- $t: merge failed, see $work/merge-$t.txt" >&2
  done
fi
echo "(coverage and features: libFuzzer's counts over the program's own decoding code, the libraries"
echo " being the system's and not instrumented; faults: the inputs kept in $work/crashes-<target>/)"
exit $status
