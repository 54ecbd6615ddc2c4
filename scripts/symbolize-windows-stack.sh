#!/usr/bin/env bash
# Symbolises the call-stack lines of a Windows crash report. Reads the report on stdin, finds
# every "<module>+0x<offset>" frame and prints it again followed by its function, source file
# and line, looked up with the mingw addr2line in the module of that name under the build folder.
#   bash scripts/symbolize-windows-stack.sh build-windows < UserLog_VlrBldInx.TXT
set -euo pipefail
build=${1:?usage: symbolize-windows-stack.sh <windows build folder> < report}
addr2line=${ADDR2LINE:-x86_64-w64-mingw32-addr2line}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}

while IFS= read -r line; do
  line=${line%$'\r'}
  printf '%s\n' "$line"
  if [[ $line =~ ([A-Za-z0-9_.-]+\.(exe|dll))\+0x([0-9a-fA-F]+) ]]; then
    module=${BASH_REMATCH[1]}
    offset=$((16#${BASH_REMATCH[3]}))
    file=$(find "$build" -name "$module" -type f 2>/dev/null | head -n 1)
    [[ -n $file ]] || continue
    # Offsets are from the load address; addr2line wants addresses from the image base.
    base=$("$objdump" -p "$file" | awk '/^ImageBase/ {print $2; exit}')
    address=$(printf '0x%x' $((16#$base + offset)))
    "$addr2line" -f -C -i -e "$file" "$address" | paste - - | sed 's/^/      /'
  fi
done
