#!/usr/bin/env bash
# End to end on a screen smaller than the window (300 x 200, openbox): the window is placed with
# its title bar and menu bar on the screen, so that it can be moved and its menu reached.
#   small_screen_e2e.sh WEVO
# Runs itself on a private X server with openbox (xvfb-run.sh beside it). Exits 77 (skipped; a
# failure under WEVO_REQUIRE_TOOLS) when Xvfb, openbox or the X tools are missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [ "${WEVO_E2E_WM:-}" != 1 ]; then
  exec "$here/xvfb-run.sh" --screen 300x200x24 "$0" "$@"
fi

wevo=$1
source "$here/../support/require.sh"
source "$here/wevo_window.sh"
require xdotool xprop xwininfo import convert

wevo_scratch

start_wevo
# openbox sets the frame's extents as it manages the window, which may be a moment after it
# shows.
extents=
for _ in $(seq 50); do
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep '= ' | sed 's/.*= //; s/,//g')
  [ -n "$extents" ] && break
  sleep 0.1
done
[ -n "$extents" ] || fail "openbox set no frame extents"
read -r left right top bottom <<<"$extents"
[ $((x0 - left)) -ge 0 ] && [ $((y0 - top)) -ge 0 ] ||
  fail "the frame's corner is at ($((x0 - left)), $((y0 - top))), off the screen"
# The menu opens from a click on Go, which is on the screen.
xdotool mousemove $((x0 + 10)) $((y0 + 9)) click 1
sleep 0.5
import -window root "$work/root.png" || fail "no screenshot"
got=$(convert "$work/root.png" -format "%[pixel:p{$((x0 + 2)),$((y0 + 2))}]" info:)
[ "$got" = "srgb(0,0,128)" ] || fail "a click on Go: its pixel is $got, not selected"
xdotool key Escape
sleep 0.2
xdotool key --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$wevo_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$wevo_pid" 2>/dev/null && fail "the program did not end after Alt+F4"
wait "$wevo_pid"
status=$?
wevo_pid=
[ "$status" = 0 ] || fail "exit status $status after Alt+F4"
echo "PASS"
