#!/usr/bin/env bash
# Installation check: installs the Debian package with apt, starts the
# installed program under Xvfb on samples/, checks its main window (title,
# thumbnails painted), then removes the package and whatever it brought in,
# leaving the machine's packages as they were. Needs root or sudo.
# Uses build/package/vortane_*.deb when scripts/package.sh has made it.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
start=$(date +%s)

deb=$(ls build/package/vortane_*.deb 2>/dev/null | head -1 || true)
if [ -z "$deb" ]; then
  bash scripts/package.sh >/dev/null
  deb=$(ls build/package/vortane_*.deb | head -1)
fi
if dpkg-query -W -f='${Status}' vortane 2>/dev/null | grep -q 'install ok installed'; then
  echo "install-check: a vortane package is installed already; not touching it" >&2
  exit 1
fi

tmp=$(mktemp -d)
before=$tmp/packages-before
dpkg-query -W -f='${Package}:${Architecture}\n' | sort >"$before"
xvfb=""
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  $SUDO apt-get purge -y -qq vortane >/dev/null 2>&1 || true
  # Anything the installation brought in goes too.
  dpkg-query -W -f='${Package}:${Architecture}\n' | sort | comm -13 "$before" - >"$tmp/added" || true
  if [ -s "$tmp/added" ]; then
    xargs -a "$tmp/added" $SUDO apt-get purge -y -qq >/dev/null 2>&1 || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
  echo "install-check: $*" >&2
  [ -f "$tmp/program.log" ] && sed 's/^/  program: /' "$tmp/program.log" >&2
  exit 1
}

$SUDO apt-get install -y -qq --no-install-recommends "./$deb" >"$tmp/apt.log" 2>&1 ||
  { cat "$tmp/apt.log" >&2; fail "apt-get could not install $deb"; }
[ -x /usr/bin/vortane ] || fail "/usr/bin/vortane is missing after the installation"
[ "$(/usr/bin/vortane --version)" = "VORTANE 1.1" ] || fail "vortane --version does not say VORTANE 1.1"

# A display of our own (Xvfb picks a free number), and a home of our own, so
# that the program leaves nothing in the user's folders.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$tmp/display")"
mkdir -p "$tmp/home" && chmod 700 "$tmp/home"

samples=$PWD/samples
(cd "$tmp" && exec env -u QT_QPA_PLATFORM HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/home" \
  XDG_CONFIG_HOME="$tmp/home/.config" XDG_CACHE_HOME="$tmp/home/.cache" XDG_DATA_HOME="$tmp/home/.local/share" \
  QT_QPA_PLATFORM=xcb /usr/bin/vortane "$samples") >"$tmp/program.log" 2>&1 &
program=$!

# The main window, by its exact title.
window=""
for _ in $(seq 1 300); do
  kill -0 "$program" 2>/dev/null || fail "the program ended early"
  window=$(xdotool search --name '^VORTANE 1\.1$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || fail "no window titled \"VORTANE 1.1\""
[ "$(xdotool getwindowname "$window")" = "VORTANE 1.1" ] || fail "the window's title is not \"VORTANE 1.1\""

# Thumbnails painted: the grid's area, a plain button-face colour while empty,
# holds hundreds of colours once the sample pictures are drawn in it.
colours=0
for _ in $(seq 1 120); do
  if import -window "$window" "$tmp/shot.png" 2>/dev/null; then
    read -r width height < <(identify -format '%w %h\n' "$tmp/shot.png")
    # The area below the menu bar and toolbar, above the status bar.
    colours=$(convert "$tmp/shot.png" -crop "$((width - 16))x$((height - 140))+8+90" +repage \
      -format '%k' info: 2>/dev/null || echo 0)
    [ "$colours" -ge 500 ] && break
  fi
  sleep 0.5
done
mkdir -p build && cp "$tmp/shot.png" build/install-check-shot.png 2>/dev/null || true
[ "$colours" -ge 500 ] ||
  fail "no thumbnails painted ($colours colours in the grid; the window is in build/install-check-shot.png)"
kill -0 "$program" 2>/dev/null || fail "the program ended after painting"

echo "install-check: $deb installed, \"VORTANE 1.1\" painted ${colours} colours of thumbnails," \
  "removed again ($(($(date +%s) - start)) s)"
