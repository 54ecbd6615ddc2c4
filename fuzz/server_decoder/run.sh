#!/usr/bin/env bash
# Runs the fuzz target of the database server's message decoder for SECONDS (default 600);
# see fuzz/run_target.sh. Seeds: one valid request per kind of parameter layout.
# Usage: fuzz/server_decoder/run.sh [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../run_target.sh" server_decoder "${1:-600}" -max_len=4096
