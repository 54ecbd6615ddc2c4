#!/usr/bin/env bash
# Configures (first time) and builds the fuzz targets with clang into $FUZZ_BUILD
# (default build-fuzz/ at the top of the work tree). Usage: fuzz/build.sh [TARGET...]
# TARGET: fuzz_key_expression, fuzz_index_file, fuzz_table_file (default: all).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
out=${FUZZ_BUILD:-$root/build-fuzz}
if [[ ! -f "$out/build.ninja" ]]; then
  CXX=clang++ cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=None >/dev/null
fi
if [[ $# -gt 0 ]]; then
  cmake --build "$out" -j2 --target "$@"
else
  cmake --build "$out" -j2
fi
