#!/usr/bin/env bash
# The desktop tool on a real X server (Xvfb) with a real mouse click (xdotool): a demo
# installation is laid out, VlrBldInx is started from its program folder, "Start" is clicked;
# the outcome box must say the run completed while the stop signal stands, and once it is
# confirmed the signal must be gone and the log must hold the successful run.
#   window_click_test.sh BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  cat "$work/gui.log" "$work/xvfb.log" >&2 2>/dev/null || true
  exit 1
}

# Waits up to $2 tenths of a second (default 200) for a visible window named $1; prints its id.
wait_window() {
  for _ in $(seq "${2:-200}"); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

"$bin/vlrdemo" "$work/demo" --records 20 >/dev/null

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "no X server could be started"
export DISPLAY=":$(head -n 1 "$work/display")"

(cd "$work/demo/Program" && exec env -u QT_QPA_PLATFORM ./VlrBldInx) >"$work/gui.log" 2>&1 &
pids+=($!)
main=$(wait_window "Rebuild Indexes ") || fail "the main window did not appear"
eval "$(xdotool getwindowgeometry --shell "$main")"
# "Start": left 108, top 70, 75 x 25 in the client area; click its middle. A click that comes
# before the window takes input is lost, so it is repeated (a disabled window ignores more).
box=
for _ in 1 2 3; do
  xdotool mousemove --sync $((X + 108 + 37)) $((Y + 70 + 12)) click 1
  box=$(wait_window "VlrBldInx" 100) && break
done
[[ -n $box ]] || fail "no outcome box"
[[ -f $work/demo/DBSys/VeloraStop.INI ]] || fail "no stop signal while the outcome box is up"
xdotool windowfocus --sync "$box" key Return
for _ in $(seq 100); do
  xdotool search --onlyvisible --name "^VlrBldInx\$" >/dev/null 2>&1 || break
  sleep 0.1
done
sleep 0.2
[[ ! -e $work/demo/DBSys/VeloraStop.INI ]] || fail "the stop signal stayed after the run"
log=$work/demo/Logs/UserLog_VlrBldInx.TXT
grep -a -A1 "Proc_Name=MainFrm-Bld-Eof" "$log" | tail -n 1 | grep -q "^Y" ||
  fail "the log holds no successful run"
echo "window run completed successfully"
