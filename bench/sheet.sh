#!/usr/bin/env bash
# Thumbnail-sheet benchmark: 100 photo-like 4000 x 3000 JPEG files (written
# into bench/data/sheet the first time) printed into a PDF file at 300 dpi
# by the report, then by gm montage; prints both figures and their ratio.
# Then the same sheet printed by the program's print command on the queues of
# this tree's own CUPS scheduler (scripts/cups.sh, never the system's): a
# queue with the CUPS-PDF printer description, the same at 1200 dpi, and a raw
# queue whose default is monochrome, each against the targets.
#   bench/sheet.sh [--count N] [--dpi D] [--no-gm] [--no-cups]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build/release -j4 --target bench_sheet >/dev/null 2>&1 || bash scripts/build.sh release >/dev/null
count=100
cups=1
args=()
for ((i = 1; i <= $#; i++)); do
  a=${!i}
  case $a in
    --no-cups) cups=0 ;;
    --count) j=$((i + 1)); count=${!j}; args+=("$a") ;;
    *) args+=("$a") ;;
  esac
done
data=bench/data/sheet-$count
out=bench/data/out
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
build/release/bench/bench_sheet --generate --count "$count" "$data"
queues=()
if [ $cups = 1 ]; then
  eval "$(bash scripts/cups.sh env)"
  if ! bash scripts/cups.sh status >/dev/null 2>&1; then
    bash scripts/cups.sh start >/dev/null
    trap 'bash scripts/cups.sh stop' EXIT
  fi
  queues=(--queue VortanePDF --queue VortanePDF1200 --queue VortaneRaw)
fi
build/release/bench/bench_sheet "${args[@]}" "${queues[@]}" "$data" "$out"
echo "sheets: $out/report-sheet.pdf $out/gm-sheet.pdf"
