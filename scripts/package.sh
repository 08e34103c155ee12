#!/usr/bin/env bash
# Builds the Debian package into build/package/ (vortane_<version>_<arch>.deb,
# its debug symbols package, .buildinfo and .changes).
#   package.sh           reuses the previous package build's objects
#   package.sh --clean   builds from scratch
# dpkg-buildpackage writes its results beside the source folder, so the
# sources are copied to build/package/src/vortane first and built there.
set -euo pipefail
cd "$(dirname "$0")/.."
clean=0
for a in "$@"; do
  case $a in
    --clean) clean=1 ;;
    *) echo "package.sh: unknown option $a" >&2; exit 2 ;;
  esac
done
bash scripts/deps.sh

out=build/package
src=$out/src/vortane
[ $clean = 1 ] && rm -rf "$out"
mkdir -p "$src"
# A fresh copy of the sources, keeping only the previous build folder (obj-*).
find "$src" -mindepth 1 -maxdepth 1 ! -name 'obj-*' -exec rm -rf {} +
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked and new files, not the ignored ones (build/ among them).
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$src"
else
  tar --exclude=./.git --exclude=./build --exclude="./build-*" -cf - . | tar -xf - -C "$src"
fi

rm -f "$out"/*.deb "$out"/*.buildinfo "$out"/*.changes "$out"/src/*.deb "$out"/src/*.buildinfo "$out"/src/*.changes
(cd "$src" && nice dpkg-buildpackage -b -us -uc -nc -j"$(nproc)" >../build.log 2>&1) || {
  tail -40 "$out/src/build.log" >&2
  echo "package.sh: dpkg-buildpackage failed, the whole log is $out/src/build.log" >&2
  exit 1
}
mv "$out"/src/*.deb "$out"/src/*.buildinfo "$out"/src/*.changes "$out"/
ls -l "$out"/*.deb
