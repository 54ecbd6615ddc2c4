#!/usr/bin/env bash
# Runs the fuzz target of the index file reader for SECONDS (default 600); see fuzz/run_target.sh.
# Usage: fuzz/index_file/run.sh [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../run_target.sh" index_file "${1:-600}" -max_len=65536
