#!/usr/bin/env bash
# Installs the dependencies, builds everything, and runs the tool's main job, the rebuild of
# every index, on the bundled demo installation (a copy made under build/demo, so the bundled
# files stay as they are).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
runner=$build/bin/VlrBldInxCli
if [[ ! -x $runner || ! -d $root/demo ]]; then
  echo "run-demo: the build is complete, but the rebuild engine and the command-line runner are"
  echo "not part of this version yet, so there is no rebuild to run on the demo installation."
  exit 0
fi
rm -rf "$build/demo" && cp -r "$root/demo" "$build/demo"
exec "$runner" --installation "$build/demo"
