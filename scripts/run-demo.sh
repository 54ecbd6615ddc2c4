#!/usr/bin/env bash
# run-demo.sh [--server]: the tool's main job, the rebuild of every index, on the demo
# installation.
#  1. installs the system packages that are missing, configures and builds the tool, the demo
#     generator and the database server into build/ (or $BUILD_DIR);
#  2. lays out the demo installation in build/demo (build/demo-server with --server) when there
#     is none yet (vlrdemo), and gives its program folder the freshly built executables;
#  3. with --server, starts a dbserver on a free loopback port serving the demo's database and
#     makes the demo a server installation pointed at it; the server is stopped at the end;
#  4. runs the rebuild from the demo's program folder: the window (VlrBldInx) when a display is
#     available, the command-line runner (VlrBldInxCli) otherwise.
# Exit code: the runner's (0 "Completed Successfully", 1 "Error in Indexes Rebuild ", 2 a
# start-up check failed); after the window, 0 when its run completed successfully, else 1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
server=0
case ${1:-} in
  --server) server=1 ;;
  "") ;;
  *) echo "usage: bash scripts/run-demo.sh [--server]" >&2; exit 2 ;;
esac

bash "$root/scripts/install-deps.sh"
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target vlrdemo VlrBldInxCli dbserver -j "$(nproc)"
bin=$build/bin

demo=$build/demo
((server)) && demo=$build/demo-server
if [[ ! -f $demo/Program/VeloraCRM.ini ]]; then
  "$bin/vlrdemo" "$demo"
fi
for exe in VlrBldInx VlrBldInxCli; do
  [[ -x $bin/$exe ]] && cp -p "$bin/$exe" "$demo/Program/$exe"
done

if ((server)); then
  port_file=$demo/server.port
  rm -f "$port_file"
  printf '[SERVER]\nADDRESS=127.0.0.1\nPORT=0\n' >"$demo/server.cfg"
  "$bin/dbserver" "$demo/DB" --config "$demo/server.cfg" --port-file "$port_file" \
    2>"$demo/server.log" &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 300); do
    [[ -s $port_file ]] && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$demo/server.log" >&2; exit 2; }
    sleep 0.1
  done
  [[ -s $port_file ]] || { echo "run-demo: dbserver did not start" >&2; exit 2; }
  "$bin/vlrdemo" "$demo" --server-port "$(cat "$port_file")"
fi

cd "$demo/Program"
if [[ (-n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-}) && -x ./VlrBldInx ]]; then
  echo "run-demo: the window is open; press \"Start\", then close it"
  log=$demo/Logs/UserLog_VlrBldInx.TXT
  runs_before=$(grep -a -c "Proc_Name=MainFrm-Bld-Eof" "$log" 2>/dev/null || true)
  status=0
  ./VlrBldInx || status=$?
  ((status == 0)) || exit 2  # a start-up check failed
  # The window showed the outcome; the log holds it as the run's last result.
  runs_after=$(grep -a -c "Proc_Name=MainFrm-Bld-Eof" "$log" 2>/dev/null || true)
  if [[ ${runs_after:-0} == "${runs_before:-0}" ]]; then
    echo "run-demo: the window was closed without a run"
    exit 1
  fi
  last=$(grep -a -A1 "Proc_Name=MainFrm-Bld-Eof" "$log" | tail -n 1 | tr -d '\r')
  if [[ $last == Y ]]; then echo "Completed Successfully"; exit 0; fi
  echo "Error in Indexes Rebuild "
  exit 1
fi
status=0
./VlrBldInxCli || status=$?
exit "$status"
