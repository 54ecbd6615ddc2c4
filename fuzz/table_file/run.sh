#!/usr/bin/env bash
# Runs the fuzz target of the table file reader for SECONDS (default 600); see fuzz/run_target.sh.
# Usage: fuzz/table_file/run.sh [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../run_target.sh" table_file "${1:-600}" -max_len=65536
