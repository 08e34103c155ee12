#!/usr/bin/env bash
# Start-up benchmark: launch to the first painted window, for the program
# (alone, and opening the samples folder) beside ImageMagick's display and
# feh showing one of its pictures, in the same run, on a private X server
# without a window manager; and a plain toolkit window of the same size with
# a menu bar (bench_bare_window), the floor of what the toolkit takes. Medians
# of ROUNDS rounds (5 by default), the programs in turn.
#
#   bash bench/startup.sh [build-dir]      e.g. taskset -c 11,12 bash bench/startup.sh
#
# With SESSION_BUS=1, all of them run under a D-Bus session bus of their own,
# as on a desktop: without one, the toolkit's accessibility bridge spends
# about a millisecond looking for it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${SESSION_BUS:-}" ] && [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- bash "$0" "$@"
fi
build=${1:-build/release}
rounds=${ROUNDS:-5}
probe=$build/bench/bench_startup_probe
[ -x "$probe" ] || { echo "build $probe first" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vortane-startup.XXXXXX")
display=$((300 + $$ % 500))
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do xprop -root -display ":$display" >/dev/null 2>&1 && break; sleep 0.05; done
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work HOME=$work
chmod 700 "$work"
picture=$PWD/samples/paysage.jpg
display_program=$(command -v display-im6.q16 || command -v display || true)

declare -A times
names=(vortane "vortane+folder" "bare Qt" display feh)
run() { # name command...
  local name=$1 t
  shift
  t=$("$probe" "$@" 2>/dev/null) || t=
  [ -n "$t" ] && times[$name]="${times[$name]:-} $t"
}
for ((r = 0; r < rounds; r++)); do
  run vortane "$build/vortane" --no-thumbnail-cache
  run vortane+folder "$build/vortane" --no-thumbnail-cache "$PWD/samples"
  [ -x "$build/bench/bench_bare_window" ] && run "bare Qt" "$build/bench/bench_bare_window"
  [ -n "$display_program" ] && run display "$display_program" "$picture"
  command -v feh >/dev/null && run feh feh "$picture"
done

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{a[NR] = $1} END {if (NR) print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2); else print "-"}'; }
echo "launch -> first painted window, medians of $rounds rounds, $(nproc) cores${DBUS_SESSION_BUS_ADDRESS:+, a session bus}:"
for name in "${names[@]}"; do
  printf '  %-15s %8s ms   (%s)\n' "$name" "$(median <<<"${times[$name]:-}")" "${times[$name]:-not run}"
done
