#!/usr/bin/env bash
# A click made while a menu command is busy is not lost.
#
#   menu_click.sh PROGRAM PICTURE
#
# PROGRAM is the program with a Targa decoder that takes 200 ms a picture
# (vortane_slow_decoder), PICTURE a Targa picture, copied four times into a
# folder of the run's own. On the X11 desktop of session.sh (with openbox),
# the slideshow's " Dernier" is chosen from its menu and the picture is
# right-clicked at once, while the last picture decodes (it is changed on
# disk once made ahead, so that the slide made ahead is not used): once the
# picture is decoded, the click's menu must be open. Three rounds. Exits 0 when each
# holds, 1 when one fails, 77 when the tools are missing.
set -uo pipefail

program=${1:?program}
picture=${2:?picture}
wm=1 slot=2
# shellcheck source=tests/desktop/session.sh
source "$(dirname "$0")/session.sh"

mkdir -p "$work/pictures"
for name in a b c d; do cp "$picture" "$work/pictures/$name.tga"; done
start_program "$program" "$work/pictures"

report() {
  kill -0 "$app" 2>/dev/null || fail "the program ended during the run"
  if [ $failures -gt 0 ]; then
    echo "--- program output"
    tail -n 20 "$work/program.log"
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "every click answered"
  exit 0
}

shown() { WIN=$(find_window "$1"); }
# How many times the last picture was decoded, on the window's thread or in
# the background (made ahead).
decoded() { grep -c "decoded on the window's thread: .*d.tga" "$work/program.log"; }
ahead() { grep -c "decoded in the background: .*d.tga" "$work/program.log"; }
command_done() { [ "$(decoded)" -gt "$1" ]; }
made_ahead() { [ "$(ahead)" -gt "$1" ]; }
no_popup() { ! open_popup; }

Timeout=$((Timeout * 3)) poll shown "VORTANE 1.1" || { fail "the main window did not come up"; report; }
focus_window "$WIN"
xdotool key alt+F5
poll shown " Diapositives" || { fail "the slideshow did not come up"; report; }
show=$WIN
focus_window "$show"
xdotool mousemove --window "$show" $((ScreenW / 2)) $((ScreenH / 2))

stamp=$(date +%s)
# The grid's own decodes, before the slideshow, do not count.
seen=$(ahead)
for round in 1 2 3; do
  # Made ahead, then changed: the command must read it again.
  poll made_ahead "$seen" || { fail "round $round: the last picture was not made ahead"; break; }
  seen=$(ahead)
  touch -d "@$((stamp + round * 10))" "$work/pictures/d.tga"
  xdotool click 3
  poll open_popup || { fail "round $round: the slideshow's menu did not open"; break; }
  # " Copier l' image", then " Premier" to " Dernier".
  before=$(decoded)
  xdotool key Down Down Down Down Down Return
  xdotool click 3
  # The command done (the last picture decoded on the window's thread),
  # the click's menu must be open, and stay open.
  poll command_done "$before" || { fail "round $round: \" Dernier\" did not decode the last picture"; break; }
  if poll open_popup && sleep 0.3 && open_popup; then
    echo "round $round: the click made during the command opened the menu"
    xdotool key Escape
    poll no_popup || { fail "round $round: the menu did not close on Escape"; break; }
  else
    fail "round $round: the click made during \" Dernier\" was lost"
  fi
done
report
