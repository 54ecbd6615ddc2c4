#!/usr/bin/env bash
# Builds the fuzz target of the table file reader (clang, libFuzzer, ASan, UBSan)
# into build-fuzz/ and runs it for SECONDS in fork mode, going on after a crash.
# Usage: fuzz/table_file/run.sh [SECONDS]   (default 600)
# The growing corpus is build-fuzz/corpus/table_file; the seeds in fuzz/table_file/seeds are
# read, never written. Crashing inputs land in build-fuzz/artifacts/table_file/: sort them
# with fuzz/triage.sh table_file and copy one reproducer per distinct fault into
# fuzz/table_file/crashes/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-600}
out=${FUZZ_BUILD:-$root/build-fuzz}
"$root/fuzz/build.sh" fuzz_table_file
mkdir -p "$out/corpus/table_file" "$out/artifacts/table_file"
"$out/fuzz_table_file" -max_total_time="$seconds" -max_len=65536 -timeout=10 -fork=1 -ignore_crashes=1 \
  -print_final_stats=1 -artifact_prefix="$out/artifacts/table_file/" "$out/corpus/table_file" "$here/seeds"
