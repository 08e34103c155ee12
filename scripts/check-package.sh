#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh made: its desktop entry,
# AppStream metainfo and manual page as shipped, the files it must hold, and
# lintian. Fails on any error; lintian's warnings are shown and do not fail.
set -euo pipefail
cd "$(dirname "$0")/.."
changes=$(ls build/package/vortane_*.changes 2>/dev/null | head -1 || true)
deb=$(ls build/package/vortane_*.deb 2>/dev/null | head -1 || true)
[ -n "$changes" ] && [ -n "$deb" ] || { echo "check-package: no package; run scripts/package.sh" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
dpkg-deb -x "$deb" "$root"
status=0
problem() { echo "check-package: $*" >&2; status=1; }

for f in usr/bin/vortane usr/share/vortane/help/index.html usr/share/vortane/help/sommaire.txt \
  usr/share/vortane/help/motscles.txt usr/share/applications/vortane.desktop \
  usr/share/icons/hicolor/scalable/apps/vortane.svg usr/share/icons/hicolor/48x48/apps/vortane.png \
  usr/share/icons/hicolor/256x256/apps/vortane.png usr/share/man/man1/vortane.1.gz; do
  [ -e "$root/$f" ] || problem "the package lacks /$f"
done
for size in 48 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/vortane.png
  [ -e "$png" ] || continue
  [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || problem "$png is not ${size}x${size}"
  # Drawn, not blank: the folder covers about half of the square.
  coverage=$(convert "$png" -alpha extract -format '%[fx:mean]' info:)
  awk -v c="$coverage" 'BEGIN { exit !(c > 0.3) }' || problem "$png is almost empty (coverage $coverage)"
done
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml 2>/dev/null | head -1 || true)
[ -n "$metainfo" ] || problem "the package lacks its AppStream metainfo"
# Dependencies come from the libraries the program links.
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || problem "Depends lacks the Qt libraries: $(dpkg-deb -f "$deb" Depends)"

desktop-file-validate "$root/usr/share/applications/vortane.desktop" || problem "desktop-file-validate failed"
[ -z "$metainfo" ] || appstreamcli validate --no-net "$metainfo" || problem "appstreamcli validate failed"

# The manual page formats without a warning and names every option of --help.
man=$root/usr/share/man/man1/vortane.1.gz
if [ -e "$man" ]; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man" 2>&1 >"$tmp/man.txt") || true
  [ -z "$warnings" ] || problem "the manual page has warnings: $warnings"
  for option in $("$root/usr/bin/vortane" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" "$tmp/man.txt" || problem "the manual page does not describe $option"
  done
fi

# lintian runs as root in CI, which it only warns about.
lintian_status=0
lintian --fail-on error --info --tag-display-limit 0 "$changes" >"$tmp/lintian.txt" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$tmp/lintian.txt" || true
[ $lintian_status -eq 0 ] || problem "lintian found errors (status $lintian_status)"
if [ $status = 0 ]; then
  echo "check-package: $(basename "$deb") passes desktop-file-validate, appstreamcli and lintian" \
    "($(grep -c '^W:' "$tmp/lintian.txt" || true) lintian warnings)"
fi
exit $status
