#!/usr/bin/env bash
# Groups the crashing inputs a fuzz run left in build-fuzz/artifacts/TARGET/ by the first
# sanitizer report each one gives (file and line, without the values), printing a count, the
# fault and one example input per group.
# Usage: fuzz/triage.sh TARGET     (TARGET: key_expression, index_file, table_file)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=$1
out=${FUZZ_BUILD:-$root/build-fuzz}
shopt -s nullglob
declare -A count example
for f in "$out/artifacts/$target"/crash-* "$out/artifacts/$target"/timeout-* \
         "$out/artifacts/$target"/oom-* "$out/artifacts/$target"/leak-*; do
  fault=$("$out/fuzz_$target" -timeout=10 "$f" 2>&1 |
    grep -m1 -E "runtime error|ERROR: (Address|Leak)Sanitizer|deadly signal|timeout|out-of-memory" |
    sed -E 's/^==[0-9]+==//; s/(\.cpp:[0-9]+):[0-9]+:/\1:/; s/ on address.*//; s/ \(pid.*//' |
    awk -F'runtime error: ' 'NF > 1 { gsub(/-?[0-9][0-9.e+]*/, "N", $2); print $1 "runtime error: " $2; next } { print }' ||
    true)
  [[ -n $fault ]] || fault="does not reproduce"
  count[$fault]=$(( ${count[$fault]:-0} + 1 ))
  example[$fault]=$f
done
for fault in "${!count[@]}"; do
  printf '%5d  %s\n       e.g. %s\n' "${count[$fault]}" "$fault" "${example[$fault]}"
done
