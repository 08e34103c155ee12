#!/usr/bin/env bash
# Thumbnail grid benchmark. For four folders of photo-like JPEGs, in one run:
#   photos: 100 pictures of 4000 x 3000 (12 MP, quality 90, about 3.4 MB each)
#   tagged: the same 100 photos carrying an Adobe RGB (1998) profile, as a
#           camera set to Adobe RGB writes them (converted into sRGB)
#   small:  1,000 pictures of 640 x 480
#   many:   20,000 pictures of 640 x 480 (the 1,000 small ones, copied 20 times)
# it times over the same files
#   (a) the decode floor: libjpeg on all cores, in one process, each file
#       read into memory and decoded from there, each picture at the smallest
#       DCT scale that fills its cell, as the program decodes it (1/8 for the
#       photos, 1/4 for 640 x 480), and beside it every picture at 1/8
#       (bench_grid --floor);
#   (b) the peer: ImageMagick convert -define jpeg:size=318x318 -thumbnail
#       159x159, one single-threaded process per file, as many in parallel as
#       there are cores;
#   (c) the program (bench_grid, headless): the first open with an empty
#       thumbnail cache, the time the cache's entries take to be written after
#       it (in the background, at idle priority), the processor time of both
#       (of the program and its decoding helpers, from /proc), the mean size of
#       an entry against a standard one of the same picture (libpng's default
#       settings, the standard's texts alone), the reopen from the warm
#       cache, the memory the grid holds per picture, and the time to paint a
#       screen of cells after a jump to any place of the grid (median);
#   (d) the program's first open again with the decoders in-process
#       (VORTANE_DECODE_IN_PROCESS=1) rather than in the sandbox's helpers;
#   (e) for the 640 x 480 folders, the paint after a jump again with a
#       display profile set (VORTANE_DISPLAY_PROFILE), the cells converted
#       into it as they are drawn;
# and prints them against their targets.
#
#   bench/grid.sh
#
# The pictures are generated under bench/data/ the first time. The thumbnail
# cache of the benchmark is a temporary folder (XDG_CACHE_HOME), never the
# user's. Environment: BUILD_DIR (default build/release), RUNS (default 3: the
# best time kept, the worst memory and paint; the peer runs once on the
# 20,000-picture folder), JOBS (default: the number of cores), FOLDERS (the
# labels of the folders to run, default "photos tagged small many").
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/release}
runs=${RUNS:-3}
jobs=${JOBS:-$(nproc)}
# The real ImageMagick program, not a wrapper that may stand in front of it.
magick=$(command -v convert-im6.q16 || command -v convert)
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

# generate FOLDER PREFIX COUNT SIZE BLUR: photo-like JPEGs, fractal "landscape"
# colours with fine grain over them, 4:2:0 as cameras write.
generate() {
  local data=$1 prefix=$2 count=$3 size=$4 blur=$5
  mkdir -p "$data"
  local have
  have=$(find "$data" -maxdepth 1 -name "$prefix*.jpg" | wc -l)
  [ "$have" -ge "$count" ] && return
  echo "Generating $count photo-like $size JPEGs (quality 90) in $data ..."
  seq -f '%04g' 1 "$count" | OMP_NUM_THREADS=1 xargs -P "$jobs" -I{} sh -c '
    out="$1/$4$3.jpg"
    [ -f "$out" ] && exit 0
    "$2" -size "$5" -seed "$3" plasma:fractal -blur "0x$6" \
      \( -size "$5" xc:gray50 -seed "$3" -attenuate 0.6 +noise Gaussian -colorspace gray \) \
      -compose overlay -composite -sampling-factor 2x2 -quality 90 "jpg:$out.part" && mv "$out.part" "$out"
  ' _ "$data" "$magick" {} "$prefix" "$size" "$blur"
}

folders=${FOLDERS:-photos tagged small many}
wants() { [[ " $folders " == *" $1 "* ]]; }
if wants photos || wants tagged; then
  generate bench/data/grid photo 100 4000x3000 2
fi
if wants small || wants many; then
  generate bench/data/small small 1000 640x480 1
fi
many=bench/data/many
if wants many && [ "$(find "$many" -maxdepth 1 -name '*.jpg' 2>/dev/null | wc -l)" -lt 20000 ]; then
  mkdir -p "$many"
  echo "Copying the 1,000 small pictures 20 times into $many ..."
  for copy in $(seq -w 1 20); do
    for f in bench/data/small/small*.jpg; do
      b=$(basename "$f" .jpg)
      [ -f "$many/$b-$copy.jpg" ] || cp "$f" "$many/$b-$copy.jpg"
    done
  done
