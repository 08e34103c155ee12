#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite on Qt's
# offscreen platform. With --sanitize, also a second time under
# AddressSanitizer and UndefinedBehaviorSanitizer. Builds the Debian package
# too and checks it (scripts/package.sh, scripts/check-package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=0
for a in "$@"; do [ "$a" = "--sanitize" ] && sanitize=1; done

bash scripts/deps.sh
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

bash scripts/build.sh release
# The print system the printing tests print to: this tree's own cupsd, reached
# only through CUPS_SERVER (the tests are skipped where it cannot start).
eval "$(bash scripts/cups.sh env)"
bash scripts/cups.sh start || echo "test.sh: no print system, the CUPS printing test will be skipped" >&2
trap 'bash scripts/cups.sh stop' EXIT
ctest --test-dir build/release --output-on-failure -j "$(nproc)" --timeout 600
# The Debian package, and the checks of what it ships (desktop entry, AppStream
# metainfo, manual page, lintian).
bash scripts/package.sh
bash scripts/check-package.sh

# The pixel tests once more on a screen of device pixel ratio 2, where they
# read device pixels. One ctest name pattern a line.
HIDPI_TESTS=(
  '^ImageSlider\.'
  '^Slide[./]'
  '^DiapoFormTest\.'
  '^QuickRepTest\.PreviewPagesAtTheScreensDensity$'
  '^GPanel\.'
  '^XPMenu\.'
  '^Grid'
)
hidpi=$(IFS='|'; echo "${HIDPI_TESTS[*]}")
QT_SCALE_FACTOR=2 ctest --test-dir build/release --output-on-failure -j "$(nproc)" --timeout 600 -R "$hidpi"

if [ $sanitize = 1 ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1:suppressions=$PWD/scripts/asan.supp
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  bash scripts/build.sh asan
  ctest --test-dir build/asan --output-on-failure -j "$(nproc)" --timeout 900
fi
