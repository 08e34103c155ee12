# Sourced by the desktop tests: a private X server on a display number of
# the run's own. The caller defines poll, work and pids.
#
# start_xvfb BASE COUNT PARITY SIZE [ARGS...] picks a display among BASE +
# 2 k + PARITY (k < COUNT), away from the low numbers that servers picking
# a free display take: two servers that pick the same number at the same
# moment can both take it, and a client then reaches the other's. A number
# in use is skipped; a server that ends at once is started again on another
# (a few times) until a client can reach it. Sets display and xvfb (its
# process, added to pids); false when no server came up.
display_up() { kill -0 "$xvfb" 2>/dev/null && xprop -root -display ":$display" >/dev/null 2>&1; }
start_xvfb() {
  local base=$1 count=$2 parity=$3 size=$4 attempt
  shift 4
  for attempt in 1 2 3 4 5; do
    display=$((base + (($$ + attempt * 97 + RANDOM) % count) * 2 + parity))
    [ -e "/tmp/.X11-unix/X$display" ] && continue
    Xvfb ":$display" -screen 0 "$size" -nolisten tcp "$@" >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    pids+=($xvfb)
    poll display_up && return 0
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  done
  return 1
}
