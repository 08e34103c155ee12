#!/usr/bin/env bash
# Thumbnail grid benchmark: opens a folder of photo-like JPEGs in the main
# window (bench_grid, headless) and, in the same run, times over the same files
#   (a) the decode floor: libjpeg-turbo's djpeg -scale 1/8, one process per
#       file, as many in parallel as there are cores;
#   (b) the peer: ImageMagick convert -define jpeg:size=318x318 -thumbnail
#       159x159, one single-threaded process per file, parallel the same way.
# Prints the three times and the two ratios against their targets, and the
# peak memory against its budget (60 MiB + 100 KB per picture). Ours decodes
# in the sandbox's helper processes; it runs a second time with the decoders
# in-process (VORTANE_DECODE_IN_PROCESS=1), against which it is compared too.
#
#   bench/grid.sh [FOLDER]
#
# Without FOLDER, bench/data/grid/ is used, and filled first with 100
# 4000 x 3000 JPEGs (quality 90, about 3.4 MB each) when it has fewer.
# Environment: BUILD_DIR (default build/release), RUNS (default 3, best kept),
# JOBS (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/release}
runs=${RUNS:-3}
jobs=${JOBS:-$(nproc)}
count=100
# The real ImageMagick program, not a wrapper that may stand in front of it.
magick=$(command -v convert-im6.q16 || command -v convert)

if [ $# -ge 1 ]; then
  data=$1
else
  data=bench/data/grid
  mkdir -p "$data"
  have=$(find "$data" -maxdepth 1 -name 'photo*.jpg' | wc -l)
  if [ "$have" -lt "$count" ]; then
    echo "Generating $count photo-like 4000x3000 JPEGs (quality 90) in $data ..."
    # Fractal "landscape" colours with fine grain over them, 4:2:0 as cameras write.
    seq -f '%03g' 1 "$count" | OMP_NUM_THREADS=1 xargs -P "$jobs" -I{} sh -c '
      out="$1/photo$3.jpg"
      [ -f "$out" ] && exit 0
      "$2" -size 4000x3000 -seed "$3" plasma:fractal -blur 0x2 \
        \( -size 4000x3000 xc:gray50 -seed "$3" -attenuate 0.6 +noise Gaussian -colorspace gray \) \
        -compose overlay -composite -sampling-factor 2x2 -quality 90 "jpg:$out.part" && mv "$out.part" "$out"
    ' _ "$data" "$magick" {}
  fi
fi

[ -x "$build/bench/bench_grid" ] || cmake --build "$build" -j 4 --target bench_grid

files=$(find "$data" -maxdepth 1 -type f -iname '*.jpg' | wc -l)
bytes=$(find "$data" -maxdepth 1 -type f -iname '*.jpg' -printf '%s\n' | awk '{s += $1} END {print s}')
echo "Folder: $data, $files JPEG files, $(awk -v b="$bytes" -v n="$files" 'BEGIN {printf "%.2f MB", b / n / 1e6}') each on average; $jobs parallel jobs; best of $runs runs"

# Everything from the page cache, for all three.
cat "$data"/*.jpg > /dev/null

now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -1; }

floor_times=()
peer_times=()
ours_times=()
inproc_times=()
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((run = 0; run < runs; ++run)); do
  start=$(now)
  find "$data" -maxdepth 1 -type f -iname '*.jpg' -print0 |
    xargs -0 -P "$jobs" -n 1 djpeg -scale 1/8 -outfile /dev/null
  floor_times+=("$(awk -v s="$start" -v e="$(now)" 'BEGIN {print e - s}')")

  start=$(now)
  (cd "$data" && find . -maxdepth 1 -type f -iname '*.jpg' -printf '%f\0' |
    OMP_NUM_THREADS=1 xargs -0 -P "$jobs" -I{} "$magick" -define jpeg:size=318x318 {} -thumbnail 159x159 "$out/{}.png")
  peer_times+=("$(awk -v s="$start" -v e="$(now)" 'BEGIN {print e - s}')")

  line=$(env -u VORTANE_DECODE_IN_PROCESS "$build/bench/bench_grid" "$data" | tail -1)
  ours_times+=("$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$line")")
  peak=$(sed -n 's/.*peak_kib=\([0-9]*\).*/\1/p' <<<"$line")
  pictures=$(sed -n 's/.*pictures=\([0-9]*\) .*/\1/p' <<<"$line")

  # The same with the decoders inside the program instead of the sandbox's helpers.
  line=$(VORTANE_DECODE_IN_PROCESS=1 "$build/bench/bench_grid" "$data" | tail -1)
  inproc_times+=("$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$line")")
done

floor=$(best "${floor_times[@]}")
peer=$(best "${peer_times[@]}")
ours=$(best "${ours_times[@]}")
inproc=$(best "${inproc_times[@]}")
awk -v f="$floor" -v p="$peer" -v o="$ours" -v i="$inproc" -v n="$pictures" -v k="$peak" 'BEGIN {
  printf "decode floor (djpeg -scale 1/8):      %7.3f s  %7.1f pictures/s\n", f, n / f
  printf "peer (convert -thumbnail 159x159):    %7.3f s  %7.1f pictures/s\n", p, n / p
  printf "ours (open the folder, bench_grid):   %7.3f s  %7.1f pictures/s\n", o, n / o
  printf "ours, decoders in-process:            %7.3f s  %7.1f pictures/s\n", i, n / i
  printf "sandboxed / in-process = %.2f (target at most 1.10)  %s\n", o / i, (o / i <= 1.10 ? "ok" : "MISSED")
  printf "ours / floor = %.2f (target at most 1.15)  %s\n", o / f, (o / f <= 1.15 ? "ok" : "MISSED")
  printf "ours / peer  = %.2f (target at most 0.85)  %s\n", o / p, (o / p <= 0.85 ? "ok" : "MISSED")
  budget = 60 * 1024 + n * 100000 / 1024
  printf "peak memory %.1f MiB (budget %.1f MiB)  %s\n", k / 1024, budget / 1024, (k <= budget ? "ok" : "MISSED")
}'
