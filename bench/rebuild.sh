#!/usr/bin/env bash
# Rebuild benchmark: a whole rebuild run on a generated installation of N records in four
# tables, split into its fixed pauses, the engine's index builds, its statements (the null-key
# cleanup) and the rest; against the same orders built one by one with dbtool index.
#
#   bench/rebuild.sh [N]                      (default N = 1,000,000)
#
# 1. rebuild_bench generate lays the installation out once in $WORK/pristine (kept for reruns).
# 2. Timed under /usr/bin/time -v: rebuild_bench run on a fresh copy. The tool's pauses are
#    recorded, not slept (they are fixed: 50 ms per cleanup entry), and reported apart.
# 3. Timed: the same eleven orders built one by one with dbtool index on another fresh copy
#    whose index files were deleted first, as the run deletes them.
# Environment: WORK (default /tmp/inxbld-rebuild-N), BIN (folder of rebuild_bench, dbtool and
# the engine files; default build/bin).
# Build first: cmake -S . -B build -G Ninja -DINXBLD_BUILD_BENCH=ON
#              cmake --build build --target rebuild_bench dbtool inxbld_engine_client
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
n=${1:-1000000}
work=${WORK:-/tmp/inxbld-rebuild-$n}
bin=${BIN:-$root/build/bin}
mkdir -p "$work"

timed() {
  local label=$1
  shift
  /usr/bin/time -v -o "$work/$label.time" "$@" > "$work/$label.out"
  local wall rss cpu
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/$label.time" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }')
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/$label.time")
  cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.2f", s}' "$work/$label.time")
  echo "$label seconds $wall cpu_seconds $cpu peak_rss_kb $rss"
}

echo "# N=$n work=$work $(date -u '+%F %T') load: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ ! -d "$work/pristine/DB" ]; then
  timed generate "$bin/rebuild_bench" generate "$work/pristine" "$n"
fi
grep SORT_BUFFER_KB "$work/pristine/Program/adslocal.cfg" || true

rm -rf "$work/run" && cp -r "$work/pristine" "$work/run"
# The copy's settings file must name the copy's database, not the pristine one.
printf '[DATABASE]\r\nPath=%s\r\n' "$work/run/DB" > "$work/run/Program/VeloraCRM.ini"
timed rebuild "$bin/rebuild_bench" run "$work/run"
cat "$work/rebuild.out"

rm -rf "$work/one" && mkdir -p "$work/one" && cp "$work/pristine/DB/"*.ADT "$work/one/"
one=$work/one
orders() {
  "$bin/dbtool" index "$one/Items.ADT" PRIMARY RECID --unique
  "$bin/dbtool" index "$one/Items.ADT" NAME "UPPER(NAME)"
  "$bin/dbtool" index "$one/Items.ADT" CITYNAME "CITY;NAME"
  "$bin/dbtool" index "$one/Orders.ADT" PRIMARY RECID --unique
  "$bin/dbtool" index "$one/Orders.ADT" BORN BORN --descending
  "$bin/dbtool" index "$one/Orders.ADT" AMOUNT AMOUNT
  "$bin/dbtool" index "$one/Contacts.ADT" NAME NAME
  "$bin/dbtool" index "$one/Contacts.ADT" CITY CITY
  "$bin/dbtool" index "$one/Notes.ADT" PRIMARY RECID --unique
  "$bin/dbtool" index "$one/Notes.ADT" NAME NAME
}
export -f orders
export bin one
timed one_by_one bash -c orders

run=$(awk '/^run_seconds/ {print $2}' "$work/rebuild.out")
pauses=$(awk '/^pauses_seconds/ {print $2}' "$work/rebuild.out")
base=$(awk '/Elapsed \(wall clock\)/ {print $NF}' "$work/one_by_one.time" |
  awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }')
awk -v r="$run" -v b="$base" -v p="$pauses" \
  'BEGIN { printf "run_less_pauses / one_by_one = %.2f (run %.2f s, pauses %.2f s, one by one %.2f s)\n", r / b, r, p, b }'
