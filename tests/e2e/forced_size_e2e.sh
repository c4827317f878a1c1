#!/usr/bin/env bash
# End to end under a window manager that resizes a fixed window when told to (icewm, on Xvfb):
# forced to 600 x 500, the 324 x 343 content shows whole and unchanged, centred at (138, 78),
# and everything around it is the window's grey; a click on the drawn "Go" opens the menu and
# a click on the drawn "Exit" ends the program with status 0. At zoom 2 the same size fits only
# zoom 1, which it shows, centred; given its own size back, the window shows the content at
# zoom 2 again from its corner, and clicks on the drawn Go and Exit end the program.
#   forced_size_e2e.sh WEVO
# Runs itself on a private X server with icewm (xvfb-run.sh beside it). Exits 77 (skipped; a
# failure under WEVO_REQUIRE_TOOLS) when Xvfb, icewm or the X tools are missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [ "${WEVO_E2E_WM:-}" != 1 ]; then
  exec "$here/xvfb-run.sh" --wm icewm --screen 1280x1024x24 "$0" "$@"
fi

wevo=$1
source "$here/../support/require.sh"
source "$here/wevo_window.sh"
require xdotool xwininfo import convert compare

work=$(mktemp -d)
wevo_pid=
cleanup() {
  [ -n "$wevo_pid" ] && kill "$wevo_pid" 2>/dev/null && wait "$wevo_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -s "$work/wevo.err" ] && cat "$work/wevo.err"; exit 1; }

shot() {  # shot OUT: the window's content, on the screen now
  window_geometry
  import -window root "$work/root.png" || fail "no screenshot"
  convert "$work/root.png" -crop "${width}x${height}+${x0}+${y0}" +repage "$1"
}

same() {  # same A B WHAT
  local differ
  differ=$(compare -metric AE "$1" "$2" null: 2>&1)
  [ "${differ%% *}" = 0 ] || fail "$3: $differ pixels differ"
}

force() {  # force W H: the manager gives the window W x H
  xdotool windowsize "$id" "$1" "$2" >/dev/null 2>&1
  for _ in $(seq 50); do
    window_geometry
    [ "${width}x${height}" = "${1}x${2}" ] && break
    sleep 0.1
  done
  [ "${width}x${height}" = "${1}x${2}" ] || fail "the manager kept ${width}x${height}"
  sleep 0.5
}

ended() {  # ended HOW: the program has ended with status 0
  for _ in $(seq 150); do kill -0 "$wevo_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$wevo_pid" 2>/dev/null && fail "the program did not end after $1"
  wait "$wevo_pid"
  local status=$?
  wevo_pid=
  [ "$status" = 0 ] || fail "exit status $status after $1"
}

start_wevo
[ "${width}x${height}" = 324x343 ] || fail "the content is ${width}x${height} at first"
shot "$work/own.png"

force 600 500
shot "$work/forced.png"
convert "$work/forced.png" -crop 324x343+138+78 +repage "$work/centre.png"
same "$work/centre.png" "$work/own.png" "forced to 600 x 500, the content at (138, 78)"
colours=$(convert "$work/forced.png" -fill 'rgb(192,192,192)' -draw 'rectangle 138,78 461,420' \
  -alpha off -format '%k %[pixel:p{0,0}]' info:)
[ "$colours" = "1 srgb(192,192,192)" ] || fail "around the content: $colours (not all grey)"

# "Go" is drawn at (138, 78) + (10, 9); selected, it turns navy. "Exit" is the drop-down's
# third item, at (27, 74) in the content.
xdotool mousemove $((x0 + 148)) $((y0 + 87)) click 1
sleep 0.5
shot "$work/open.png"
got=$(convert "$work/open.png" -format '%[pixel:p{140,80}]' info:)
[ "$got" = "srgb(0,0,128)" ] || fail "a click on the drawn Go: its pixel is $got, not selected"
xdotool mousemove $((x0 + 138 + 27)) $((y0 + 78 + 74)) click 1
ended "a click on the drawn Exit"

# At zoom 2 the same size fits zoom 1 alone; its own size back, zoom 2 again.
start_wevo --zoom 2
[ "${width}x${height}" = 648x686 ] || fail "at zoom 2 the content is ${width}x${height}"
shot "$work/two.png"
force 600 500
shot "$work/forced2.png"
convert "$work/forced2.png" -crop 324x343+138+78 +repage "$work/centre2.png"
same "$work/centre2.png" "$work/own.png" "zoom 2 forced to 600 x 500, the content at zoom 1"
force 648 686
shot "$work/back.png"
same "$work/back.png" "$work/two.png" "zoom 2 given its own size back"
# At zoom 2 from the corner: Go at (20, 18), Exit at (54, 148).
xdotool mousemove $((x0 + 20)) $((y0 + 18)) click 1
sleep 0.5
shot "$work/open2.png"
got=$(convert "$work/open2.png" -format '%[pixel:p{4,4}]' info:)
[ "$got" = "srgb(0,0,128)" ] || fail "a click on Go at zoom 2: its pixel is $got, not selected"
xdotool mousemove $((x0 + 54)) $((y0 + 148)) click 1
ended "a click on Exit at zoom 2"
echo "PASS"
