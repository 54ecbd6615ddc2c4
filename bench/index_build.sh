#!/usr/bin/env bash
# Index-build benchmark: our engine against SQLite on the same generated records.
#
#   bench/index_build.sh [N]                      (default N = 1,000,000)
#
# 1. bench/gen_records.py writes N deterministic records as CSV (kept in $WORK/csv for reruns).
# 2. The records are loaded into one of our tables (dbtool create, then bench/load_table.py
#    writes the records into the file, byte for byte what dbtool import writes; LOADER=import
#    uses dbtool import instead) and into a SQLite table (sqlite3 .import); both loads are
#    timed apart, they are not the benchmark.
# 3. Timed: the five orders (a 12-character key, a two-field compound, UPPER of a name, a
#    descending date, an integer) built by our engine (bench/index_bench: five creations, then
#    one rebuild of all five), and the same five indexes created (then REINDEXed) by sqlite3.
#    Each step runs under /usr/bin/time -v for its wall and CPU time and peak RSS.
# Sort memory: our engine gets SORT_BUFFER_KB=$BUDGET_KB (adslocal.cfg of a copy of the engine
# files in $WORK/engine), SQLite PRAGMA cache_size=-$BUDGET_KB (the same KiB).
# Durability: our engine syncs the index file at every build's commit (fsync, twice);
# SQLite runs with its defaults journal_mode=DELETE, synchronous=FULL (fsync at commit).
# Threads: our engine sorts on a helper thread beside the scan (and checks the next chunk of
# records on another); SQLite gets PRAGMA threads=$SQLITE_THREADS (default 1: one helper
# thread for its sorter).
#
# Environment: BUDGET_KB (default 16384), WORK (default /tmp/inxbld-bench-N), BIN (folder of
# dbtool, index_bench and the engine files; default build-bench/bin), SQLITE=0 to skip SQLite
# (the memory run), REINDEX=0 to skip the rebuild steps, REPEAT rounds of the timed builds
# (default 3; medians and their ratios are printed at the end), LOADER (load_table or import),
# SQLITE_THREADS (default 1).
# Build first: cmake -S . -B build-bench -G Ninja -DINXBLD_BUILD_BENCH=ON
#              cmake --build build-bench --target dbtool index_bench inxbld_engine_client
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
n=${1:-1000000}
budget_kb=${BUDGET_KB:-16384}
work=${WORK:-/tmp/inxbld-bench-$n}
bin=${BIN:-$root/build-bench/bin}
run_sqlite=${SQLITE:-1}
run_reindex=${REINDEX:-1}
repeat=${REPEAT:-3}
loader=${LOADER:-load_table}
sqlite_threads=${SQLITE_THREADS:-1}
fields='CODE:C:12,NAME:C:30,CITY:C:20,BORN:D,AMOUNT:I'
mkdir -p "$work"

# Runs a command under /usr/bin/time -v; prints "LABEL seconds S cpu_seconds C peak_rss_kb K"
# (wall time, user + system time, peak resident set).
timed() {
  local label=$1
  shift
  /usr/bin/time -v -o "$work/$label.time" "$@" > "$work/$label.out"
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/$label.time" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }')
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/$label.time")
  cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.2f", s}' "$work/$label.time")
  echo "$label seconds $wall cpu_seconds $cpu peak_rss_kb $rss"
  eval "t_$label=$wall c_$label=$cpu"
}

echo "# N=$n budget=${budget_kb}KiB work=$work $(date -u '+%F %T') load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "# durability: ours fsyncs the index file twice per build; sqlite synchronous=FULL, journal_mode=DELETE"
echo "# threads: ours scan + sort helper + record-check helper; sqlite PRAGMA threads=$sqlite_threads; sqlite cache_size=-${budget_kb} (KiB)"
if [[ ! -f "$work/csv/.complete-$n" ]]; then
  rm -rf "$work/csv"
  timed generate python3 "$here/gen_records.py" "$n" "$work/csv"
  touch "$work/csv/.complete-$n"
fi

# A private copy of the engine files with the chosen sort budget.
mkdir -p "$work/engine"
cp "$bin/libace32.so" "$bin/libadsloc32.so" "$bin/Ansi.chr" "$work/engine/"
printf '[SETTINGS]\nSORT_BUFFER_KB=%s\n' "$budget_kb" > "$work/engine/adslocal.cfg"

