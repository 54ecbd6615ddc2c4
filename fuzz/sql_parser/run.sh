#!/usr/bin/env bash
# Builds the SQL parser fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) and runs it.
# Usage: fuzz/sql_parser/run.sh [SECONDS]   (default 600)
# The build and the growing corpus live in $FUZZ_DIR (default build-fuzz-sql/ at the top of
# the work tree); the seeds in fuzz/sql_parser/seeds are read, never written.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-600}
out=${FUZZ_DIR:-$root/build-fuzz-sql}
mkdir -p "$out/corpus"
src=$root/src/dbengine
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" \
  "$here/fuzz_sql_parser.cpp" \
  "$src/sql/lexer.cpp" "$src/sql/parser.cpp" "$src/sql/predicate_parser.cpp" "$src/sql/sql_error.cpp" \
  "$src/fulltext/fulltext_options.cpp" "$src/fulltext/word_splitter.cpp" \
  "$src/collation/collation.cpp" "$src/collation/crc32.cpp" \
  -o "$out/fuzz_sql_parser"
"$out/fuzz_sql_parser" -max_total_time="$seconds" -max_len=1048576 -timeout=10 \
  -dict="$here/sql.dict" -print_final_stats=1 "$out/corpus" "$here/seeds"