fi
# The photos with Ghostscript's Adobe RGB (1998) profile in an APP2 marker
# after the start of the picture: the same picture data to decode.
tagged=bench/data/tagged
if wants tagged && [ "$(find "$tagged" -maxdepth 1 -name '*.jpg' 2>/dev/null | wc -l)" -lt 100 ]; then
  adobe=$(ls /usr/share/ghostscript/*/iccprofiles/a98.icc | head -n1)
  echo "Tagging the 100 photos with Adobe RGB in $tagged ..."
  mkdir -p "$tagged"
  python3 - bench/data/grid "$tagged" "$adobe" <<'PY'
import os, struct, sys
src, dst, profile = sys.argv[1:4]
icc = open(profile, 'rb').read()
app2 = b'\xff\xe2' + struct.pack('>H', 2 + 14 + len(icc)) + b'ICC_PROFILE\0\x01\x01' + icc
for name in sorted(os.listdir(src)):
    if name.endswith('.jpg'):
        data = open(os.path.join(src, name), 'rb').read()
        open(os.path.join(dst, name), 'wb').write(data[:2] + app2 + data[2:])
PY
fi

[ -x "$build/bench/bench_grid" ] || cmake --build "$build" -j 4 --target bench_grid

now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -1; }
worst() { printf '%s\n' "$@" | sort -g | tail -1; }
field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<"$2"; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
results=()

# bench FOLDER LABEL RUNS [PEER_RUNS]: the peer in the first PEER_RUNS runs
# only (default all).
bench() {
  local data=$1 label=$2 n_runs=$3 peer_runs=${4:-$3}
  local files
  files=$(find "$data" -maxdepth 1 -type f -iname '*.jpg' | wc -l)
  echo "== $label: $data, $files JPEG files; $jobs parallel jobs; best of $n_runs runs (the peer: $peer_runs)"
  # Everything from the page cache, for all three.
  find "$data" -maxdepth 1 -type f -iname '*.jpg' -print0 | xargs -0 cat > /dev/null
  local floor_t=() eighth_t=() peer_t=() first_t=() reopen_t=() write_t=() mem=() paint=() inproc_t=() profiled=() line
  local first_cpu=() write_cpu=() entry_b=() standard_b=()
  for ((run = 0; run < n_runs; ++run)); do
    line=$("$build/bench/bench_grid" --floor "$data" | tail -1)
    floor_t+=("$(field seconds "$line")")
    eighth_t+=("$(field eighth "$line")")

    if ((run < peer_runs)); then
      rm -rf "$out/peer" && mkdir "$out/peer"
      local start
      start=$(now)
      (cd "$data" && find . -maxdepth 1 -type f -iname '*.jpg' -printf '%f\0' |
        OMP_NUM_THREADS=1 xargs -0 -P "$jobs" -I{} "$magick" -define jpeg:size=318x318 {} -thumbnail 159x159 "$out/peer/{}.png")
      peer_t+=("$(awk -v s="$start" -v e="$(now)" 'BEGIN {print e - s}')")
    fi

    rm -rf "$out/cache" && mkdir "$out/cache"
    line=$(XDG_CACHE_HOME="$out/cache" env -u VORTANE_DECODE_IN_PROCESS "$build/bench/bench_grid" "$data" | tail -1)
    first_t+=("$(field first "$line")")
    reopen_t+=("$(field reopen "$line")")
    write_t+=("$(field write "$line")")
    mem+=("$(field per_picture_kib "$line")")
    paint+=("$(field paint_ms "$line")")
    first_cpu+=("$(field first_cpu "$line")")
    write_cpu+=("$(field write_cpu "$line")")
    entry_b+=("$(field entry_bytes "$line")")
    standard_b+=("$(field standard_bytes "$line")")

    # The paint after a jump again, on a screen with a colour profile (the
    # cells converted into it as they are drawn).
    if [ "$label" != photos ] && [ "$label" != tagged ]; then
      rm -rf "$out/cache" && mkdir "$out/cache"
      line=$(XDG_CACHE_HOME="$out/cache" VORTANE_DISPLAY_PROFILE="$PWD/tests/fixtures/graphics/colour/swapped-display.icc" \
        env -u VORTANE_DECODE_IN_PROCESS "$build/bench/bench_grid" "$data" | tail -1)
      profiled+=("$(field paint_ms "$line")")
    else
      profiled+=(0)
    fi

    # The first open again, the decoders inside the program.
    rm -rf "$out/cache" && mkdir "$out/cache"
    line=$(XDG_CACHE_HOME="$out/cache" VORTANE_DECODE_IN_PROCESS=1 "$build/bench/bench_grid" "$data" | tail -1)
    inproc_t+=("$(field first "$line")")
  done
  results+=("$label $files $(best "${floor_t[@]}") $(best "${peer_t[@]}") $(best "${first_t[@]}") \
$(best "${reopen_t[@]}") $(best "${write_t[@]}") $(worst "${mem[@]}") $(worst "${paint[@]}") $(best "${inproc_t[@]}") \
$(best "${eighth_t[@]}") $(worst "${profiled[@]}") $(best "${first_cpu[@]}") $(best "${write_cpu[@]}") \
$(worst "${entry_b[@]}") $(worst "${standard_b[@]}")")
}

for label in $folders; do
  case $label in
    photos) bench bench/data/grid photos "$runs" ;;
    tagged) bench "$tagged" tagged "$runs" ;;
    small) bench bench/data/small small "$runs" ;;
    many) bench "$many" many "$runs" 1 ;;
  esac
done
rm -rf "$out/peer" "$out/cache"

# An entry may be this much larger than a standard one: the cell's own
# picture rides along, compressed.
printf '%s\n' "${results[@]}" | awk -v size_limit=1.45 '
function check(v, limit) { return v <= limit ? "ok" : "MISSED" }
$1 == "photos" { untagged = $5 }
{
  label = $1; n = $2; floor = $3; peer = $4; first = $5; reopen = $6; write = $7; kib = $8; paint = $9; inproc = $10; eighth = $11
  profiled = $12; first_cpu = $13; write_cpu = $14; entry = $15; standard = $16
  printf "\n%s (%d pictures)\n", label, n
  printf "  decode floor (libjpeg, threads, at the scale the cell needs): %8.3f s\n", floor
  printf "  every picture at 1/8 (libjpeg, threads):                      %8.3f s   first / this = %.2f\n", eighth, first / eighth
  printf "  peer (convert -thumbnail 159x159):   %8.3f s\n", peer
  printf "  first open (cache empty):            %8.3f s   first / floor = %.2f   first / peer = %.2f\n", first, first / floor, first / peer
  printf "  cache written after it (background): %8.3f s\n", write
  printf "  processor time, first open:         %8.3f s   with its entries: %.3f s = %.2f x the open alone\n",
    first_cpu, first_cpu + write_cpu, (first_cpu > 0 ? (first_cpu + write_cpu) / first_cpu : 0)
  printf "  entry size (mean):                   %8.1f KB   standard entry: %.1f KB, entry / standard = %.2f\n",
    entry / 1000, standard / 1000, (standard > 0 ? entry / standard : 0)
  cpu_limit = (label == "photos" || label == "tagged") ? 2 : 2.5
  if (first_cpu > 0 && standard > 0)
    printf "  target processor time with entries <= %.1f x the open: %s;  entry / standard <= %.2f: %s\n",
      cpu_limit, check((first_cpu + write_cpu) / first_cpu, cpu_limit), size_limit, check(entry / standard, size_limit)
  printf "  reopen (cache warm):                 %8.3f s   reopen / first = %.2f\n", reopen, reopen / first
  printf "  memory per picture:                  %8.1f KiB\n", kib
  printf "  paint after a jump (median):         %8.2f ms\n", paint
  if (profiled > 0)
    printf "  the same, with a display profile:    %8.2f ms   target <= 8 ms: %s\n", profiled, check(profiled, 8)
  printf "  first open, decoders in-process:     %8.3f s   sandboxed / in-process = %.2f\n", inproc, first / inproc
  if (label == "photos") {
    printf "  target first / floor <= 1.15: %s;  first / peer <= 0.85: %s;  reopen / first <= 0.25: %s\n",
      check(first / floor, 1.15), check(first / peer, 0.85), check(reopen / first, 0.25)
    printf "  target sandboxed / in-process <= 1.10: %s\n", check(first / inproc, 1.10)
  } else if (label == "tagged") {
    if (untagged > 0)
      printf "  target first / untagged photos first <= 1.10: %s (%.3f)\n", check(first / untagged, 1.10), first / untagged
  } else if (label == "small") {
    printf "  target first / floor <= 1.2: %s;  memory <= 20 KiB: %s;  paint <= 8 ms: %s\n",
      check(first / floor, 1.2), check(kib, 20), check(paint, 8)
  } else {
    printf "  target first / floor <= 1.3: %s;  reopen / first <= 0.25: %s;  memory <= 20 KiB: %s;  paint <= 8 ms: %s\n",
      check(first / floor, 1.3), check(reopen / first, 0.25), check(kib, 20), check(paint, 8)
  }
}'
