# The X11 desktop the desktop tests drive the program on, sourced by them:
# a private X server (Xvfb, on a display number it picks itself), with the
# openbox window manager unless wm=0, the program started on it, and the
# helpers that find its windows and drive it. Every wait polls and is
# bounded; every process started here is stopped on the way out.
#
# Before sourcing: wm (1 or 0) and slot (0 to 3, a number that keeps the
# displays of tests running together apart). Sets work, DISPLAY, xvfb and,
# once start_program has run, app.

for tool in Xvfb xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ $wm = 0 ] || command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 77; }

ScreenW=1280
ScreenH=1024
Timeout=${PLACEMENT_TIMEOUT:-10} # seconds any one wait may take

work=$(mktemp -d "${TMPDIR:-/tmp}/vortane-desktop.XXXXXX")
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
  done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    wait "${pids[i]}" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Repeats "$@" every 20 ms until it succeeds, for at most Timeout seconds.
poll() {
  local end=$((SECONDS + Timeout))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.02
  done
}

# ---------------------------------------------------------------- the desktop

# A display number of this run's own, away from the low numbers that servers
# picking a free display take: two servers that pick the same number at the
# same moment (the desktop tests start together) can both take
# it, and a client then reaches the other's, which ends with its test. A
# number in use is skipped; a server that ends at once is started again on
# another (a few times) until a client can reach it.
display_up() { kill -0 "$xvfb" 2>/dev/null && xprop -root -display ":$display" >/dev/null 2>&1; }
started=0
for attempt in 1 2 3 4 5; do
  display=$((200 + (($$ + attempt * 97 + RANDOM) % 340) * 4 + slot))
  [ -e "/tmp/.X11-unix/X$display" ] && continue
  # -noreset: the server would start afresh each time its last client left
  # (the polls below), refusing connections meanwhile.
  Xvfb ":$display" -screen 0 ${ScreenW}x${ScreenH}x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  pids+=($xvfb)
  if poll display_up; then
    started=1
    break
  fi
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
done
[ $started = 1 ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log" 2>/dev/null; exit 1; }
export DISPLAY=":$display"
unset WAYLAND_DISPLAY

has_wm() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if [ $wm = 1 ]; then
  mkdir -p "$work/config" "$work/cache"
  XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  # Its start reads the fonts and themes: slow on a machine busy with the
  # other tests, hence the longer wait.
  Timeout=$((Timeout * 3)) poll has_wm || { echo "FAIL: openbox did not start"; cat "$work/openbox.log"; exit 1; }
fi

mkdir -p -m 700 "$work/runtime"
# The server once could not be reached by the program just after it had
# answered above, on a machine busy with the whole suite: looked at again.
poll display_up || { echo "FAIL: Xvfb :$display no longer answers"; tail -n 20 "$work/xvfb.log"; exit 1; }

# Starts the program with these arguments, its output in $work/program.log.
start_program() { # program args...
  QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime VORTANE_NO_THUMBNAIL_CACHE=1 HOME=$work \
    "$@" >"$work/program.log" 2>&1 &
  app=$!
  pids+=($app)
}

# ---------------------------------------------------------------- windows

# A top-level window of the program by its exact title, when it is shown.
find_window() { # title
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    echo "$id"
    return 0
  done
  return 1
}

focus_window() { # id
  if [ $wm = 1 ]; then
    xdotool windowactivate --sync "$1" 2>/dev/null
  else
    xdotool windowfocus --sync "$1" 2>/dev/null
  fi
}

# The program's shown pop-up menu, if one is open (pop-ups escape
# xdotool's search: they are override-redirect windows).
open_popup() {
  local id
  for id in $(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) "VORTANE 1.1": ("[^"]*".*/\1/p'); do
    xwininfo -id "$id" | grep -q 'Map State: IsViewable' || continue
    xwininfo -id "$id" | grep -q 'Override Redirect State: yes' || continue
    [ "$id" = "${1:-}" ] && continue
    POPUP=$id
    return 0
  done
  return 1
}

