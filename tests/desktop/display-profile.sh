#!/usr/bin/env bash
# The screen's colour profile on a real X11 display: with the root window's
# _ICC_PROFILE set before the program starts (to a profile whose red and
# green are swapped), a red picture's cell is shown green; once the property
# is deleted, red again, without a restart, although the second screen's
# property (_ICC_PROFILE_1) holds the swapped profile all along: the program's
# window is on the first screen; the first screen's set again, green again
# (after a change of the second screen's, which changes nothing).
#
#   display-profile.sh PROGRAM SETTER PROFILE
#
# SETTER is vortane_set_icc_property. The desktop is session.sh's, without a
# window manager; its Xvfb runs with -noreset, so that the property set
# before the program connects survives. Exits 0 when both
# checks hold, 1 when one fails, 77 when the tools are missing. Every wait
# polls and is bounded; every process started here is stopped on the way
# out.
set -uo pipefail

program=${1:?program}
setter=${2:?setter}
profile=${3:?profile}
command -v convert >/dev/null || { echo "SKIP: convert is not installed"; exit 77; }
wm=0 slot=3
# shellcheck source=tests/desktop/session.sh
source "$(dirname "$0")/session.sh"

mkdir -p "$work/pictures"
convert -size 300x200 xc:red "PNG24:$work/pictures/red.png" || { echo "FAIL: no picture"; exit 1; }
"$setter" "$profile" || { echo "FAIL: the property could not be set"; exit 1; }
"$setter" --screen 1 "$profile" || { echo "FAIL: the second screen's property could not be set"; exit 1; }

start_program "$program" "$work/pictures"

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

if poll shows 'rgb(0,255,0)'; then
  echo "with the swapped profile: the red picture is shown green"
else
  fail "with the swapped profile, no green cell (red pixels: $(count 'rgb(255,0,0)'))"
fi
"$setter" --delete || { echo "FAIL: the property could not be deleted"; exit 1; }
if poll shows 'rgb(255,0,0)'; then
  echo "the property deleted: red again (the second screen's profile not taken)"
else
  fail "the property deleted, the cell is not red again"
fi
"$setter" --screen 1 "$profile" && "$setter" "$profile" || { echo "FAIL: the properties could not be set again"; exit 1; }
if poll shows 'rgb(0,255,0)'; then
  echo "the first screen's property set again: green again"
else
  fail "the first screen's property set again, no green cell"
fi
kill -0 $app 2>/dev/null || fail "the program ended"
if [ $failures -gt 0 ]; then
  tail -n 20 "$work/program.log"
  exit 1
fi
exit 0
