#!/usr/bin/env bash
# Source coverage the fuzz corpora reach: builds the targets with clang's coverage mapping into
# build-fuzz/coverage/, replays each target's corpus (build-fuzz/corpus/TARGET) and seeds once,
# and prints llvm-cov's per-file report for the engine sources that target exercises.
# Usage: fuzz/coverage.sh [TARGET...]   (default: key_expression index_file table_file)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
fuzz_out=${FUZZ_BUILD:-$root/build-fuzz}
out=$fuzz_out/coverage
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(key_expression index_file table_file)
if [[ ! -f "$out/build.ninja" ]]; then
  CXX=clang++ cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=None -DFUZZ_COVERAGE=ON \
    >/dev/null
fi
cmake --build "$out" -j2 --target "${targets[@]/#/fuzz_}" >/dev/null
for t in "${targets[@]}"; do
  case $t in
    key_expression) files=("$root/src/dbengine/expr") ;;
    index_file) files=("$root/src/dbengine/index") ;;
    table_file) files=("$root/src/dbengine/table/table_file.cpp"
                       "$root/src/dbengine/table/table_format.cpp") ;;
  esac
  rm -f "$out/$t".*.profraw
  mkdir -p "$fuzz_out/corpus/$t"
  LLVM_PROFILE_FILE="$out/$t.%p.profraw" "$out/fuzz_$t" -runs=0 \
    "$fuzz_out/corpus/$t" "$here/$t/seeds" >/dev/null 2>&1
  llvm-profdata merge -sparse "$out/$t".*.profraw -o "$out/$t.profdata"
  echo "== $t"
  llvm-cov report "$out/fuzz_$t" -instr-profile="$out/$t.profdata" "${files[@]}" |
    sed "s|$root/||"
done
