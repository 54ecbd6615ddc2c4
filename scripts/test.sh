#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test with ctest.
#   bash scripts/test.sh --windows   does the same for the Windows build under Wine
#                                    (scripts/test-windows.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ ${1:-} == --windows ]]; then
  shift
  exec bash "$root/scripts/test-windows.sh" "$@"
fi
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$@"
build=${BUILD_DIR:-$root/build}
cd "$build"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} ctest --output-on-failure -j "$(nproc)"
