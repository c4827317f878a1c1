#!/usr/bin/env bash
# Without a display the program says so in one line on standard error and exits with 1.
#   no_display.sh WEVO
set -uo pipefail
err=$(env -u DISPLAY -u WAYLAND_DISPLAY WEVO_DISPLAY=sdl "$1" 2>&1 >/dev/null)
status=$?
[ "$status" = 1 ] || { echo "FAIL: exit status $status"; exit 1; }
[ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || { echo "FAIL: not one line: $err"; exit 1; }
[[ "$err" == "Wevo: cannot open a window: "?* ]] || { echo "FAIL: says '$err'"; exit 1; }
echo "PASS: $err"
