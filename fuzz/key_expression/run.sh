#!/usr/bin/env bash
# Builds the fuzz target of the key and filter expression parsers (clang, libFuzzer, ASan, UBSan)
# into build-fuzz/ and runs it for SECONDS in fork mode, going on after a crash.
# Usage: fuzz/key_expression/run.sh [SECONDS]   (default 600)
# The growing corpus is build-fuzz/corpus/key_expression; the seeds in fuzz/key_expression/seeds are
# read, never written. Crashing inputs land in build-fuzz/artifacts/key_expression/: sort them
# with fuzz/triage.sh key_expression and copy one reproducer per distinct fault into
# fuzz/key_expression/crashes/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-600}
out=${FUZZ_BUILD:-$root/build-fuzz}
"$root/fuzz/build.sh" fuzz_key_expression
mkdir -p "$out/corpus/key_expression" "$out/artifacts/key_expression"
"$out/fuzz_key_expression" -max_total_time="$seconds" -max_len=512 -dict="$here/expr.dict" -timeout=10 -fork=1 -ignore_crashes=1 \
  -print_final_stats=1 -artifact_prefix="$out/artifacts/key_expression/" "$out/corpus/key_expression" "$here/seeds"
