#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on samples/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh release
exec build/release/vortane "${@:-samples/}"
