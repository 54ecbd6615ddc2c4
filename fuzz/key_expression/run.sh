#!/usr/bin/env bash
# Runs the fuzz target of the key and filter expression parsers for SECONDS (default 600);
# see fuzz/run_target.sh.
# Usage: fuzz/key_expression/run.sh [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../run_target.sh" key_expression "${1:-600}" -max_len=1048576 -dict="$here/expr.dict"
