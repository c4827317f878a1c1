#!/usr/bin/env bash
# End to end under a window manager that resizes a fixed window when told to (icewm, on Xvfb):
# forced to 600 x 500, the 324 x 343 content shows whole and unchanged, centred at (138, 78),
# and everything around it is the window's grey (as the menu bar's); a click on the drawn "Go"
# opens the menu as a click on Go does at the window's own size, and a click on the drawn
# "Exit" ends the program with status 0. At zoom 2 the same size fits only zoom 1, which it
# shows, centred; given its own size back, the window shows the content at zoom 2 again from
# its corner, and clicks on the drawn Go and Exit land there too.
#   forced_size_e2e.sh WEVO
# Runs itself on private X servers with icewm (xvfb-run.sh beside it): a 24-bit screen, where
# windows present in X images, then the zoom-1 half again on a 16-bit one, where they present
# through SDL's window surface. Exits 77 (skipped; a failure under WEVO_REQUIRE_TOOLS) when
# Xvfb, icewm or the X tools are missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [ "${WEVO_E2E_WM:-}" != 1 ]; then
  "$here/xvfb-run.sh" --wm icewm --screen 1280x1024x24 "$0" "$@" || exit $?
  exec "$here/xvfb-run.sh" --wm icewm --screen 1280x1024x16 "$0" "$@"
fi

wevo=$1
source "$here/../support/require.sh"
source "$here/wevo_window.sh"
require xdotool xwininfo xdpyinfo import convert compare

wevo_scratch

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

depth=$(xdpyinfo | awk '/depth of root window:/ {print $5; exit}')

start_wevo
[ "${width}x${height}" = 324x343 ] || fail "the content is ${width}x${height} at first"
shot "$work/own.png"
# The menu as a click on Go at (10, 9) opens it at the window's own size.
xdotool mousemove $((x0 + 10)) $((y0 + 9)) click 1
sleep 0.5
shot "$work/own_open.png"
differ=$(compare -metric AE "$work/own_open.png" "$work/own.png" null: 2>&1)
[ "${differ%% *}" -gt 0 ] 2>/dev/null || fail "a click on Go at the window's own size: no menu"
xdotool key Escape
sleep 0.2
xdotool key Escape
sleep 0.3

force 600 500
shot "$work/forced.png"
convert "$work/forced.png" -crop 324x343+138+78 +repage "$work/centre.png"
same "$work/centre.png" "$work/own.png" "forced to 600 x 500, the content at (138, 78)"
# The menu bar's grey, as this screen shows it, everywhere but the content.
grey=$(convert "$work/own.png" -format '%[pixel:p{300,5}]' info:)
colours=$(convert "$work/forced.png" -fill "$grey" -draw 'rectangle 138,78 461,420' \
  -alpha off -format '%k %[pixel:p{0,0}]' info:)
[ "$colours" = "1 $grey" ] || fail "around the content: $colours (not all $grey)"

# "Go" is drawn at (138, 78) + (10, 9). "Exit" is the drop-down's third item, at (27, 74) in
# the content.
xdotool mousemove $((x0 + 148)) $((y0 + 87)) click 1
sleep 0.5
shot "$work/open.png"
convert "$work/open.png" -crop 324x343+138+78 +repage "$work/centre_open.png"
same "$work/centre_open.png" "$work/own_open.png" "a click on the drawn Go"
xdotool mousemove $((x0 + 138 + 27)) $((y0 + 78 + 74)) click 1
ended "a click on the drawn Exit"
[ "$depth" = 24 ] || { echo "PASS (depth $depth)"; exit 0; }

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
convert "$work/open2.png" -sample 50% "$work/open2_halved.png"
same "$work/open2_halved.png" "$work/own_open.png" "a click on Go at zoom 2"
xdotool mousemove $((x0 + 54)) $((y0 + 148)) click 1
ended "a click on Exit at zoom 2"
echo "PASS (depth $depth)"
