#!/usr/bin/env bash
# Where the program's windows come up on a real X11 desktop.
#
#   placement.sh PROGRAM FOLDER [--no-wm] [--shots DIR]
#
# Starts a private X server (Xvfb, on a display number it picks itself),
# with the openbox window manager unless --no-wm is given, runs PROGRAM on
# FOLDER, drives it with xdotool and checks each window's outer rectangle
# (the client rectangle from xwininfo plus _NET_FRAME_EXTENTS) and its hints
# (xprop): the main window, the quit and print questions, the four
# information dialogs, the help window, the folder picker and the slideshow,
# first with the main window where it starts, then with it moved; and that
# the main window keeps no child X windows after each of them. Prints one
# line per window; exits 0 when every check holds, 1 when one fails, 77 when
# the tools are missing. Every wait polls and is bounded; every process
# started here is stopped on the way out.
set -uo pipefail

program=${1:?program}
folder=${2:?folder}
shift 2
wm=1
shots=
while [ $# -gt 0 ]; do
  case $1 in
    --no-wm) wm=0 ;;
    --shots) shots=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

slot=$wm
# shellcheck source=tests/desktop/session.sh
source "$(dirname "$0")/session.sh"

finish() {
  kill -0 $app 2>/dev/null || fail "the program ended during the run"
  if [ $failures -gt 0 ]; then
    echo "--- program output"
    tail -n 20 "$work/program.log"
    if kill -0 "$xvfb" 2>/dev/null; then echo "--- Xvfb :$display still running"; else echo "--- Xvfb :$display has ended"; fi
    tail -n 20 "$work/xvfb.log"
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all windows in place"
  exit 0
}

start_program "$program" "$folder"

# ---------------------------------------------------------------- measuring

