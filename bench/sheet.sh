#!/usr/bin/env bash
# Thumbnail-sheet benchmark: 100 photo-like 4000 x 3000 JPEG files (written
# into bench/data/sheet the first time) printed into a PDF file at 300 dpi by
# the report, then by gm montage; prints both figures and their ratio.
#   bench/sheet.sh [--count N] [--dpi D] [--no-gm]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build/release -j4 --target bench_sheet >/dev/null 2>&1 || bash scripts/build.sh release >/dev/null
count=100
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do [ "${args[$i]}" = "--count" ] && count=${args[$((i + 1))]}; done
data=bench/data/sheet-$count
out=bench/data/out
QT_QPA_PLATFORM=offscreen build/release/bench/bench_sheet --generate --count "$count" "$data"
QT_QPA_PLATFORM=offscreen build/release/bench/bench_sheet "$@" "$data" "$out"
echo "sheets: $out/report-sheet.pdf $out/gm-sheet.pdf"
