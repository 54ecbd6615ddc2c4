#!/usr/bin/env bash
# Prints, through Wine, the raw section lines that the Windows profile functions return for each
# INI file given (see profile_lines_dump.c). Dev-time only; the tests need neither Wine nor mingw.
# Needs: apt-get install -y --no-install-recommends wine64 wine g++-mingw-w64-x86-64
# Usage: run.sh FILE.ini...   (output per file: a '== FILE' line, then the dump)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=${PROFILE_ORACLE_DIR:-/tmp/profile-oracle}
mkdir -p "$work"
exe=$work/profile_lines_dump.exe
if [[ ! -x $exe || $here/profile_lines_dump.c -nt $exe ]]; then
  x86_64-w64-mingw32-gcc -O2 "$here/profile_lines_dump.c" -o "$exe"
fi
wine=/usr/lib/wine/wine64; [[ -x $wine ]] || wine=$(command -v wine64 || command -v wine)
export WINEDEBUG=-all WINEPREFIX=$work/prefix
for f in "$@"; do
  abs=$(cd "$(dirname "$f")" && pwd)/$(basename "$f")
  echo "== $f"
  "$wine" "$exe" "Z:${abs//\//\\}" 2>/dev/null | tr -d '\r'
done
