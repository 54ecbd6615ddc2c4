#!/usr/bin/env bash
# Builds one fuzz target (clang, libFuzzer, ASan, UBSan) into build-fuzz/ and runs it for
# SECONDS in fork mode, going on after a crash.
# Usage: fuzz/run_target.sh NAME SECONDS [LIBFUZZER-FLAG...]
# NAME is a folder of fuzz/ holding seeds/ (read, never written) and crashes/. The growing
# corpus is build-fuzz/corpus/NAME; crashing inputs land in build-fuzz/artifacts/NAME/: sort
# them with fuzz/triage.sh NAME and copy one reproducer per distinct fault into
# fuzz/NAME/crashes/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=$1
seconds=$2
shift 2
out=${FUZZ_BUILD:-$root/build-fuzz}
"$root/fuzz/build.sh" "fuzz_$name"
mkdir -p "$out/corpus/$name" "$out/artifacts/$name"
"$out/fuzz_$name" -max_total_time="$seconds" -timeout=10 -fork=1 -ignore_crashes=1 \
  -print_final_stats=1 "$@" -artifact_prefix="$out/artifacts/$name/" \
  "$out/corpus/$name" "$root/fuzz/$name/seeds"
