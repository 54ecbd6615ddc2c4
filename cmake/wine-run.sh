#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine: the CMAKE_CROSSCOMPILING_EMULATOR of
# cmake/mingw-w64-x86_64.cmake, used by ctest and by build steps that run a built tool.
# Absolute paths of the build machine among the arguments become Wine's drive Z: paths, so a
# tool can be told where to write; the Wine prefix is the build's own unless WINEPREFIX is set.
# Usage: wine-run.sh <program folder> <program> [arguments]: the DLLs of the program folder
# (the engine's) are found from anywhere in the build, as the runtime's are.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
: "${WINEPREFIX:=${INXBLD_WINEPREFIX:-$here/build-windows/wineprefix}}"
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Programs outside the program folders (build tools) find the mingw runtime DLLs there.
export WINEPATH="Z:/usr/x86_64-w64-mingw32/lib;Z:/usr/x86_64-w64-mingw32/bin${WINEPATH:+;$WINEPATH}"
dll_folder=$1
program=$2
shift 2
export WINEPATH="Z:$dll_folder;$WINEPATH"
args=()
for a in "$@"; do
  if [[ $a == /* && -d $(dirname "$a") ]]; then a="Z:$a"; fi
  args+=("$a")
done
exec wine "$program" "${args[@]}"
