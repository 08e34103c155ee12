#!/usr/bin/env bash
# The screen's colour profile on a real X11 display: with the root window's
# _ICC_PROFILE set before the program starts (to a profile whose red and
# green are swapped), a red picture's cell is shown green; once the property
# is deleted, red again, without a restart.
#
#   display-profile.sh PROGRAM SETTER PROFILE
#
# SETTER is vortane_set_icc_property. Xvfb runs with -noreset, so that the
# property set before the program connects survives. Exits 0 when both
# checks hold, 1 when one fails, 77 when the tools are missing. Every wait
# polls and is bounded; every process started here is stopped on the way
# out.
set -uo pipefail

program=${1:?program}
setter=${2:?setter}
profile=${3:?profile}
for tool in Xvfb xdotool xprop convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
Timeout=${PLACEMENT_TIMEOUT:-20}

work=$(mktemp -d "${TMPDIR:-/tmp}/vortane-colour.XXXXXX")
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[i]}" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

poll() {
  local end=$((SECONDS + Timeout))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.05
  done
}

# -noreset: the property set before the program connects survives.
source "$(dirname "$0")/xvfb.sh"
started=0
start_xvfb 1601 300 0 1024x768x24 -noreset && started=1
[ $started = 1 ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$display"
unset WAYLAND_DISPLAY

mkdir -p "$work/pictures" "$work/runtime"
chmod 700 "$work/runtime"
convert -size 300x200 xc:red "PNG24:$work/pictures/red.png" || { echo "FAIL: no picture"; exit 1; }
"$setter" "$profile" || { echo "FAIL: the property could not be set"; exit 1; }

QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime VORTANE_NO_THUMBNAIL_CACHE=1 HOME=$work \
  "$program" "$work/pictures" >"$work/program.log" 2>&1 &
app=$!
pids+=($app)

# How many pixels of the screen are near the colour (a cell's picture is
# some 157 x 104 of them).
count() { # colour
  convert x:root -fuzz 15% -fill black +opaque "$1" -fill white -opaque "$1" -format '%[fx:int(mean*w*h)]' info: 2>/dev/null
}
shows() { # colour
  local n
  n=$(count "$1")
  [ -n "$n" ] && [ "$n" -gt 10000 ]
}

failures=0
if poll shows 'rgb(0,255,0)'; then
  echo "with the swapped profile: the red picture is shown green"
else
  echo "FAIL: with the swapped profile, no green cell (red pixels: $(count 'rgb(255,0,0)'))"
  failures=$((failures + 1))
fi
"$setter" --delete || { echo "FAIL: the property could not be deleted"; exit 1; }
if poll shows 'rgb(255,0,0)'; then
  echo "the property deleted: red again"
else
  echo "FAIL: the property deleted, the cell is not red again"
  failures=$((failures + 1))
fi
kill -0 $app 2>/dev/null || { echo "FAIL: the program ended"; failures=$((failures + 1)); }
if [ $failures -gt 0 ]; then
  tail -n 20 "$work/program.log"
  exit 1
fi
exit 0
