#!/usr/bin/env bash
# Memory of a folder of large TIFFs: 15 pictures of 12000 x 8400 (100 MP,
# RGB, LZW, 16 rows a strip) opened in the thumbnail grid (bench_grid, with
# an empty thumbnail cache). Each is decoded for a cell, reduced as its
# strips are read, so that no helper holds a whole picture. Prints the first
# open's time and the peak of the resident memory of the program and its
# decoder helpers together (sampled every 50 ms, shared pages counted in
# each process), against its target.
#
#   bench/tiff-memory.sh
#
# The pictures are generated under bench/data/tiff100/ the first time.
# Environment: BUILD_DIR (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/release}
magick=$(command -v convert-im6.q16 || command -v convert)
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen

data=bench/data/tiff100
mkdir -p "$data"
if [ ! -f "$data/big15.tif" ]; then
  echo "Generating 15 TIFFs of 12000 x 8400 in $data ..."
  "$magick" -size 12000x8400 gradient:'#204080'-'#e0c020' -compress lzw -depth 8 -type TrueColor \
    -define tiff:rows-per-strip=16 "$data/big01.tif"
  for i in $(seq -w 2 15); do cp "$data/big01.tif" "$data/big$i.tif"; done
fi
[ -x "$build/bench/bench_grid" ] || cmake --build "$build" -j 4 --target bench_grid

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir "$out/cache"
XDG_CACHE_HOME="$out/cache" setsid "$build/bench/bench_grid" "$data" > "$out/log" 2>&1 &
pid=$!
sleep 0.05
group=$(ps -o pgid= -p "$pid" | tr -d ' ')
peak=0
while kill -0 "$pid" 2>/dev/null; do
  total=$(ps -eo pgid=,rss= | awk -v g="$group" '$1 == g { s += $2 } END { print s + 0 }')
  [ "$total" -gt "$peak" ] && peak=$total
  sleep 0.05
done
wait "$pid"
line=$(tail -1 "$out/log")
first=$(sed -n 's/.* first=\([0-9.]*\).*/\1/p' <<<"$line")
awk -v peak="$peak" -v first="$first" 'BEGIN {
  printf "15 TIFFs of 100 MP: first open %.3f s; peak resident memory, program and helpers: %.0f MiB   target <= 1024 MiB: %s\n",
    first, peak / 1024, peak / 1024 <= 1024 ? "ok" : "MISSED"
}'
