#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Quick when everything is already there: apt-get runs only for what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs libpng-dev zlib1g-dev libgif-dev
  libtiff-dev libexif-dev libmagickcore-6.q16-dev liblcms2-dev
  libseccomp-dev libfontconfig-dev libzstd-dev
  imagemagick graphicsmagick
  xvfb xdotool x11-utils openbox libxcb1-dev
  feh dbus-daemon # for the start-up benchmark only (bench/startup.sh)
  cups cups-bsd cups-client printer-driver-cups-pdf ghostscript poppler-utils
  clang libclang-rt-14-dev
  fonts-dejavu-core fonts-liberation2 qt6-translations-l10n
  debhelper dpkg-dev lintian appstream desktop-file-utils man-db git
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
