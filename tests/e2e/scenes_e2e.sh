#!/usr/bin/env bash
# End to end on the real display, with a window manager: Free Move chosen
# with the keyboard (Alt+G, then Enter on the first item) animates the client area, and the
# window manager's close in mid-scene takes the window away within a second, and the program
# ends with status 0.
#   scenes_e2e.sh WEVO [SHOT_DIR]     (SHOT_DIR keeps the two screenshots)
# Runs itself on a private X server with openbox (xvfb-run.sh beside it). Exits 77 (skipped; a
# failure under WEVO_REQUIRE_TOOLS) without Xvfb, openbox or the X tools.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${WEVO_E2E_WM:-}" != 1 ]; then
  exec "$here/xvfb-run.sh" "$0" "$@"
fi
source "$here/../support/require.sh"
source "$here/wevo_window.sh"

wevo=$1
shots=${2:-}

require xdotool xwininfo import convert compare

work=$(mktemp -d)
wevo_pid=
cleanup() {
  [ -n "$wevo_pid" ] && kill "$wevo_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -s "$work/wevo.err" ] && cat "$work/wevo.err"; exit 1; }

start_wevo
# Below the menu bar (19) and inside the client edge (2): the 320 x 320 client area.
client="320x320+$((x0 + 2))+$((y0 + 19 + 2))"

# Free Move: the first item of "&Go".
xdotool key --clearmodifiers alt+g
sleep 0.3
xdotool key --clearmodifiers Return
sleep 0.5

import -window root -crop "$client" +repage "$work/first.png" || fail "no screenshot"
sleep 0.2
import -window root -crop "$client" +repage "$work/second.png" || fail "no screenshot"
if [ -n "$shots" ]; then
  mkdir -p "$shots"
  cp "$work/first.png" "$work/second.png" "$shots/"
fi
differ=$(compare -metric AE "$work/first.png" "$work/second.png" null: 2>&1)
[ "${differ%% *}" -gt 0 ] 2>/dev/null || fail "the client area did not change in 200 ms ($differ)"
kill -0 "$wevo_pid" 2>/dev/null || fail "the program ended during the scene"

# The window manager's close in mid-scene: openbox turns Alt+F4 into WM_DELETE_WINDOW. The
# window must be gone within a second; the process may take longer to end, because the leak
# checker of a sanitized build walks the heap on the way out.
start=$(date +%s%N)
xdotool key --clearmodifiers alt+F4
while xwininfo -id "$id" >/dev/null 2>&1; do
  [ $(($(date +%s%N) - start)) -lt 3000000000 ] || fail "the window is still there 3 s after the close"
  sleep 0.02
done
took=$((($(date +%s%N) - start) / 1000000))
while kill -0 "$wevo_pid" 2>/dev/null; do
  [ $(($(date +%s%N) - start)) -lt 20000000000 ] || fail "the program still runs 20 s after the close"
  sleep 0.02
done
wait "$wevo_pid"
status=$?
wevo_pid=
[ "$status" = 0 ] || fail "exit status $status"
[ "$took" -le 1000 ] || fail "the window took $took ms to go after the close"
echo "PASS: $differ pixels changed in 200 ms; the window went $took ms after the close"