# Our table, loaded with dbtool.
rm -rf "$work/ours" && mkdir -p "$work/ours"
table=$work/ours/bench.ADT
cat > "$work/load_ours.sh" <<LOAD
set -euo pipefail
"$bin/dbtool" create "$table" --fields "$fields" >/dev/null
if [[ $loader == import ]]; then
  for part in "$work"/csv/part-*.csv; do "$bin/dbtool" import "$table" "\$part" >/dev/null; done
else
  python3 "$here/load_table.py" "$table" "$work"/csv/part-*.csv >/dev/null
fi
LOAD
timed load_ours bash "$work/load_ours.sh"

# The SQLite table, loaded with .import.
db=$work/sqlite/bench.db
rm -rf "$work/sqlite" && mkdir -p "$work/sqlite"
export SQLITE_TMPDIR=$work/sqlite
if [[ $run_sqlite == 1 ]]; then
  {
    echo "CREATE TABLE t(code TEXT, name TEXT, city TEXT, born TEXT, amount INTEGER);"
    for part in "$work"/csv/part-*.csv; do echo ".import --csv --skip 1 $part t"; done
  } > "$work/load_sqlite.sql"
  timed load_sqlite sqlite3 "$db" ".read $work/load_sqlite.sql"
fi

# The timed builds, REPEAT rounds, ours and SQLite alternating so that both see the same
# background load; each round starts without indexes (index file deleted, indexes dropped).
pragmas="PRAGMA cache_size=-$budget_kb; PRAGMA synchronous=FULL; PRAGMA journal_mode=DELETE; PRAGMA threads=$sqlite_threads;"
cat > "$work/sqlite_create.sql" <<SQL
$pragmas
CREATE UNIQUE INDEX i_code ON t(code);
CREATE INDEX i_cityname ON t(city, name);
CREATE INDEX i_uname ON t(upper(name));
CREATE INDEX i_born ON t(born DESC);
CREATE INDEX i_amount ON t(amount);
SQL
drop="DROP INDEX IF EXISTS i_code; DROP INDEX IF EXISTS i_cityname; DROP INDEX IF EXISTS i_uname;
DROP INDEX IF EXISTS i_born; DROP INDEX IF EXISTS i_amount; VACUUM;"
steps=(ours_create)
[[ $run_reindex == 1 ]] && steps+=(ours_reindex)
[[ $run_sqlite == 1 ]] && steps+=(sqlite_create)
[[ $run_sqlite == 1 && $run_reindex == 1 ]] && steps+=(sqlite_reindex)
for round in $(seq 1 "$repeat"); do
  rm -f "$work/ours/bench.Adi"
  timed "ours_create_$round" "$bin/index_bench" "$work/engine" "$table" create
  cat "$work/ours_create_$round.out"
  if [[ $run_reindex == 1 ]]; then
    timed "ours_reindex_$round" "$bin/index_bench" "$work/engine" "$table" reindex
  fi
  if [[ $run_sqlite == 1 ]]; then
    sqlite3 "$db" "$drop"
    timed "sqlite_create_$round" sqlite3 "$db" ".read $work/sqlite_create.sql"
    if [[ $run_reindex == 1 ]]; then
      timed "sqlite_reindex_$round" sqlite3 "$db" "$pragmas REINDEX;"
    fi
  fi
done
"$bin/dbtool" verify "$table" > "$work/verify.out" || { echo "verify failed:"; head "$work/verify.out"; exit 1; }
ls -l "$work/ours" "$work/sqlite"

# Medians over the rounds, then the ratios of the medians.
median() {  # VARIABLE-PREFIX STEP: the median of ${PREFIX}_STEP_1..REPEAT
  for round in $(seq 1 "$repeat"); do eval "echo \${$1_$2_$round}"; done | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
for step in "${steps[@]}"; do
  eval "mt_$step=$(median t "$step") mc_$step=$(median c "$step")"
  eval "echo median $step seconds \$mt_$step cpu_seconds \$mc_$step"
done
ratio() {  # LABEL OURS-STEP SQLITE-STEP
  eval "awk -v l=$1 -v a=\$mt_$2 -v b=\$mt_$3 -v c=\$mc_$2 -v d=\$mc_$3" \
    "'BEGIN { printf \"ratio %s (ours/sqlite, medians) wall %.3f cpu %.3f\\n\", l, a / b, c / d }'"
}
if [[ $run_sqlite == 1 ]]; then
  ratio create ours_create sqlite_create
  if [[ $run_reindex == 1 ]]; then
    ratio reindex ours_reindex sqlite_reindex
    ratio ours-reindex-vs-sqlite-create ours_reindex sqlite_create
  fi
fi
