#!/usr/bin/env bash
# The slideshow's per-key table (bench_slideshow: F1 to F6, made ahead and
# not, sandboxed and in-process, with the memory figures), on 12-megapixel
# photographs (PHOTOS, by default bench/data/slideshow, made on first use),
# then on 200-megapixel JPEGs (16320 x 12240, about 40 MB each: three
# baseline files shown in turn, made on first use in BIG, by default
# bench/data/big) unless SMALL_ONLY is set.
#
#   bash bench/slideshow.sh [build-dir]        e.g. taskset -c 8-9 bash bench/slideshow.sh
#
# On a screen of device pixel ratio 2 (the slide made in 2048 x 1536 device
# pixels), the same with Qt's scale factor:
#
#   QT_SCALE_FACTOR=2 bash bench/slideshow.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
bench=$build/bench/bench_slideshow
[ -x "$bench" ] || { echo "build $bench first" >&2; exit 2; }
echo "== 12-megapixel photographs, $(nproc) cores"
"$bench" ${PHOTOS:+"$PHOTOS"} 2>/dev/null | grep -v '^generated'
[ -n "${SMALL_ONLY:-}" ] && exit 0

big=${BIG:-bench/data/big}
mkdir -p "$big/files" "$big/shown"
for n in 1 2 3; do
  [ -f "$big/files/big$n.jpg" ] || "$build/bench/bench_big_jpeg" "$big/files/big$n.jpg" 16320 12240 "$n"
done
# Twelve pictures (the bench's least), each file four times.
for i in $(seq 0 11); do
  ln -sfn "../files/big$((i % 3 + 1)).jpg" "$big/shown/photo$(printf %02d "$i").jpg"
done
echo "== 200-megapixel baseline JPEGs, $(nproc) cores"
"$bench" "$(cd "$big/shown" && pwd)" 2>/dev/null