# "x y w h" of a window's outer rectangle: its client rectangle on the root
# plus the frame the window manager reports.
outer_rect() { # id
  local info x y w h ext l=0 r=0 t=0 b=0
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  grep -q 'Map State: IsViewable' <<<"$info" || return 1
  x=$(sed -n 's/.*Absolute upper-left X: *\(-\?[0-9]*\).*/\1/p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *\(-\?[0-9]*\).*/\1/p' <<<"$info")
  w=$(sed -n 's/^ *Width: *\([0-9]*\).*/\1/p' <<<"$info")
  h=$(sed -n 's/^ *Height: *\([0-9]*\).*/\1/p' <<<"$info")
  if [ $wm = 1 ]; then
    ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    [ -n "$ext" ] || return 1 # not framed yet
    IFS=, read -r l r t b <<<"$ext"
  fi
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# Waits until a window with this title is shown and keeps still, then sets
# WIN to it and RECT to its outer rectangle. The first rectangle seen once
# it is shown must be the final one: a window that appears and then moves
# fails.
settled() {
  local now
  WIN=$(find_window "$1") || return 1
  now=$(outer_rect "$WIN") || return 1
  [ -n "$FIRST" ] || FIRST=$now
  if [ "$now" = "$LAST" ]; then RECT=$now; return 0; fi
  LAST=$now
  return 1
}
wait_window() { # title label
  FIRST= LAST= RECT= WIN=
  if ! poll settled "$1"; then
    fail "$2: no window \"$1\" came up"
    return 1
  fi
  [ "$FIRST" = "$RECT" ] || fail "$2: appeared at ($FIRST), then moved to ($RECT)"
  return 0
}
gone() { ! find_window "$1" >/dev/null; }
# A window left open would stand in the way of every later check: stop there.
wait_gone() { poll gone "$1" || { fail "window \"$1\" did not close"; finish; }; }

# The rules the windows follow, on "x y w h" rectangles.
centred_on() { # outer-rect reference-rect -> "x y" (kept on the screen)
  local -a o r
  read -r -a o <<<"$1"
  read -r -a r <<<"$2"
  local x=$((r[0] + (r[2] - o[2]) / 2)) y=$((r[1] + (r[3] - o[3]) / 2))
  ((x > ScreenW - o[2])) && x=$((ScreenW - o[2]))
  ((y > ScreenH - o[3])) && y=$((ScreenH - o[3]))
  ((x < 0)) && x=0
  ((y < 0)) && y=0
  echo "$x $y"
}
picker_place() { # outer-rect main-rect -> "x y"
  local -a o r
  read -r -a o <<<"$1"
  read -r -a r <<<"$2"
  local cx=$((r[2] / 2 + r[0])) cy=$((r[3] / 2 + r[1]))
  local x=$((cx - o[2] / 2)) y=$((cy - o[3] / 2))
  if ((x < 0)); then x=0; elif ((x + o[2] > ScreenW)); then x=$((ScreenW - o[2])); fi
  if ((y < 0)); then y=0; elif ((y + o[3] > ScreenH)); then y=$((ScreenH - o[3])); fi
  echo "$x $y"
}
expect_at() { # label outer-rect "x y" what
  local -a o
  read -r -a o <<<"$2"
  if [ "${o[0]} ${o[1]}" = "$3" ]; then
    printf '%-34s outer %-20s ok (%s)\n' "$1" "$2" "$4"
  else
    fail "$1: outer rectangle ($2) at ${o[0]} ${o[1]}, expected $3 ($4)"
  fi
}

# Motif hints as Qt sets them from the window flags: flags, functions,
# decorations. Functions: 8 minimise, 16 maximise, 32 close; decorations:
# 32 minimise, 64 maximise.
expect_buttons() { # label id minimise(0|1)
  local hints fn dec
  hints=$(xprop -id "$2" _MOTIF_WM_HINTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  if [ -z "$hints" ]; then fail "$1: no _MOTIF_WM_HINTS"; return; fi
  IFS=, read -r _ fn dec _ <<<"$hints"
  ((fn & 16 || dec & 64)) && fail "$1: Motif hints allow maximising ($hints)"
  ((fn & 32)) || fail "$1: Motif hints do not allow closing ($hints)"
  if [ "$3" = 1 ]; then
    ((fn & 8 && dec & 32)) || fail "$1: Motif hints give no minimise box ($hints)"
  else
    ((fn & 8 || dec & 32)) && fail "$1: Motif hints give a minimise box ($hints)"
  fi
  if [ $wm = 1 ]; then
    local actions
    actions=$(xprop -id "$2" _NET_WM_ALLOWED_ACTIONS 2>/dev/null)
    grep -q '_NET_WM_ACTION_MAXIMIZE' <<<"$actions" && fail "$1: the window manager allows maximising"
    grep -q '_NET_WM_ACTION_CLOSE' <<<"$actions" || fail "$1: the window manager does not allow closing"
  fi
}

shot() { # name
  [ -n "$shots" ] || return 0
  mkdir -p "$shots"
  xwd -root -silent >"$shots/$1.xwd" 2>/dev/null && command -v convert >/dev/null &&
    convert "xwd:$shots/$1.xwd" "$shots/$1.png" 2>/dev/null && rm -f "$shots/$1.xwd"
}

# ---------------------------------------------------------------- driving

focus_main() { focus_window "$MAIN"; }

# Runs the n-th item (from 1) of the main window's menu at index m of the
# menu bar, counted back from the last when negative: opens "Fichier" with
# the mouse, moves with the arrow keys (Left from the first menu wraps to
# the last), and presses Return.
menu_item() { # m n
  local m=$1 n=$2 i first
  focus_main
  xdotool mousemove --window "$MAIN" 20 8 click 1
  poll open_popup || { fail "the menu did not open"; return 1; }
  first=$POPUP
  if [ "$m" != 0 ]; then
    if ((m < 0)); then for ((i = 0; i < -m; i++)); do xdotool key Left; done
    else for ((i = 0; i < m; i++)); do xdotool key Right; done; fi
    poll open_popup "$first" || { fail "the menu did not move on"; return 1; }
    # Moved to by the keyboard: its first item is already selected.
    for ((i = 1; i < n; i++)); do xdotool key Down; done
  else
    for ((i = 0; i < n; i++)); do xdotool key Down; done
  fi
  xdotool key Return
}

# The main window is one X window: its menu bar and client area are drawn
# into it, not given native windows of their own.
no_child_windows() { # label
  local count
  count=$(xwininfo -id "$MAIN" -children 2>/dev/null | sed -n 's/^ *\([0-9]*\) child.*/\1/p')
  [ "$count" = 0 ] || fail "$1: the main window has child X windows (${count:-none listed})"
}

close_by_right_click() { # id rect
  local -a o
  read -r -a o <<<"$2"
  xdotool mousemove --window "$1" 3 60 click 3
}

# One round of every window, with the main window where it is now.
round() { # label-suffix
  local sfx=$1 main_rect
  main_rect=$MAIN_RECT

  # The quit question, centred on the main window; No (Escape) keeps going.
  focus_main
  xdotool key alt+x
  if wait_window "Confirmation" "quit question$sfx"; then
    expect_at "quit question$sfx" "$RECT" "$(centred_on "$RECT" "$main_rect")" "centred on the main window"
    expect_buttons "quit question$sfx" "$WIN" 0
    shot "quit$sfx"
    xdotool key Escape
    wait_gone "Confirmation"
    no_child_windows "quit question$sfx"
  fi

  # The thumbnail sheet's print question: Fichier, 6th item.
  menu_item 0 6
  if wait_window "Confirmation" "print question$sfx"; then
    expect_at "print question$sfx" "$RECT" "$(centred_on "$RECT" "$main_rect")" "centred on the main window"
    xdotool key Escape
    wait_gone "Confirmation"
    no_child_windows "print question$sfx"
  fi

  # The help menu's dialogs: Aide is the last menu.
  local row title item
  for row in "2| Commandes" "3| Windows" "4| Internet" "5| A propos"; do
    item=${row%%|*}
    title=${row#*|}
    menu_item -1 "$item"
    if wait_window "$title" "dialog \"$title\"$sfx"; then
      expect_at "dialog \"$title\"$sfx" "$RECT" "$(centred_on "$RECT" "$main_rect")" "centred on the main window"
      [ "$title" = " A propos" ] || expect_buttons "dialog \"$title\"$sfx" "$WIN" 0
      shot "dialog${title// /_}$sfx"
      close_by_right_click "$WIN" "$RECT"
      wait_gone "$title"
      no_child_windows "dialog \"$title\"$sfx"
    fi
  done

  # The help window comes up over the main window, centred on it; it stays
  # open (and in its place) until closed, so it is looked at once.
  if [ -z "${HELP_DONE:-}" ]; then
    HELP_DONE=1
    menu_item -1 1
    if wait_window "Aide de VORTANE" "help window$sfx"; then
      expect_at "help window$sfx" "$RECT" "$(centred_on "$RECT" "$main_rect")" "centred on the main window"
      shot "help$sfx"
      if [ $wm = 1 ]; then
        xdotool key alt+F4 # the window manager closes it
        wait_gone "Aide de VORTANE"
      fi
    fi
  fi

  # The folder picker, centred on the main window by its own rule.
  focus_main
  xdotool key ctrl+o
  if wait_window "Sélectionner le répertoire d'origine " "folder picker$sfx"; then
    expect_at "folder picker$sfx" "$RECT" "$(picker_place "$RECT" "$main_rect")" "centred on the main window, kept on screen"
    shot "picker$sfx"
    xdotool key Escape
    wait_gone "Sélectionner le répertoire d'origine "
    no_child_windows "folder picker$sfx"
  fi

  # The slideshow takes the whole screen; its print question is centred on it.
  focus_main
  xdotool key alt+F5
  if wait_window " Diapositives" "slideshow$sfx"; then
    local show=$WIN
    expect_at "slideshow$sfx" "$RECT" "0 0" "the whole screen"
    [ "$RECT" = "0 0 $ScreenW $ScreenH" ] || fail "slideshow$sfx: outer rectangle ($RECT), not the whole screen"
    shot "slideshow$sfx"
    # Its menu (right-click on the picture): Up from the end is " Quitter",
    # once more " Imprimer l' image".
    xdotool mousemove --window "$show" $((ScreenW / 2)) $((ScreenH / 2)) click 3
    if poll open_popup; then
      xdotool key Up Up Return
      if wait_window "Confirmation" "slideshow print question$sfx"; then
        focus_window "$WIN"
        expect_at "slideshow print question$sfx" "$RECT" "$(centred_on "$RECT" "0 0 $ScreenW $ScreenH")" "centred on the slideshow"
        xdotool key Escape
        wait_gone "Confirmation"
        no_child_windows "slideshow print question$sfx"
      fi
    else
      fail "the slideshow's menu did not open"
    fi
    focus_window "$show"
    xdotool key alt+x # " Quitter"
    wait_gone " Diapositives"
    no_child_windows "slideshow$sfx"
  fi
}

# The program's start may be slow on a busy machine (or under a sanitizer).
Timeout=$((Timeout * 3)) wait_window "VORTANE 1.1" "main window"
started=$?
if [ $started = 0 ]; then
  MAIN=$WIN
  MAIN_RECT=$RECT
  expect_at "main window" "$RECT" "$(centred_on "$RECT" "0 0 $ScreenW $ScreenH")" "centred on the screen"
  expect_buttons "main window" "$MAIN" 1
  no_child_windows "main window"
  shot "main"
  round ""

  # Moved by the user (or the window manager on its behalf): every window
  # follows the main window's new place.
  xdotool windowmove "$MAIN" 40 64
  moved() { MAIN_RECT=$(outer_rect "$MAIN") && [ "$MAIN_RECT" != "$RECT" ]; }
  if poll moved; then
    FIRST= LAST=
    poll settled "VORTANE 1.1"
    MAIN_RECT=$RECT
    printf '%-34s outer %-20s\n' "main window, moved" "$MAIN_RECT"
    round ", main window moved"
  else
    fail "the main window could not be moved"
  fi
fi

finish