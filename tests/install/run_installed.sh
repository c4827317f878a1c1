#!/usr/bin/env bash
# Starts the installed program on the X server that xvfb-run.sh set up, waits for its window
# titled "Wevo", closes it through the window manager (openbox turns Alt+F4 into
# WM_DELETE_WINDOW) and expects exit status 0.
#   run_installed.sh WEVO
set -uo pipefail
wevo=$1
[ "${WEVO_E2E_WM:-0}" = 1 ] || { echo "no window manager runs"; exit 1; }
err=$(mktemp)
trap 'rm -f "$err"' EXIT

env -u WEVO_DISPLAY "$wevo" 2>"$err" &
pid=$!
id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Wevo$' 2>/dev/null | head -n1)
if [ -z "$id" ]; then
  kill "$pid" 2>/dev/null
  echo "no window titled Wevo appeared: $(cat "$err")"
  exit 1
fi
sleep 0.5
xdotool windowactivate --sync "$id" >/dev/null 2>&1
xdotool key --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  wait "$pid"
  echo "the program did not end after the window manager closed its window"
  exit 1
fi
wait "$pid"
status=$?
[ "$status" = 0 ] || { echo "the program ended with status $status: $(cat "$err")"; exit 1; }
echo "the installed program closed through the window manager with status 0"
