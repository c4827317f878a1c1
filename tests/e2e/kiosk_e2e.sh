#!/usr/bin/env bash
# End to end on two compositors that give a window no input, on their headless backends:
# - cage, a kiosk, which wants the client to draw its decorations: the window appears at its
#   size (324 x 343, in the screen's top-left corner, where cage puts it) and its client area
#   is the sky pixel for pixel; when cage goes away the program ends with status 1 and one line
#   of its own.
# - Weston's headless backend, which has no seat at all: the program does not start there, and
#   says so in one line, with status 1 (it does not crash).
#   kiosk_e2e.sh WEVO BACKGROUND_BMP [SCREENSHOT_PNG]   SCREENSHOT_PNG: cage's screen
# Exits 77 (skipped; a failure under WEVO_REQUIRE_TOOLS) when cage, Weston, grim or the image
# tools are missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/require.sh"
require cage weston grim convert compare unshare

wevo=$1
background=$2
screenshot=${3:-}

source "$here/servers.sh"
servers_scratch
fail_picture=screen.png
fail_logs=(wevo.err compositor.log)
source "$here/wlroots.sh"

# one_line WHAT PATTERN: the program's standard error is one line, matching PATTERN.
one_line() {
  [ "$(wc -l <"$work/wevo.err")" = 1 ] && grep -Eq "$2" "$work/wevo.err" ||
    fail "$1: not one line of the program's own on standard error"
}

# 1. cage runs the program itself; a shell between them keeps its status. Cage ends that shell
#    (SIGTERM) as it ends, which then waits for the program.
cat >"$work/run" <<EOF
#!/bin/bash
SDL_VIDEODRIVER=wayland "$wevo" 2>"$work/wevo.err" &
trap 'wait \$!; echo \$? >"$work/status"; exit' TERM
wait \$!
echo \$? >"$work/status"
EOF
chmod +x "$work/run"
as_user cage -- "$work/run" >"$work/compositor.log" 2>&1 &
cage_pid=$!
pids+=($cage_pid)
wait_socket
for _ in $(seq 100); do
  shot
  # The window's grey and sky on cage's black: their extent is the window's.
  read -r w h x0 y0 <<<"$(convert "$work/screen.png" -fill black -fuzz 0 -opaque black \
    -trim -format '%w %h %X %Y' info: 2>/dev/null)"
  [ "${w:-0}" = 324 ] && [ "$(crop_differs 2 21 "$background")" = 0 ] && break
  [ -f "$work/status" ] && fail "the program ended before its window appeared"
  sleep 0.1
done
[ "$w x $h at $x0,$y0" = "324 x 343 at +0,+0" ] ||
  fail "no 324 x 343 window in cage's top-left corner (${w:-?} x ${h:-?} at ${x0:-?},${y0:-?})"
differ=$(crop_differs 2 21 "$background")
[ "$differ" = 0 ] || fail "on cage the client area differs from the sky in $differ pixels"
[ -n "$screenshot" ] && cp "$work/screen.png" "$screenshot"
kill "$cage_pid"
wait "$cage_pid" 2>/dev/null
for _ in $(seq 50); do [ -s "$work/status" ] && break; sleep 0.1; done
[ "$(cat "$work/status" 2>/dev/null)" = 1 ] ||
  fail "when cage went away the status was $(cat "$work/status" 2>/dev/null || echo none), not 1"
one_line "when cage went away" '^Wevo: lost the connection to the display \(.+\)$'

# 2. Weston's headless backend, which has no seat.
rm -f "$XDG_RUNTIME_DIR"/wayland-*
weston --backend=headless-backend.so --use-pixman --socket=wayland-headless --idle-time=0 \
  >"$work/compositor.log" 2>&1 &
pids+=($!)
wait_socket
SDL_VIDEODRIVER=wayland "$wevo" 2>"$work/wevo.err"
status=$?
[ "$status" = 1 ] || fail "on Weston without a seat the status was $status, not 1"
one_line "on Weston without a seat" \
  '^Wevo: cannot open a window: the Wayland compositor wayland-headless offers no seat'
echo "PASS"
